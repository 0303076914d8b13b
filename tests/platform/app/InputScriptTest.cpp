// Input scripts of the headless runner: bad lines name their line; good ones act on the
// frame they name.

#include <gtest/gtest.h>

#include <limits>

#include "app/InputScript.h"
#include "support/CoreRuntime.h"

namespace horde::testing {
namespace {

// Each case puts one bad line into an otherwise good script and expects the whole parse to be
// refused, with a message that gives the line's place in the file.
TEST(InputScript, ABadLineGivesItsLineNumber) {
  struct Case {
    const char* line;
    // A part of the message, looked for anywhere in it, so the rest of the wording may change.
    const char* expected;
  };
  // Scripts are parsed for a run of 10 frames, which is why frame 11 is refused. 1e39 is finite as
  // a double but beyond the largest float, about 3.4e38, and the frame number of twenty nines does
  // not fit in 64 bits.
  const Case cases[] = {
      {"down q", "expected 'at FRAME COMMAND"},
      {"at 3", "expected 'at FRAME COMMAND"},
      {"at 0 down q", "frame must be a whole number from 1"},
      {"at x down q", "frame must be a whole number from 1"},
      {"at 2.5 down q", "frame must be a whole number from 1"},
      {"at 11 down q", "past the last frame 10"},
      {"at 1 hop q", "unknown command 'hop'"},
      {"at 1 down", "down takes one key"},
      {"at 1 tap q w", "tap takes one key"},
      {"at 1 down Q", "unknown key 'Q'"},
      {"at 1 up None", "unknown key 'None'"},
      {"at 1 place 1 2", "place takes three finite numbers"},
      {"at 1 look 1 two 3", "look takes three finite numbers"},
      {"at 1 move Crate 1 2", "move takes an object name and three finite numbers"},
      {"at 1 place nan 0 0", "place takes three finite numbers"},
      {"at 1 look 0 -inf 1", "look takes three finite numbers"},
      {"at 1 move Crate 1 2 infinity", "move takes an object name and three finite numbers"},
      {"at 1 place 1e39 0 0", "place takes three finite numbers"},
      {"at 99999999999999999999 down q", "frame must be a whole number from 1"},
      {"at 1 call Crate", "call takes NAME CLASS.OPERATION"},
      {"at 1 call Crate Bump", "expected CLASS.OPERATION"},
      {"at 1 call Crate CoreNoSuchClass.Bump", "unknown behaviour class 'CoreNoSuchClass'"},
      {"at 1 call Crate CoreProbe.Explode", "no public operation 'Explode'"},
      {"at 1 call Crate CoreProbe.Add", "takes an integer argument"},
      {"at 1 call Crate CoreProbe.Add x", "argument must be an integer"},
      {"at 1 call Crate CoreProbe.Bump 3", "takes no argument"},
      {"at 1 dump now", "dump takes nothing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // Two good lines and a comment first, so the number is the file's, not the command's.
    const std::string text = std::string("# warm up\nat 1 down w\n\n  at 2 up w   # done\n") + c.line + "\nat 3 dump\n";
    std::string error;
    EXPECT_FALSE(parse_script(text, 10, error).has_value());
    EXPECT_EQ(error.rfind("line 5: ", 0), 0u) << error;
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
  }
}

// A tap is a press on its frame and a release on the next. Here the next frame number would
// overflow, so the release must not get a frame of its own.
TEST(InputScript, ATapOnTheLastFrameOfTheLongestRunStaysInsideIt) {
  constexpr long long kLast = std::numeric_limits<long long>::max();
  std::string error;
  auto script = parse_script("at " + std::to_string(kLast) + " tap q\n", kLast, error);
  ASSERT_TRUE(script) << error;
  ASSERT_EQ(script->by_frame.size(), 1u);
  EXPECT_EQ(script->by_frame.begin()->first, kLast);
}

TEST(InputScript, CommandsLandOnTheirFrames) {
  std::string error;
  auto script = parse_script(
      "at 1 tap q\nat 1 dump # first\nat 3 call Crate CoreProbe.Add -4\nat 3 move Crate 1 2.5 -3\n", 10, error);
  ASSERT_TRUE(script) << error;
  using Kind = ScriptCommand::Kind;
  // The script names only frames 1 and 3; frame 2 comes from the tap's release.
  ASSERT_EQ(script->by_frame.size(), 3u);
  const auto& f1 = script->by_frame.at(1);
  ASSERT_EQ(f1.size(), 2u);
  EXPECT_EQ(f1[0].kind, Kind::Down);
  EXPECT_EQ(f1[0].key, Key::Q);
  EXPECT_EQ(f1[1].kind, Kind::Dump);
  ASSERT_EQ(script->by_frame.at(2).size(), 1u);  // the tap's release
  EXPECT_EQ(script->by_frame.at(2)[0].kind, Kind::Up);
  const auto& f3 = script->by_frame.at(3);
  EXPECT_EQ(f3[0].argument, -4);
  // The command keeps its line number, counted from 1, so that a warning given while the frame
  // runs can still name it.
  EXPECT_EQ(f3[0].line, 3);
  EXPECT_EQ(f3[1].vector, Vec3(1.0f, 2.5f, -3.0f));
}

TEST(InputScript, ApplyingAFrameCallsOperationsAndMovesObjects) {
  auto rt = open_text(R"({"objects": [
      {"name": "Crate", "behaviours": [{"class": "CoreProbe", "fields": {"value": 1}}]},
      {"name": "Hero", "tag": "Player", "children": [{"name": "Eye", "position": [0, 1.6, 0],
        "components": [{"type": "Camera"}]}]}]})");
  std::string error;
  // Class and operation names are checked while parsing, object names only when the frame runs, so
  // the lines for Ghost and Hero parse without error.
  auto script = parse_script(
      "at 1 call Crate CoreProbe.Add 5\nat 1 call Crate CoreProbe.Bump\nat 1 move Crate 4 0 0\n"
      "at 1 place 1 0 2\nat 1 look 0 0 -1\nat 1 call Ghost CoreProbe.Bump\nat 1 call Hero CoreProbe.Bump\nat 1 dump\n",
      1, error);
  ASSERT_TRUE(script) << error;
  std::string warning;
  EXPECT_TRUE(wants_dump(script->by_frame.at(1)));
  rt->frame(script_frame(script->by_frame.at(1), 0.1f, warning));
  // 1 from the scene, plus 5 from Add, plus 1 from Bump.
  EXPECT_EQ(behaviour_on(*rt, "Crate").value, 7);
  EXPECT_EQ(object_named(*rt, "Crate").position(), Vec3(4.0f, 0.0f, 0.0f));
  EXPECT_EQ(object_named(*rt, "Hero").position(), Vec3(1.0f, 0.0f, 2.0f));
  // The look turns the camera's object, not the player's root. It is a direction: taken as a point
  // to look at from (1, 1.6, 2), it would give z near -0.85.
  const Vec3 look = object_named(*rt, "Eye").forward();
  EXPECT_NEAR(look.z, -1.0f, 1e-5f);
  // Targets that are not there warn with their line and do not stop the frame.
  EXPECT_NE(warning.find("script line 6: no object named 'Ghost'"), std::string::npos) << warning;
  // Both warnings gather in the one string; the later does not replace the earlier.
  EXPECT_NE(warning.find("script line 7: object 'Hero' has no behaviour CoreProbe"), std::string::npos) << warning;
}

}  // namespace
}  // namespace horde::testing
