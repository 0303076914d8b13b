// Timed events of animation states: a state calls a public operation of a behaviour on its own
// object when its game time reaches the event, once a pass, and a scene file that names a time
// or an operation that cannot be is refused at load.

#include <gtest/gtest.h>

#include "platform/Animation.h"
#include "support/CoreBehaviours.h"
#include "support/CoreRuntime.h"
#include "support/Process.h"

namespace horde::testing {
namespace {

std::string gun_scene(const std::string& events) {
  return R"({"name": "Events", "objects": [
    {"name": "Gun", "behaviours": [{"class": "CoreProbe"}],
     "components": [{"type": "AnimationComponent", "states": {
       "reload": {"length": 0.5, "events": )" +
         events + R"(},
       "spin": {"length": 0.4, "loop": true, "events": [{"time": 0.15, "call": "Bump"}]},
       "idle": {"length": 1}}}]}]})";
}

TEST(AnimationEvent, AStateCallsItsOperationWhenItsTimeIsReachedOncePerPass) {
  auto runtime = open_text(gun_scene(R"([{"time": 0.25, "call": "Bump"}, {"time": 0, "call": "Bump"}])"));
  SceneObject& gun = object_named(*runtime, "Gun");
  auto& probe = *gun.find<CoreProbe>();
  auto& animation = *gun.find<AnimationComponent>();

  animation.play("reload");
  run_frames(*runtime, 1);  // the state starts at 0: the event at 0 is called at once
  EXPECT_EQ(probe.value, 1);
  run_frames(*runtime, 2);  // 0.1, 0.2
  EXPECT_EQ(probe.value, 1);
  run_frames(*runtime, 1);  // 0.3: past 0.25
  EXPECT_EQ(probe.value, 2);
  run_frames(*runtime, 10);  // a state that does not loop calls each event once
  EXPECT_EQ(probe.value, 2);

  animation.play("reload");  // played again: called again
  run_frames(*runtime, 4);
  EXPECT_EQ(probe.value, 4);

  runtime->clock().set_scale(0.0f);  // game time stands still: nothing is reached
  animation.play("spin");
  run_frames(*runtime, 10);
  EXPECT_EQ(probe.value, 4);
  runtime->clock().set_scale(1.0f);
  run_frames(*runtime, 19);  // 0.1 .. 1.9 s of a 0.4 s loop: 0.15, 0.55, 0.95, 1.35, 1.75
  EXPECT_EQ(probe.value, 9);

  animation.play("idle");  // another state: the loop's events stop with it
  run_frames(*runtime, 10);
  EXPECT_EQ(probe.value, 9);
}

TEST(AnimationEvent, ASpawnedCopyCallsItsOwnBehaviour) {
  auto runtime = open_text(gun_scene(R"([{"time": 0, "call": "Bump"}])"));
  SceneObject& gun = object_named(*runtime, "Gun");
  SceneObject& copy = runtime->scene()->spawn(gun, Vec3(1.0f, 0.0f, 0.0f), Quat(1.0f, 0.0f, 0.0f, 0.0f));
  run_frames(*runtime, 1);
  copy.find<AnimationComponent>()->play("reload");
  run_frames(*runtime, 1);
  EXPECT_EQ(copy.find<CoreProbe>()->value, 1);
  EXPECT_EQ(gun.find<CoreProbe>()->value, 0);
}

TEST(AnimationEvent, AnEventThatCannotBeIsRefusedWithTheFileTheObjectAndTheFieldNamed) {
  const struct {
    const char* events;
    const char* says;
  } cases[] = {
      {R"([{"time": -1, "call": "Bump"}])", "time"},
      {R"([{"time": 0.6, "call": "Bump"}])", "past the state's length"},
      {R"([{"time": 0.1, "call": "Fire"}])", "no behaviour of 'Gun' has a public operation 'Fire'"},
      {R"([{"time": 0.1, "call": "Add"}])", "takes an argument"},
      {R"([{"time": 0.1}])", "call"},
      {R"([{"time": 0.1, "call": "Bump", "when": 2}])", "when"},
      {R"(3)", "expected a list"},
  };
  for (const auto& c : cases) {
    try {
      open_text(gun_scene(c.events), "events.json");
      ADD_FAILURE() << c.events << " was accepted";
    } catch (const SceneLoadError& e) {
      const std::string message = e.what();
      for (const char* part : {"events.json", "'Gun'", "states.reload", c.says})
        EXPECT_NE(message.find(part), std::string::npos) << c.events << ": " << message << " (wants " << part << ")";
    }
  }
  std::string many = "[";
  for (int i = 0; i < 257; ++i) many += std::string(i ? "," : "") + R"({"time": 0, "call": "Bump"})";
  EXPECT_THROW(open_text(gun_scene(many + "]")), SceneLoadError) << "at most 256 events a state";
}

// Every firearm's magazine change plays its sound through the reload state's event: fire one
// shot, press R, and the weapon's SarjorDegistirme has played once 0.2 s into the change.
TEST(AnimationEvent, EveryFirearmsReloadPlaysTheMagazineChangeSound) {
  const struct {
    int scene;
    const char* slot;
    const char* object;
  } firearms[] = {{1, "1", "Keles"},   {1, "2", "Alien"},  {1, "3", "Lazer"},
                  {1, "q", "Pompali"}, {1, "4", "Sniper"}, {2, "2", "Nah"}};
  for (const auto& f : firearms) {
    const auto script = write_temp(std::string("reload-") + f.object + ".txt",
                                   std::string("at 2 tap ") + f.slot + "\nat 5 tap Mouse0\nat 30 tap r\nat 35 dump\nat 45 dump\n");
    const auto dump = scratch_dir() / (std::string("reload-") + f.object + ".jsonl");
    std::filesystem::remove(dump);
    const Outcome run = run_horde_with("run --scene " + std::to_string(f.scene) + " --frames 50 --dt 0.02 --script " + script.string() + " --dump " +
                                       dump.string());
    ASSERT_EQ(run.status, 0) << run.output;
    const auto dumps = read_json_lines(dump);
    ASSERT_EQ(dumps.size(), 3u);
    auto plays = [&](const nlohmann::json& d) {
      const auto* weapon = dumped_object(d, f.object);
      if (!weapon) return -1;
      // The weapon's second sound source is its magazine change (the first is the shot).
      int seen = 0;
      for (const auto& c : weapon->at("components")) {
        if (c["type"] == "SoundSource" && seen++ == 1) return c["plays"].get<int>();
      }
      return -1;
    };
    EXPECT_EQ(plays(dumps[0]), 0) << f.object << ": 0.1 s into the change";
    EXPECT_EQ(plays(dumps[1]), 1) << f.object << ": 0.3 s into the change";
    EXPECT_EQ(plays(dumps[2]), 1) << f.object << ": once a change";
  }
}

}  // namespace
}  // namespace horde::testing
