// Sound sources, animation components and particle effects through a running scene, headless.

#include <gtest/gtest.h>

#include "platform/Animation.h"
#include "platform/Audio.h"
#include "platform/Effects.h"
#include "platform/SceneObject.h"
#include "scene/Dump.h"
#include "support/CoreRuntime.h"
#include "support/WorldBehaviours.h"

namespace horde::testing {
namespace {

constexpr float kDt = 0.05f;

nlohmann::json component_dump(const SceneObject& o, const std::string& type) {
  const nlohmann::json dump = dump_object(o);
  for (const auto& c : dump["components"]) {
    if (c["type"] == type) return c;
  }
  return nullptr;
}

TEST(SoundSources, PlayingAgainRestartsAndStopEnds) {
  auto rt = open_world_fixture("media.json");
  SoundSource& beep = *object_named(*rt, "Speaker").find<SoundSource>();
  ASSERT_NEAR(beep.clip_length(), 0.5f, 1e-3f);
  EXPECT_FALSE(beep.is_playing());

  beep.play();
  run_frames(*rt, 6, kDt);  // 0.3 s of the 0.5 s clip
  EXPECT_TRUE(beep.is_playing());
  beep.play();  // from its beginning again
  run_frames(*rt, 6, kDt);
  EXPECT_TRUE(beep.is_playing());
  run_frames(*rt, 6, kDt);
  EXPECT_FALSE(beep.is_playing());
  EXPECT_EQ(beep.play_count(), 2);

  beep.play();
  beep.stop();
  EXPECT_FALSE(beep.is_playing());
  EXPECT_EQ(beep.play_count(), 3);
  beep.stop();  // stopping a stopped sound changes nothing
  EXPECT_EQ(beep.play_count(), 3);

  const auto dump = component_dump(object_named(*rt, "Speaker"), "SoundSource");
  EXPECT_EQ(dump["clip"], "beep");
  EXPECT_EQ(dump["plays"], 3);
  EXPECT_EQ(dump["playing"], false);
}

TEST(SoundSources, RunInRealTimeAndStopWithTheirObject) {
  auto rt = open_world_fixture("media.json");
  SceneObject& speaker = object_named(*rt, "Speaker");
  SoundSource& beep = *speaker.find<SoundSource>();
  rt->clock().set_scale(0.0f);
  beep.play();
  run_frames(*rt, 11, kDt);
  EXPECT_FALSE(beep.is_playing());  // the clip ran out although game time stood still

  rt->clock().set_scale(1.0f);
  beep.loop = true;
  beep.play();
  run_frames(*rt, 40, kDt);
  EXPECT_TRUE(beep.is_playing());
  speaker.set_active(false);
  EXPECT_FALSE(beep.is_playing());

  // A spawned copy is a source of its own.
  speaker.set_active(true);
  beep.play();
  SceneObject& copy = rt->scene()->spawn(speaker, {1, 0, 0}, identity_rotation());
  SoundSource& copied = *copy.find<SoundSource>();
  EXPECT_FALSE(copied.is_playing());
  EXPECT_EQ(copied.play_count(), 0);
  copied.play();
  copied.stop();
  EXPECT_TRUE(beep.is_playing());
}

TEST(Animation, TheLastRequestBeforeAnUpdatePlaysAndUnknownStatesAreIgnored) {
  auto rt = open_world_fixture("media.json");
  AnimationComponent& anim = *object_named(*rt, "Puppet").find<AnimationComponent>();
  anim.play("wave");
  anim.play("jump");
  run_frames(*rt, 1, kDt);
  EXPECT_EQ(anim.state(), "jump");

  anim.play("fall");
  anim.play("no-such-state");
  run_frames(*rt, 1, kDt);
  EXPECT_EQ(anim.state(), "fall");
  EXPECT_EQ(anim.last_requested(), "no-such-state");
  EXPECT_EQ(anim.request_count(), 4);
  EXPECT_FALSE(anim.has_state("no-such-state"));

  anim.play("no-such-state");
  run_frames(*rt, 1, kDt);
  EXPECT_EQ(anim.state(), "fall");

  const auto dump = component_dump(object_named(*rt, "Puppet"), "AnimationComponent");
  EXPECT_EQ(dump["requests"], 5);
  EXPECT_EQ(dump["lastRequested"], "no-such-state");
  EXPECT_EQ(dump["state"], "fall");
}

TEST(Animation, AStatePosesItsChildrenOverGameTime) {
  auto rt = open_world_fixture("media.json");
  AnimationComponent& anim = *object_named(*rt, "Puppet").find<AnimationComponent>();
  SceneObject& arm = object_named(*rt, "Arm");
  anim.play("wave");
  run_frames(*rt, 1, kDt);  // the state starts at 0
  run_frames(*rt, 10, kDt);
  EXPECT_NEAR(glm::angle(arm.local_rotation()), glm::radians(45.0f), glm::radians(1.0f));
  run_frames(*rt, 20, kDt);  // past its end it holds the last key
  EXPECT_NEAR(glm::angle(arm.local_rotation()), glm::radians(90.0f), glm::radians(0.5f));
  EXPECT_NEAR(glm::dot(arm.local_rotation(), euler_degrees({0, 0, 90})), 1.0f, 1e-4f);
}

TEST(ParticleEffects, PlayInPlaceAndSpawnedCopiesRemoveThemselves) {
  auto rt = open_world_fixture("media.json");
  ParticleEffect& spark = *object_named(*rt, "Spark").find<ParticleEffect>();
  EXPECT_FALSE(spark.is_playing());
  spark.play();
  run_frames(*rt, 1, kDt);
  EXPECT_EQ(spark.live_particles(), 10);
  run_frames(*rt, 10, kDt);
  EXPECT_EQ(spark.live_particles(), 0);
  EXPECT_FALSE(spark.is_playing());

  SceneObject& source = object_named(*rt, "SparkTemplate");
  SceneObject& copy = rt->scene()->spawn(source, {3, 1, 0}, look_rotation({0, 0, -1}));
  EXPECT_FALSE(copy.active_self());  // takes the template's flag
  copy.set_active(true);
  run_frames(*rt, 1, kDt);
  EXPECT_EQ(copy.find<ParticleEffect>()->live_particles(), 5);
  const auto ref = copy.ref();
  run_frames(*rt, 12, kDt);  // 0.4 s: its particles lived 0.3 s
  EXPECT_FALSE(ref.valid());
  EXPECT_TRUE(rt->scene()->find_by_name("SparkTemplate").valid());
  EXPECT_EQ(source.find<ParticleEffect>()->play_count(), 0);
}

}  // namespace
}  // namespace horde::testing
