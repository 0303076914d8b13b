// Attract mode as a person meets it: a real window under a virtual X display left idle at the
// main menu, then real X input events (tests/e2e/attract_window.sh); its recording played back
// headless.

#include <gtest/gtest.h>

#include "support/CoreRuntime.h"
#include "support/Process.h"
#include "support/WindowScript.h"

namespace horde::testing {
namespace {

TEST(AttractWindow, StartsAfterIdleAtTheMenuAndAnyInputReturnsToIt) {
  const auto out = scratch_dir() / "attract_window";
  const Outcome run = run_window_script("attract_window.sh", out);
  ASSERT_EQ(run.status, 0) << run.output;

  const auto dumps = read_json_lines(out / "dump.jsonl");
  ASSERT_GE(dumps.size(), 2u);
  EXPECT_EQ(dumps.back()["scene"], 0);
  EXPECT_EQ(dumps.back()["timeScale"], 1.0);

  // What the autopilot did is in the recording as a player's input: the replay plays it again.
  expect_replay_repeats(out / "replay.jsonl", dumps);
}

}  // namespace
}  // namespace horde::testing
