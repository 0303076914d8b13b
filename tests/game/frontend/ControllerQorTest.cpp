// The touch controller moves and turns the player by its flags, in the player's own frame.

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
  EXPECT_NEAR(walked.y, kSpeed * r, 1e-2f) << "walking follows the tilted forward";
  EXPECT_NEAR(walked.z, kSpeed * r, 1e-2f);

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

}  // namespace
}  // namespace horde::testing
