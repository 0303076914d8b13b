// Every end of the windowed game keeps what the player made: on each end it can see (a signal,
// the display going away) it finishes the recording and the exit dump, and even a SIGKILL
// loses at most the last half second of the recording. A real window under its own X server,
// ended from outside once the recording shows frames were played.

#include <gtest/gtest.h>

#include "app/Replay.h"
#include "support/CoreRuntime.h"
#include "support/Process.h"
#include "support/WindowScript.h"
#include "support/WaitFor.h"

namespace horde::testing {
namespace {

struct End {
  const char* how;
  int status;  // the game's exit status
};

class GameEnd : public ::testing::TestWithParam<End> {};

std::string read_text(const std::filesystem::path& file) {
  std::ifstream in(file);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_P(GameEnd, TheRecordingAndTheExitDumpSurviveIt) {
  const End end = GetParam();
  const auto out = scratch_dir() / (std::string("end-") + end.how);
  const Outcome run = run_command(std::string(HORDE_SOURCE_DIR) + "/tests/e2e/end_window.sh " + end.how + " " +
                                  HORDE_EXE + " " + out.string());
  ASSERT_EQ(run.status, 0) << run.output;
  const std::string log = read_text(out / "horde.log");
  EXPECT_EQ(std::stoi(read_text(out / "status")), end.status) << log;

  // Every frame on disk before the end is still there, and the file reads as a replay.
  const std::size_t seen = std::stoul(read_text(out / "frames"));
  std::string error;
  auto reader = ReplayReader::open(out / "replay.jsonl", error);
  ASSERT_TRUE(reader) << error;
  ReplayFrame frame;
  std::size_t frames = 0;
  while (reader->next(frame, error)) ++frames;
  EXPECT_TRUE(error.empty()) << error;
  EXPECT_GE(frames + 1, seen);

  const auto again = out / "replayed.jsonl";
  const Outcome replayed = replay_recording(out / "replay.jsonl", again);
  ASSERT_EQ(replayed.status, 0) << replayed.output;
  if (std::string(end.how) == "KILL") return;  // no exit dump: nothing can be done on SIGKILL

  // The exit dump was written, and the recording comes to it.
  const auto dumps = read_json_lines(out / "dump.jsonl");
  ASSERT_EQ(dumps.size(), 1u) << log;
  EXPECT_EQ(dumps[0]["scene"], 1);
  EXPECT_EQ(read_json_lines(again).back(), dumps[0]);
}

INSTANTIATE_TEST_SUITE_P(Window, GameEnd,
                         // "display": its X server killed under the playing game, which ends with status 1.
                         ::testing::Values(End{"INT", 0}, End{"TERM", 0}, End{"HUP", 0}, End{"QUIT", 0},
                                           End{"KILL", 128 + 9}, End{"display", 1}),
                         [](const auto& info) { return std::string(info.param.how); });

// A dump that cannot be written ends the game with a message and status 1, as in the runner.
TEST(Window, AnExitDumpThatCannotBeWrittenIsAnError) {
  const auto out = scratch_dir() / "end-full";
  const Outcome run = run_command("HORDE_DUMP=/dev/full " + std::string(HORDE_SOURCE_DIR) +
                                  "/tests/e2e/end_window.sh TERM " + HORDE_EXE + " " + out.string());
  ASSERT_EQ(run.status, 0) << run.output;
  const std::string log = read_text(out / "horde.log");
  EXPECT_EQ(std::stoi(read_text(out / "status")), 1) << log;
  EXPECT_NE(log.find("cannot write the dump file /dev/full"), std::string::npos) << log;
}

}  // namespace
}  // namespace horde::testing
