// The pause screen's Restart and Main menu, clicked in a real window under a virtual X display
// (tests/e2e/pause_window.sh), and its recording played back headless to the same end.

#include <gtest/gtest.h>

#include "support/CoreRuntime.h"
#include "support/Process.h"

namespace horde::testing {
namespace {

TEST(PauseWindow, RestartGivesAFreshLevelAndMainMenuTheMenuAndAReplayRepeatsBoth) {
  const auto out = scratch_dir() / "pause_window";
  const std::string e2e = std::string(HORDE_SOURCE_DIR) + "/tests/e2e/";
  const Outcome run = run_command("env SDL_AUDIODRIVER=dummy " + e2e + "with_xvfb.sh 1280x720x24 " + e2e +
                                  "pause_window.sh " + HORDE_EXE + " " + out.string());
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
  const auto again = out / "replayed.jsonl";
  std::filesystem::remove(again);
  const Outcome replayed = run_horde_with("run --replay " + (out / "replay.jsonl").string() + " --dump " + again.string());
  ASSERT_EQ(replayed.status, 0) << replayed.output;
  const auto replayed_dumps = read_json_lines(again);
  ASSERT_EQ(replayed_dumps.size(), dumps.size());
  for (std::size_t i = 0; i < dumps.size(); ++i) EXPECT_EQ(replayed_dumps[i], dumps[i]) << "dump " << i;
}

}  // namespace
}  // namespace horde::testing
