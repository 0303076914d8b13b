/*
 * Builds small clips in memory and checks sampling, time wrapping and validation against
 * hand-computed poses. Most tests start from one two-track clip: the barrel track moves and turns,
 * while the grip track leaves position out and scales. Sampling takes a clip and a time and
 * returns one pose per track, in track order, with flags for the channels that track animates. The
 * validation cases each damage a fresh copy of that clip and look for the matching error text.
 */
#include "animation/AnimationClip.h"

#include <gtest/gtest.h>

#include "platform/Math.h"

namespace horde::animation {
namespace {

// A gun's recoil: the barrel kicks back and up, then returns; the grip only turns.
AnimationClip recoil(bool loop) {
  AnimationClip clip;
  clip.name = "Fire";
  clip.duration = 1.0f;
  clip.loop = loop;
  Track barrel;
  barrel.target = "Barrel";
  // The keys cover only 0.2 to 0.8 of a one-second clip, leaving a gap at each end where the
  // nearest key must hold. Between 0.6 and 0.8 the position returns while the yaw stays at 90, so
  // the two channels can be told apart.
  barrel.keys = {
      {0.2f, {0, 0, 0}, euler_degrees({0, 0, 0})},
      {0.6f, {0, 1, -2}, euler_degrees({0, 90, 0})},
      {0.8f, {0, 0, 0}, euler_degrees({0, 90, 0})},
  };
  Track grip;
  grip.target = "Grip";
  // With position off, the empty positions in the keys below must not reach the pose.
  grip.animates_position = false;
  grip.animates_scale = true;
  grip.keys = {{0.0f, {}, euler_degrees({0, 0, 0}), glm::vec3(1)},
               {1.0f, {}, euler_degrees({0, 0, 0}), glm::vec3(3)}};
  clip.tracks = {barrel, grip};
  return clip;
}

void expect_near(glm::vec3 a, glm::vec3 b) {
  EXPECT_NEAR(a.x, b.x, 1e-4f);
  EXPECT_NEAR(a.y, b.y, 1e-4f);
  EXPECT_NEAR(a.z, b.z, 1e-4f);
}

// Same rotation (q and -q are the same).
void expect_same_rotation(glm::quat a, glm::quat b) { EXPECT_NEAR(std::abs(glm::dot(a, b)), 1.0f, 1e-4f); }

TEST(AnimationSampling, AtKeysBetweenThemAndOutside) {
  const AnimationClip clip = recoil(false);
  ASSERT_EQ(validate(clip), "");
  struct Case {
    float t;
    glm::vec3 position;
    float yaw;
  };
  const Case cases[] = {
      {0.0f, {0, 0, 0}, 0},      // before the first key: it holds
      {0.2f, {0, 0, 0}, 0},      // at a key
      {0.4f, {0, 0.5f, -1}, 45}, // halfway: linear position, slerped rotation
      {0.6f, {0, 1, -2}, 90},
      {0.7f, {0, 0.5f, -1}, 90},
      {0.9f, {0, 0, 0}, 90},     // after the last key
      {5.0f, {0, 0, 0}, 90},     // past the end of a clip that does not loop
      {-1.0f, {0, 0, 0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    const auto poses = sample(clip, c.t);
    // Stops here on a wrong count, since the checks below index into the poses.
    ASSERT_EQ(poses.size(), 2u);
    EXPECT_EQ(poses[0].target, "Barrel");
    EXPECT_TRUE(poses[0].has_position && poses[0].has_rotation);
    EXPECT_FALSE(poses[0].has_scale);
    expect_near(poses[0].position, c.position);
    expect_same_rotation(poses[0].rotation, euler_degrees({0, c.yaw, 0}));
  }
  const auto mid = sample(clip, 0.5f);
  EXPECT_EQ(mid[1].target, "Grip");
  EXPECT_FALSE(mid[1].has_position);
  EXPECT_TRUE(mid[1].has_scale);
  // Scale runs from 1 to 3 over one second, so halfway gives 1 + 0.5 * 2 = 2.
  expect_near(mid[1].scale, glm::vec3(2));
}

TEST(AnimationSampling, RotationTakesTheShortWay) {
  AnimationClip clip;
  clip.duration = 1.0f;
  Track t;
  t.target = "Head";
  // 170° and -170° about y are 20° apart; the long way round would pass through 0°.
  t.keys = {{0.0f, {}, euler_degrees({0, 170, 0})}, {1.0f, {}, euler_degrees({0, -170, 0})}};
  clip.tracks = {t};
  // The dot product of the 180° and 0° rotations is 0, so a blend the long way round fails
  // clearly.
  expect_same_rotation(sample(clip, 0.5f)[0].rotation, euler_degrees({0, 180, 0}));
}

TEST(AnimationSampling, LoopingWrapsTime) {
  const AnimationClip looping = recoil(true);
  for (float t : {0.4f, 0.65f, 0.95f}) {
    for (int cycles : {1, 3, 100}) {
      const auto a = sample(looping, t);
      const auto b = sample(looping, t + static_cast<float>(cycles) * looping.duration);
      expect_near(a[0].position, b[0].position);
      expect_same_rotation(a[0].rotation, b[0].rotation);
    }
  }
  // Exactly a whole number of cycles is the start again, not the held end.
  expect_same_rotation(sample(looping, 2.0f)[0].rotation, euler_degrees({0, 0, 0}));
  // Negative time wraps up into the clip: -0.25 + 1 = 0.75. A plain fmod would keep it negative.
  EXPECT_NEAR(clip_time(looping, -0.25f), 0.75f, 1e-5f);
  EXPECT_FALSE(finished(looping, 1e6f));

  const AnimationClip once = recoil(false);
  EXPECT_FALSE(finished(once, 0.99f));
  // The end itself counts as finished.
  EXPECT_TRUE(finished(once, 1.0f));
}

TEST(AnimationValidation, NamesTheProblem) {
  auto broken = [](auto change) {
    AnimationClip clip = recoil(false);
    change(clip);
    return clip;
  };
  // Each expected text is a fragment of the message. A key moved to 0.5 falls behind its neighbour
  // at 0.6; one moved to 1.5 passes the duration of 1 and must be reported as outside, although it
  // also breaks the order.
  const std::pair<AnimationClip, const char*> cases[] = {
      {broken([](AnimationClip& c) { c.duration = 0; }), "duration"},
      {broken([](AnimationClip& c) { c.tracks[1].target.clear(), c.tracks[1].keys.clear(); }), "tracks[1] (own object) has no keys"},
      {broken([](AnimationClip& c) { c.tracks[0].keys.clear(); }), "tracks[0] (Barrel) has no keys"},
      {broken([](AnimationClip& c) { c.tracks[0].keys[2].time = 0.5f; }), "keys[2]: key times must increase"},
      {broken([](AnimationClip& c) { c.tracks[0].keys[0].time = 1.5f; }), "outside"},
      {broken([](AnimationClip& c) { c.tracks[0].keys[1].rotation = glm::quat(0, 0, 0, 0); }), "zero quaternion"},
  };
  for (const auto& [clip, expected] : cases) {
    const std::string error = validate(clip);
    EXPECT_NE(error.find(expected), std::string::npos) << "got: \"" << error << "\"";
    EXPECT_NE(error.find("\"Fire\""), std::string::npos) << "names the state: " << error;
  }
}

}  // namespace
}  // namespace horde::animation
