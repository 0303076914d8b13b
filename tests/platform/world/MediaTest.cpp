// Sound sources, animation components and particle effects through a running scene, headless.

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "platform/Animation.h"
#include "platform/Audio.h"
#include "platform/Effects.h"
#include "platform/SceneObject.h"
#include "scene/Dump.h"
#include "support/CoreRuntime.h"
#include "support/WorldBehaviours.h"

namespace horde::testing {
namespace {

// Seconds of real time per frame. The frame counts in these tests are worked out from it: ten
// frames make 0.5 s, the length of the beep clip, so a different step needs new counts.
constexpr float kDt = 0.05f;

// Gives the first component of the type, or JSON null if the object has none. Reading a key of a
// const null throws, so a missing component fails the calling test. The dump is held in a local
// because the loop refers into it.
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
  // An assertion that ends the test, since the frame counts below mean nothing for a clip of
  // another length.
  ASSERT_NEAR(beep.clip_length(), 0.5f, 1e-3f);
  EXPECT_FALSE(beep.is_playing());

  beep.play();
  run_frames(*rt, 6, kDt);  // 0.3 s of the 0.5 s clip
  EXPECT_TRUE(beep.is_playing());
  beep.play();  // from its beginning again
  // 0.6 s after the first play but only 0.3 s after the second: still sounding proves the restart.
  // Six more frames take the second play to 0.6 s, past its end.
  run_frames(*rt, 6, kDt);
  EXPECT_TRUE(beep.is_playing());
  run_frames(*rt, 6, kDt);
  EXPECT_FALSE(beep.is_playing());
  EXPECT_EQ(beep.play_count(), 2);

  // No frame runs between the two calls: a play counts when it is asked for, even if it is stopped
  // at once.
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
  // 0.55 s of unscaled time, just over the clip's 0.5 s.
  run_frames(*rt, 11, kDt);
  EXPECT_FALSE(beep.is_playing());  // the clip ran out although game time stood still

  rt->clock().set_scale(1.0f);
  beep.loop = true;
  beep.play();
  // 2 s, four lengths of the clip, so only the loop can keep it sounding.
  run_frames(*rt, 40, kDt);
  EXPECT_TRUE(beep.is_playing());
  // Checked without running a frame: switching the object off silences the source at once.
  speaker.set_active(false);
  EXPECT_FALSE(beep.is_playing());

  // A spawned copy is a source of its own.
  speaker.set_active(true);
  // The original must be sounding when it is copied, to show that the copy takes over neither the
  // playing state nor the count.
  beep.play();
  SceneObject& copy = rt->scene()->spawn(speaker, {1, 0, 0}, identity_rotation());
  SoundSource& copied = *copy.find<SoundSource>();
  EXPECT_FALSE(copied.is_playing());
  EXPECT_EQ(copied.play_count(), 0);
  copied.play();
  copied.stop();
  EXPECT_TRUE(beep.is_playing());
}

// Copies of one voice differ in pitch (and so in length) by their id, never by the game's
// generator, and keep their pitch; music and sources without a spread play the clip as it is.
TEST(SoundSources, CopiesOfAVoiceDifferInPitchByTheirId) {
  auto rt = open_text(R"({"name": "Voices",
    "clips": {"groan": {"layers": [{"wave": "saw", "freq": 100, "duration": 1.0}]},
              "tune": {"tracks": [{"notes": "A4:1"}]}},
    "objects": [{"name": "Zombie", "components": [{"type": "SoundSource", "clip": "groan", "pitchSpread": 3}]},
                {"name": "Radio", "components": [{"type": "SoundSource", "clip": "tune", "pitchSpread": 3}]},
                {"name": "Plain", "components": [{"type": "SoundSource", "clip": "groan"}]}]})");
  SceneObject& zombie = object_named(*rt, "Zombie");
  // Sets drop equal values, so their sizes count the different pitches and lengths.
  std::set<float> pitches, lengths;
  for (int i = 0; i < 12; ++i) {
    SoundSource& voice = *rt->scene()->spawn(zombie, {float(i), 0, 0}, identity_rotation()).find<SoundSource>();
    const float semitones = voice.pitch_semitones();
    EXPECT_LE(std::abs(semitones), 3.0f);
    pitches.insert(semitones);
    // At +3 semitones the clip lasts 2^(-3/12), about 0.84 s; at -3 about 1.19 s.
    voice.play();
    // Higher is shorter: the clip is resampled, 1 s at no shift.
    EXPECT_NEAR(voice.clip_length(), std::exp2(-semitones / 12.0f), 2e-3f);
    lengths.insert(voice.clip_length());
    voice.play();
    EXPECT_EQ(voice.pitch_semitones(), semitones);
  }
  // Not twelve: two ids may come to the same pitch.
  EXPECT_GE(pitches.size(), 3u);
  EXPECT_EQ(lengths.size(), pitches.size());
  // Has the same spread of 3 as the zombie, but its clip is built from note tracks, so no shift
  // applies.
  EXPECT_EQ(object_named(*rt, "Radio").find<SoundSource>()->pitch_semitones(), 0.0f);
  EXPECT_NEAR(object_named(*rt, "Plain").find<SoundSource>()->clip_length(), 1.0f, 1e-3f);

  // A spread out of its range is the scene file's error, named.
  try {
    open_text(R"({"name": "Bad", "clips": {"g": {"layers": [{"duration": 0.1}]}},
      "objects": [{"name": "Z", "components": [{"type": "SoundSource", "clip": "g", "pitchSpread": 40}]}]})");
    ADD_FAILURE() << "a pitch spread of 40 semitones loaded";
  } catch (const std::exception& e) {
    // The catch takes any standard exception; the field's name in the message ties it to the bad
    // spread.
    EXPECT_NE(std::string(e.what()).find("pitchSpread"), std::string::npos) << e.what();
  }
}

TEST(Animation, TheLastRequestBeforeAnUpdatePlaysAndUnknownStatesAreIgnored) {
  auto rt = open_world_fixture("media.json");
  AnimationComponent& anim = *object_named(*rt, "Puppet").find<AnimationComponent>();
  anim.play("wave");
  // Both requests come before a frame, so the second replaces the first.
  anim.play("jump");
  run_frames(*rt, 1, kDt);
  EXPECT_EQ(anim.state(), "jump");

  anim.play("fall");
  // Does not displace the pending "fall", yet is counted and remembered as the last request.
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
  // 0.5 s into the state, halfway to the 90 degrees it ends at.
  run_frames(*rt, 10, kDt);
  EXPECT_NEAR(glm::angle(arm.local_rotation()), glm::radians(45.0f), glm::radians(1.0f));
  run_frames(*rt, 20, kDt);  // past its end it holds the last key
  EXPECT_NEAR(glm::angle(arm.local_rotation()), glm::radians(90.0f), glm::radians(0.5f));
  // The angle alone says nothing of the axis; a dot product of 1 with the expected quaternion
  // shows the turn is about z.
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
  // Switching the copy on is enough to start its effect; nothing here calls play on it.
  copy.set_active(true);
  run_frames(*rt, 1, kDt);
  EXPECT_EQ(copy.find<ParticleEffect>()->live_particles(), 5);
  // Taken while the copy exists, because the plain reference must not be used once the copy has
  // removed itself.
  const auto ref = copy.ref();
  run_frames(*rt, 12, kDt);  // 0.4 s: its particles lived 0.3 s
  EXPECT_FALSE(ref.valid());
  EXPECT_TRUE(rt->scene()->find_by_name("SparkTemplate").valid());
  // The copy's run is not counted on the template it came from.
  EXPECT_EQ(source.find<ParticleEffect>()->play_count(), 0);
}

}  // namespace
}  // namespace horde::testing
