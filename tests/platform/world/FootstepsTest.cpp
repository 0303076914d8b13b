// Steps, jumps, landings and knocks as a player meets them: the real controller walks a capsule
// over real colliders, and the sounds' play counts and levels are read from the state dump.

#include <gtest/gtest.h>

#include <filesystem>

#include "scene/Dump.h"
#include "scene/SceneLoadError.h"
#include "support/CoreRuntime.h"

namespace horde {
namespace {

using testing::object_named;

class Feet : public testing::FixtureSceneTest {
 protected:
  Feet() : FixtureSceneTest("world/footsteps.json") {}

  void frame(std::initializer_list<KeyEvent> keys = {}, glm::vec2 stick = {}) {
    FrameInput in(kDt);
    in.keys = keys;
    in.walk = stick;
    runtime->frame(in);
  }
  void tap(Key k) {
    frame({{k, true}});
    frame({{k, false}});
  }
  /// Walks ahead (+z) for `seconds` with W held, or with the stick at `share` of full speed.
  void walk(float seconds, float share = 1.0f) {
    const bool keys = share >= 1.0f;
    if (keys) frame({{Key::W, true}});
    for (int i = 0; i < static_cast<int>(seconds / kDt); ++i) frame({}, keys ? glm::vec2(0.0f) : glm::vec2(0.0f, share));
    if (keys) frame({{Key::W, false}});
  }
  void settle(int frames = 60) {
    for (int i = 0; i < frames; ++i) frame();
  }

  nlohmann::ordered_json component(const char* object, const char* type, int index = 0) {
    const auto dump = dump_object(object_named(*runtime, object));
    for (const auto& c : dump["components"]) {
      if (c["type"] == type && index-- == 0) return c;
    }
    return nullptr;
  }
  nlohmann::ordered_json feet() { return component("Player", "Footsteps"); }
  int plays(const char* object, int index = 0) { return component(object, "SoundSource", index)["plays"].get<int>(); }
};

TEST_F(Feet, StepsFollowTheDistanceWalkedAndSoundOfWhatIsUnderfoot) {
  tap(Key::Space);  // engages the controller; the hop lands too low to be heard
  settle();
  EXPECT_EQ(feet()["landings"], 0);
  settle(30);
  EXPECT_EQ(feet()["steps"], 0) << "standing still takes no step";

  // 12 m of earth at full speed, then 12 m at half speed: the same steps, in twice the time.
  walk(12.0f / 5.0f);
  const int fast = feet()["steps"].get<int>();
  EXPECT_NEAR(fast, 8, 1);  // 12 m over a stride of 1.5 m
  EXPECT_EQ(feet()["surface"], "earth");
  EXPECT_GT(plays("Earth", 0), 0);
  EXPECT_GT(plays("Earth", 1), 0) << "the feet take turns";
  EXPECT_EQ(plays("Wood", 0) + plays("Wood", 1), 0);
  settle(30);
  walk(12.0f / 2.5f, 0.5f);
  EXPECT_NEAR(feet()["steps"].get<int>() - fast, 8, 1);

  // Up the 0.3 m step onto the deck (z = 40 to 60): wood; then down off its end, a step down
  // that lands without a thud.
  walk(3.6f);
  EXPECT_GT(object_named(*runtime, "Player").position().z, 41.0f);
  const int wood_before = plays("Wood", 0) + plays("Wood", 1);
  walk(1.5f);
  EXPECT_EQ(feet()["surface"], "wood");
  EXPECT_GE(plays("Wood", 0) + plays("Wood", 1) - wood_before, 4);
  walk(3.0f);
  EXPECT_GT(object_named(*runtime, "Player").position().z, 63.0f);
  EXPECT_EQ(feet()["surface"], "earth");
  EXPECT_EQ(feet()["landings"], 0);

  // A jump of the player's place is no walk.
  const int steps = feet()["steps"].get<int>();
  object_named(*runtime, "Player").set_position({-20.0f, 1.0f, 0.0f});
  settle(10);
  EXPECT_EQ(feet()["steps"], steps);
}

TEST_F(Feet, AJumpIsHeardAndALongerFallLandsLouder) {
  tap(Key::Space);  // engages the controller: the player starts a little above the ground
  settle();
  EXPECT_EQ(feet()["jumps"], 0);
  tap(Key::Space);  // from level ground: up about 1.3 m and down again
  settle();
  EXPECT_EQ(feet()["jumps"], 1);
  EXPECT_EQ(plays("Jump"), 1);
  ASSERT_EQ(feet()["landings"], 1);
  EXPECT_EQ(plays("Land"), 1);
  const float hop = feet()["lastLanding"].get<float>();
  EXPECT_GT(hop, 0.35f);
  EXPECT_LT(hop, 0.8f);

  // Off the 3 m tower: louder.
  object_named(*runtime, "Player").set_position({30.0f, 3.95f, 0.0f});
  settle(10);
  walk(0.6f);
  settle();
  ASSERT_EQ(feet()["landings"], 2);
  EXPECT_EQ(feet()["jumps"], 1) << "walking off an edge is no jump";
  EXPECT_GT(feet()["lastLanding"].get<float>(), hop + 0.2f);
}

TEST_F(Feet, ABodyKnocksWhenItHitsTheGroundHardAndNotAtRest) {
  settle(120);  // dropped from 3 m: it bounces, then rests
  const auto knock = component("Ball", "ImpactSound");
  ASSERT_GE(knock["impacts"].get<int>(), 1);
  EXPECT_EQ(plays("Ball", 1), knock["impacts"].get<int>());
  EXPECT_EQ(plays("Ball", 0), 0) << "its own source only";
  EXPECT_GT(knock["lastLevel"].get<float>(), 0.3f);
  settle(60);
  EXPECT_EQ(component("Ball", "ImpactSound")["impacts"], knock["impacts"]) << "a body at rest is silent";
}

TEST(FootstepsFile, NamesTheFieldThatIsWrong) {
  const std::string feet = R"({"objects": [{"name": "P", "children": [{"name": "S", "components": [
      {"type": "SoundSource"}]}, {"name": "Mute"}], "components": [{"type": "Footsteps", )";
  const struct {
    const char* fields;
    const char* expected;
  } cases[] = {
      {R"("surfaces": ["a", "b"], "sounds": ["S"])", "needs one name for each of the 2 surfaces"},
      {R"("surfaces": ["a"], "sounds": ["Nobody"])", "no object named 'Nobody' in the subtree of 'P'"},
      {R"("surfaces": ["a"], "sounds": ["S"], "land": "Mute")", "object 'Mute' has no SoundSource"},
      {R"("stride": 0)", "stride"},
  };
  for (const auto& c : cases) {
    try {
      testing::open_text(feet + c.fields + "}]}]}");
      ADD_FAILURE() << "loaded: " << c.fields;
    } catch (const SceneLoadError& e) {
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("Footsteps"), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace horde
