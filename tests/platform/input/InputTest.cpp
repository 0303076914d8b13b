// Key edges as behaviours see them, fed frame by frame the way the runner feeds them.

#include <gtest/gtest.h>

#include "app/InputScript.h"
#include "platform/Keys.h"
#include "support/CoreRuntime.h"

namespace horde::testing {
namespace {

struct Seen {
  bool pressed, held, released;
  bool operator==(const Seen&) const = default;
};

TEST(Input, PressedHeldAndReleasedEdges) {
  InputFeed in;
  // Reads the feed at the moment of the call, so the same lambda serves every step below.
  auto seen = [&](Key k) { return Seen{in.pressed(k), in.held(k), in.released(k)}; };
  // begin_frame() drops the edges of the frame before but keeps held keys held, so it must come
  // before the frame's key events.
  in.begin_frame();
  in.key_down(Key::Q);
  EXPECT_EQ(seen(Key::Q), (Seen{true, true, false}));
  in.begin_frame();
  in.key_down(Key::Q);  // a repeat while held is not a new press
  EXPECT_EQ(seen(Key::Q), (Seen{false, true, false}));
  in.begin_frame();
  in.key_up(Key::Q);
  EXPECT_EQ(seen(Key::Q), (Seen{false, false, true}));
  in.begin_frame();
  // An up event for a key that is not held makes no release edge.
  in.key_up(Key::Q);
  EXPECT_EQ(seen(Key::Q), (Seen{false, false, false}));
  // Down and up within one frame: both edges, not held.
  in.begin_frame();
  in.key_down(Key::Mouse0);
  in.key_up(Key::Mouse0);
  EXPECT_EQ(seen(Key::Mouse0), (Seen{true, false, true}));
  EXPECT_EQ(seen(Key::Q), (Seen{false, false, false}));
  // Keys are independent; release_all ends every held key.
  in.begin_frame();
  in.key_down(Key::Alpha1);
  in.key_down(Key::LeftShift);
  in.begin_frame();
  in.release_all();
  EXPECT_EQ(seen(Key::Alpha1), (Seen{false, false, true}));
  EXPECT_EQ(seen(Key::LeftShift), (Seen{false, false, true}));
  EXPECT_EQ(seen(Key::None), (Seen{false, false, false}));
}

TEST(Input, KeyCodesAndNames) {
  struct Case {
    const char* text;
    int code;
  };
  // Digits and letters use their character codes, such as 49 for '1' and 113 for 'q'. Names must
  // survive the round trip through key_name().
  const Case cases[] = {{"1", 49},     {"0", 48},       {"q", 113},      {"z", 122},         {"Tab", 9}, {"Escape", 27},
                        {"Space", 32}, {"Mouse0", 323}, {"Mouse1", 324}, {"LeftShift", 304}, {"F1", 282}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto key = parse_key(c.text);
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(static_cast<int>(*key), c.code);
    EXPECT_EQ(key_name(*key), c.text);
  }
  // Names are case sensitive: "q" and "Tab" parse, "Q" and "tab" do not.
  for (const char* bad : {"Q", "", "tab", "qq", "!"}) EXPECT_FALSE(parse_key(bad).has_value()) << bad;
}

TEST(Input, AScriptedTapIsSeenByABehaviourAsPressThenRelease) {
  auto rt = open_fixture("lifecycle.json");
  std::vector<Seen> frames;
  // Records from inside the update callback, so the test sees what a behaviour sees, one entry per
  // frame.
  behaviour_on(*rt, "Root").on_update_fn = [&](CoreProbe&) {
    const Input& in = rt->input();
    frames.push_back({in.pressed(Key::Space), in.held(Key::Space), in.released(Key::Space)});
  };
  std::string error;
  auto script = parse_script("at 2 tap Space\nat 4 down Space\nat 6 up Space\n", 7, error);
  ASSERT_TRUE(script) << error;
  for (long long frame = 1; frame <= 7; ++frame) {
    std::string warning;
    // Frames without script lines still run, with the same 0.1 s step and no key events. That is
    // how Space stays held through frame 5.
    if (auto it = script->by_frame.find(frame); it != script->by_frame.end()) {
      rt->frame(script_frame(it->second, 0.1f, warning));
    } else {
      rt->frame(FrameInput{0.1f});
    }
    EXPECT_EQ(warning, "");
  }
  // A tap is spread over two frames: pressed and held in frame 2, released in frame 3, although
  // the script has no line for frame 3. The explicit down at 4 holds until the up at 6.
  const std::vector<Seen> expected = {{false, false, false}, {true, true, false},  {false, false, true},
                                      {true, true, false},   {false, true, false}, {false, false, true},
                                      {false, false, false}};
  EXPECT_EQ(frames, expected);
}

}  // namespace
}  // namespace horde::testing
