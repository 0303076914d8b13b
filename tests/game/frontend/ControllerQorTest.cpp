// The touch controller moves and turns the player by its flags, in the player's own frame, and
// walks it through its capsule as the keys do.

#include <gtest/gtest.h>

#include <cmath>

#include "frontend/controllerQor.h"
#include "support/Play.h"

namespace horde::testing {
namespace {

constexpr float kSpeed = 15.0f;  // the controller's default walking speed

struct Course {
  PlaySession s{HORDE_CONTENT_DIR};
  Course() {
    s.runtime.open_scene_file(std::filesystem::path(HORDE_FIXTURES_DIR) / "frontend" / "touch.json", 1);
    s.frame();
  }
  controllerQor& touch() { return s.on<controllerQor>("Touch"); }
  SceneObject& player() { return s.obj("Player"); }
  void press(const char* op) { s.call("Touch", "controllerQor", op); }
  // A second of frames; the press above already ran one.
  void second() { s.frames(59); }
};

TEST(ControllerQor, FlagsCombineAndCancel) {
  struct Case {
    std::vector<const char*> presses;
    Vec3 after_one_second;  // the player's displacement, facing +z
  };
  const Case cases[] = {
      {{"Forward"}, {0, 0, kSpeed}},
      {{"Forward", "Back"}, {0, 0, 0}},
      {{"Left", "Right"}, {0, 0, 0}},
      {{"Forward", "Right"}, {kSpeed, 0, kSpeed}},  // sqrt(2) x speed along the diagonal
      {{"Back", "Left"}, {-kSpeed, 0, -kSpeed}},
  };
  for (const Case& c : cases) {
    Course course;
    const Vec3 start = course.player().position();
    // All but the last are queued to arrive with it, in one frame.
    for (std::size_t i = 0; i + 1 < c.presses.size(); ++i) {
      OperationBinding b;
      b.target = course.s.obj("Touch").ref();
      b.class_name = "controllerQor";
      b.operation = c.presses[i];
      course.s.runtime.queue_call(b, 0, false);
    }
    course.press(c.presses.back());
    course.second();
    const Vec3 moved = course.player().position() - start;
    const std::string what = std::to_string(c.presses.size()) + " flags from " + c.presses.front();
    EXPECT_NEAR(moved.x, c.after_one_second.x, 1e-3f) << what;
    EXPECT_NEAR(moved.y, c.after_one_second.y, 1e-3f) << what;
    EXPECT_NEAR(moved.z, c.after_one_second.z, 1e-3f) << what;
  }
  Course diagonal;
  diagonal.press("Forward");
  diagonal.press("Right");
  const Vec3 from = diagonal.player().position();
  diagonal.s.frames(60);
  EXPECT_NEAR(glm::length(diagonal.player().position() - from), std::sqrt(2.0f) * kSpeed, 1e-3f);
}

TEST(ControllerQor, AFlagHoldsUntilItsClearAndTimeScaleZeroFreezesIt) {
  Course c;
  c.press("Forward");
  c.press("LookRight");
  c.s.runtime.clock().set_scale(0.0f);
  c.s.frame();  // the scale applies from this frame's clock
  const Vec3 at = c.player().position();
  const Quat facing = c.player().rotation();
  c.s.frames(30);
  EXPECT_EQ(c.player().position(), at) << "no frame time, no walking";
  EXPECT_EQ(c.player().rotation(), facing) << "nor turning";
  EXPECT_TRUE(c.touch().isForward && c.touch().isLookRight) << "the flags stay as they are";

  c.s.runtime.clock().set_scale(1.0f);
  c.s.frames(10);
  EXPECT_GT(glm::length(c.player().position() - at), 1.0f) << "walking again when time runs";
  c.press("notForward");
  c.press("NotLookRight");
  const Vec3 stopped = c.player().position();
  c.s.frames(10);
  EXPECT_EQ(c.player().position(), stopped);
  c.press("standUp");
  EXPECT_EQ(c.player().position(), stopped);
}

TEST(ControllerQor, TurnsAboutThePlayersOwnAxes) {
  Course c;  // turnSpeed 90: 90 degrees a second up and down, 450 left and right
  c.press("LookUp");
  c.s.frames(29);  // 30 frames: 45 degrees up
  c.press("NotLookUp");
  const float r = std::sqrt(0.5f);
  EXPECT_NEAR(c.player().forward().y, r, 1e-3f) << "looking up tilts forward upwards";

  const Vec3 start = c.player().position();
  c.press("Forward");
  c.s.frames(59);
  c.press("notForward");  // delivered before this frame's walk
  const Vec3 walked = c.player().position() - start;
  EXPECT_NEAR(walked.y, 0.0f, 1e-4f) << "looking up does not fly";
  EXPECT_NEAR(walked.z, kSpeed * r, 1e-2f) << "walking follows the tilted forward on the level";

  // Turning right now turns about the tilted up axis: up stays put, forward swings and drops.
  const Vec3 up = c.player().rotation() * kWorldUp;
  c.press("LookRight");  // one frame: 7.5 degrees
  c.press("NotLookRight");
  const Vec3 up_after = c.player().rotation() * kWorldUp;
  EXPECT_NEAR(glm::length(up_after - up), 0.0f, 1e-4f);
  EXPECT_NEAR(up.z, -r, 1e-3f);
  const float turned = glm::radians(7.5f);
  EXPECT_NEAR(c.player().forward().x, std::sin(turned), 1e-3f);
  EXPECT_NEAR(c.player().forward().y, std::cos(turned) * r, 1e-3f);
}

// The first level, its touch layout's controller pressed as its buttons would.
struct Level {
  PlaySession s{HORDE_CONTENT_DIR};
  Level() { s.runtime.open_scene(1); }
  SceneObject& player() { return s.obj("Player"); }
  void press(const char* op) { s.call("TouchControls", "controllerQor", op); }
  void stand(Vec3 at, float heading_degrees) {
    player().set_position(at);
    player().set_rotation(glm::angleAxis(glm::radians(heading_degrees), kWorldUp));
  }
};

constexpr float kRadius = 0.4f;     // the player rig's capsule
constexpr float kStanding = 0.91f;  // its centre above the floor, a skin kept

TEST(ControllerQor, WalksThroughThePlayersCapsuleStoppedByWhatStopsAWalkingPlayer) {
  struct Case {
    const char* what;
    Vec3 start;
    float face;   // at most this far along +x once stopped
  };
  const Case cases[] = {
      {"the east wall", {17, 1, -8}, 20.0f - 0.25f},
      {"the closed store door", {10, 1, 0}, 14.0f - 0.15f},
      {"a crate", {0, 1, 6}, 4.0f - 0.5f},
  };
  for (const Case& c : cases) {
    Level level;
    level.stand(c.start, 90.0f);
    ASSERT_NEAR(level.player().forward().x, 1.0f, 1e-5f);
    level.press("Forward");
    level.s.wait(2.5);  // 37 m at full speed
    const Vec3 at = level.player().position();
    EXPECT_LE(at.x, c.face - kRadius + 0.02f) << c.what << " is walked through";
    EXPECT_GE(at.x, c.face - kRadius - 0.1f) << c.what << ": stopped short";
    EXPECT_NEAR(at.y, kStanding, 0.02f) << c.what;
    EXPECT_NEAR(at.z, c.start.z, 1e-3f) << c.what << ": head-on, no slide";
    EXPECT_TRUE(level.s.runtime.controller().grounded()) << c.what;
  }
}

TEST(ControllerQor, GravityHoldsATouchPlayerWhoLooksUpToTheFloor) {
  Level level;
  level.stand({0, 4, -10}, 0.0f);  // three metres up
  level.press("LookUp");           // 1000 degrees a second: three frames, 50 degrees
  level.s.frames(2);
  level.press("NotLookUp");
  ASSERT_NEAR(level.player().forward().y, std::sin(glm::radians(50.0f)), 1e-3f);
  level.press("Forward");
  level.s.wait(1.0);
  level.press("notForward");
  const Vec3 at = level.player().position();
  EXPECT_NEAR(at.y, kStanding, 0.02f) << "fallen to the floor and kept there, not flown up";
  EXPECT_NEAR(at.z - -10.0f, kSpeed * std::cos(glm::radians(50.0f)), 0.5f) << "the level part of the tilted forward";
  EXPECT_TRUE(level.s.runtime.controller().grounded());
}

}  // namespace
}  // namespace horde::testing
