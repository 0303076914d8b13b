// Attract mode as a person meets it: a real window under a virtual X display left idle at the
// main menu, then real X input events (tests/e2e/attract_window.sh); its recording played back
// headless.

#include <gtest/gtest.h>

#include "support/CoreRuntime.h"
#include "support/Process.h"

namespace horde::testing {
namespace {

TEST(AttractWindow, StartsAfterIdleAtTheMenuAndAnyInputReturnsToIt) {
  const auto out = scratch_dir() / "attract_window";
  const std::string e2e = std::string(HORDE_SOURCE_DIR) + "/tests/e2e/";
  // Each step of the script waits on the game's recording or dumps, with a generous bound.
  const Outcome run = run_command("env SDL_AUDIODRIVER=dummy " + e2e + "with_xvfb.sh 1280x720x24 " + e2e +
                                  "attract_window.sh " + HORDE_EXE + " " + out.string());
  ASSERT_EQ(run.status, 0) << run.output;

  const auto dumps = read_json_lines(out / "dump.jsonl");
  ASSERT_GE(dumps.size(), 2u);
  EXPECT_EQ(dumps.back()["scene"], 0);
  EXPECT_EQ(dumps.back()["timeScale"], 1.0);

  // What the autopilot did is in the recording as a player's input: the replay plays it again.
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
