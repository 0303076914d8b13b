// The first-person controller's rules on a walking course: one lane per rule, real physics.

#include <gtest/gtest.h>

#include <cmath>

#include "app/Runtime.h"
#include "scene/RunningScene.h"
#include "support/CoreRuntime.h"

namespace horde {
namespace {

using testing::object_named;

class Course : public testing::FixtureSceneTest {
 protected:
  Course() : FixtureSceneTest("controller/course.json") {}

  SceneObject& player() { return object_named(*runtime, "Player"); }
  SceneObject& camera() { return object_named(*runtime, "PlayerCamera"); }

  /// Puts the player at the start of the lane at `x`, facing +z, and lets it settle.
  void start_lane(float x) {
    player().set_position({x, 1.0f, 0.0f});
    frame({}, {}, {0.0f, 0.0f}, {Key::Space});  // any input engages the controller: a jump
    for (int i = 0; i < 90; ++i) frame();
  }

  void frame(std::initializer_list<Key> down = {}, std::initializer_list<Key> up = {}, glm::vec2 look = {},
             std::initializer_list<Key> tap = {}) {
    FrameInput in(kDt);
    for (Key k : down) in.keys.push_back({k, true});
    for (Key k : up) in.keys.push_back({k, false});
    for (Key k : tap) in.keys.push_back({k, true});
    in.look = look;
    runtime->frame(in);
    if (tap.size() > 0) {
      FrameInput release(kDt);
      for (Key k : tap) release.keys.push_back({k, false});
      runtime->frame(release);
    }
  }

  /// Holds `keys` for `seconds`, then lets go.
  void walk(std::initializer_list<Key> keys, float seconds) {
    frame(keys);
    for (int i = 1; i < static_cast<int>(seconds / kDt); ++i) frame();
    frame({}, keys);
  }
};

constexpr float kRadius = 0.4f;
constexpr float kStanding = 0.9f;  // capsule centre above the floor it stands on

TEST_F(Course, StandsOnTheFloorAndStopsAtAWallSlidingAlongIt) {
  start_lane(0.0f);
  EXPECT_NEAR(player().position().y, kStanding, 0.02f);
  EXPECT_TRUE(runtime->controller().grounded());

  walk({Key::W}, 0.5f);  // 2.5 m at 5 m/s, well short of the wall
  EXPECT_NEAR(player().position().z, 2.5f, 0.1f);

  walk({Key::W}, 2.0f);  // would be 12.5 m: the wall's face is at z = 4.75
  const float wall_face = 4.75f;
  EXPECT_LE(player().position().z, wall_face - kRadius + 1e-3f);
  EXPECT_GT(player().position().z, wall_face - kRadius - 0.05f);
  EXPECT_NEAR(player().position().y, kStanding, 0.02f);

  // Pressing into the wall at an angle slides along it, never into it.
  walk({Key::W, Key::D}, 0.3f);
  EXPECT_GT(player().position().x, 0.5f);
  EXPECT_LE(player().position().z, wall_face - kRadius + 1e-3f);

  // Backing off works from contact.
  walk({Key::S}, 0.2f);
  EXPECT_LT(player().position().z, wall_face - kRadius - 0.5f);
}

TEST_F(Course, ClimbsTheStepButNotTheLedge) {
  start_lane(10.0f);
  walk({Key::W}, 1.2f);  // 6 m: onto the 0.3 m step that starts at z = 3
  EXPECT_GT(player().position().z, 4.0f);
  EXPECT_NEAR(player().position().y, 0.3f + kStanding, 0.03f);

  start_lane(20.0f);
  walk({Key::W}, 1.2f);  // the 0.6 m ledge is above the step height
  EXPECT_LE(player().position().z, 3.0f - kRadius + 1e-3f);
  EXPECT_NEAR(player().position().y, kStanding, 0.02f);

  // A jump gets onto it.
  frame({Key::W}, {}, {}, {Key::Space});
  for (int i = 0; i < 22; ++i) frame();
  frame({}, {Key::W});
  for (int i = 0; i < 60; ++i) frame();
  EXPECT_GT(player().position().z, 3.3f);
  EXPECT_NEAR(player().position().y, 0.6f + kStanding, 0.03f);
}

TEST_F(Course, ClosedDoorsAndPropsStopItAnOpenedDoorLetsItThrough) {
  start_lane(30.0f);
  walk({Key::W}, 1.5f);
  EXPECT_LE(player().position().z, 4.75f - kRadius + 1e-3f);

  object_named(*runtime, "Door").set_active(false);
  walk({Key::W}, 1.0f);
  EXPECT_GT(player().position().z, 7.0f);

  // A loose crate is shoved along, never walked into.
  start_lane(40.0f);
  for (int i = 0; i < 90; ++i) {
    frame({Key::W});
    ASSERT_LT(player().position().z + kRadius, object_named(*runtime, "Crate").position().z) << "frame " << i;
  }
  EXPECT_GT(object_named(*runtime, "Crate").position().z, 5.5f);
}

TEST_F(Course, ACapsuleDroppedOnAnEdgeSlidesOffItToTheFloor) {
  start_lane(0.0f);
  // The rounded foot meets the post's edge (x = 50.5, y = 1) well off its centre.
  player().set_position({50.82f, 3.0f, 5.0f});
  for (int i = 0; i < 120; ++i) frame();
  EXPECT_NEAR(player().position().y, kStanding, 0.02f);
  EXPECT_GE(player().position().x, 50.5f + kRadius - 0.01f);
  EXPECT_TRUE(runtime->controller().grounded());
}

TEST_F(Course, TurnsAboutTheVerticalAndClampsThePitch) {
  start_lane(0.0f);
  frame({}, {}, {90.0f, 0.0f});
  EXPECT_NEAR(player().forward().x, 1.0f, 1e-4f);
  EXPECT_NEAR(player().forward().y, 0.0f, 1e-4f);
  walk({Key::W}, 0.2f);  // walks the way it faces
  EXPECT_NEAR(player().position().x, 1.0f, 0.1f);
  EXPECT_NEAR(player().position().z, 0.0f, 1e-3f);

  struct Case {
    float look_up;
    float expected_pitch;
  };
  for (const Case c : {Case{30.0f, 30.0f}, Case{1000.0f, 85.0f}, Case{-2000.0f, -85.0f}}) {
    frame({}, {}, {0.0f, c.look_up});
    const float pitch = glm::degrees(std::asin(camera().forward().y));
    EXPECT_NEAR(pitch, c.expected_pitch, 0.05f) << "after looking up by " << c.look_up;
    // Pitch never rolls or turns the body.
    EXPECT_NEAR(player().forward().x, 1.0f, 1e-4f);
  }
}

TEST_F(Course, TimeScaleZeroFreezesWalkingAndTurning) {
  start_lane(0.0f);
  const Vec3 at = player().position();
  const Vec3 facing = player().forward();
  const Vec3 looking = camera().forward();
  runtime->clock().set_scale(0.0f);
  frame({Key::W, Key::D}, {}, {45.0f, 20.0f});
  for (int i = 0; i < 30; ++i) frame({}, {}, {10.0f, 5.0f});
  frame({}, {}, {}, {Key::Space});
  EXPECT_EQ(player().position(), at);
  EXPECT_EQ(player().forward(), facing);
  EXPECT_EQ(camera().forward(), looking);

  runtime->clock().set_scale(1.0f);  // W is still held
  for (int i = 0; i < 12; ++i) frame();
  EXPECT_GT(player().position().z, at.z + 0.3f);
}

// A stick walks at its share of full speed, in its direction; with keys it never walks faster
// than full speed, and the walls stop it as they stop keys.
TEST_F(Course, AStickWalksAtItsShareOfTheSpeedAndNeverFasterThanKeys) {
  struct Case {
    glm::vec2 stick;
    std::vector<Key> keys;
    Vec3 moved;  // in 0.4 s, facing +z
  };
  for (const Case& c : std::vector<Case>{
           {{0.0f, 0.5f}, {}, {0.0f, 0.0f, 1.0f}},        // half a tilt ahead: 2.5 m/s
           {{0.6f, 0.8f}, {}, {1.2f, 0.0f, 1.6f}},       // full tilt, ahead and to the right
           {{0.0f, 1.0f}, {Key::W}, {0.0f, 0.0f, 2.0f}}, // stick and key together: still 5 m/s
           {{0.0f, -1.0f}, {Key::W}, {0.0f, 0.0f, 0.0f}},  // against each other: standing
       }) {
    start_lane(0.0f);
    const Vec3 from = player().position();
    const int frames = static_cast<int>(std::lround(0.4f / kDt));
    FrameInput first(kDt);
    for (Key k : c.keys) first.keys.push_back({k, true});
    for (int i = 0; i < frames; ++i) {
      FrameInput in = i == 0 ? first : FrameInput(kDt);
      in.walk = c.stick;
      runtime->frame(in);
    }
    FrameInput up(kDt);
    for (Key k : c.keys) up.keys.push_back({k, false});
    runtime->frame(up);
    const Vec3 moved = player().position() - from;
    EXPECT_NEAR(moved.x, c.moved.x, 0.05f) << c.stick.x << ", " << c.stick.y;
    EXPECT_NEAR(moved.z, c.moved.z, 0.05f) << c.stick.x << ", " << c.stick.y;
  }
}

TEST_F(Course, LeavesThePlayerAloneUntilItIsSteered) {
  // Runs that never walk (the existing scripts) keep the player where they put it.
  player().set_position({0.0f, 3.0f, 0.0f});
  for (int i = 0; i < 30; ++i) frame({Key::Alpha1});
  EXPECT_EQ(player().position(), Vec3(0.0f, 3.0f, 0.0f));
  EXPECT_FALSE(runtime->controller().engaged());
  frame({Key::W});
  for (int i = 0; i < 120; ++i) frame();
  EXPECT_NEAR(player().position().y, kStanding, 0.02f);  // then it falls to the floor
}

}  // namespace
}  // namespace horde
