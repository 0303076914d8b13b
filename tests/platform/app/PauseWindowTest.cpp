// The pause screen's Restart and Main menu, clicked in a real window under a virtual X display
// (tests/e2e/pause_window.sh), and its recording played back headless to the same end.

#include <gtest/gtest.h>

#include "support/CoreRuntime.h"
#include "support/Process.h"
#include "support/WindowScript.h"

namespace horde::testing {
namespace {

TEST(PauseWindow, RestartGivesAFreshLevelAndMainMenuTheMenuAndAReplayRepeatsBoth) {
  const auto out = scratch_dir() / "pause_window";
  const Outcome run = run_window_script("pause_window.sh", out);
  ASSERT_EQ(run.status, 0) << run.output;

  const auto restarted = read_json_lines(out / "restarted.json");
  ASSERT_EQ(restarted.size(), 1u);
  const auto* clock = dumped_object(restarted[0], "ClockLabel");
  ASSERT_NE(clock, nullptr);
  EXPECT_EQ((*clock)["components"][0]["text"], "0:00") << "the run's clock starts again";
  const auto* tally = dumped_object(restarted[0], "Controller");
  ASSERT_NE(tally, nullptr);
  EXPECT_LT((*tally)["behaviours"][1]["fields"]["survived"].get<double>(), 2.0);

  // The clicks were recorded as the level's own operations: the replay ends in the menu too.
  const auto dumps = read_json_lines(out / "dump.jsonl");
  ASSERT_FALSE(dumps.empty());
  EXPECT_EQ(dumps.back()["scene"], 0);
  expect_replay_repeats(out / "replay.jsonl", dumps);
}

}  // namespace
}  // namespace horde::testing
