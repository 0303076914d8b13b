// Contact-begin events through a running scene: once per contact, to the behaviours of both
// hit objects, after the physics step; again after leaving and touching; never for switched-off
// objects.

#include <gtest/gtest.h>

#include "physics/ScenePhysics.h"
#include "platform/Physics.h"
#include "platform/SceneObject.h"
#include "support/CoreRuntime.h"
#include "support/WorldBehaviours.h"

namespace horde::testing {
namespace {

constexpr float kStep = 0.02f;  // one physics step per frame

WorldTestRecorder& recorder(Runtime& rt, std::string_view name) { return behaviour_on<WorldTestRecorder>(rt, name); }

TEST(Contacts, AFallingBodyBeginsOneCollisionWithTheFloor) {
  auto rt = open_world_fixture("contacts.json");
  auto& ball = recorder(*rt, "Ball");
  run_frames(*rt, 20, kStep);
  EXPECT_EQ(ball.collision_begins, 0);  // still in the air
  run_frames(*rt, 130, kStep);          // lands after about 0.75 s, then rests
  EXPECT_EQ(ball.collisions, (std::vector<std::string>{"Floor"}));
  EXPECT_NEAR(object_named(*rt, "Ball").position().y, 0.25f, 0.05f);

  // Both sides hear of it, and a body's child collider reports the body's object.
  auto& floor = recorder(*rt, "Floor");
  EXPECT_EQ(floor.collisions_with("Ball"), 1);
  EXPECT_EQ(floor.collisions_with("Cart"), 1);
  EXPECT_EQ(floor.collisions_with("CartBody"), 0);
  EXPECT_EQ(recorder(*rt, "Cart").collisions, (std::vector<std::string>{"Floor"}));
  EXPECT_EQ(floor.trigger_begins, 0);
}

TEST(Contacts, ATriggerBeginsOncePerContactAndAgainAfterLeaving) {
  auto rt = open_world_fixture("contacts.json");
  SceneObject& walker = object_named(*rt, "Walker");
  auto& zone = recorder(*rt, "Zone");
  auto& walker_events = recorder(*rt, "Walker");
  run_frames(*rt, 2, kStep);
  EXPECT_EQ(zone.trigger_begins, 0);

  walker.set_position({10, 1, 0});
  run_frames(*rt, 1, kStep);
  EXPECT_EQ(zone.triggers, (std::vector<std::string>{"Walker"}));
  EXPECT_EQ(walker_events.triggers, (std::vector<std::string>{"Zone"}));
  EXPECT_EQ(walker_events.collision_begins, 0);

  walker.set_position({10.3f, 1, 0});  // moving inside is the same contact
  run_frames(*rt, 10, kStep);
  EXPECT_EQ(zone.trigger_begins, 1);

  walker.set_position({14, 1, 0});
  run_frames(*rt, 3, kStep);
  EXPECT_EQ(zone.trigger_begins, 1);
  walker.set_position({10, 1, 0});
  run_frames(*rt, 3, kStep);
  EXPECT_EQ(zone.trigger_begins, 2);
  EXPECT_EQ(walker_events.trigger_begins, 2);

  // A trigger round a solid of the same object is no contact.
  EXPECT_EQ(recorder(*rt, "Totem").trigger_begins, 0);
  // A moved trigger meets what it is moved onto.
  object_named(*rt, "Zone").set_position({-14, 1.5f, 0});
  run_frames(*rt, 2, kStep);
  EXPECT_EQ(zone.trigger_begins, 2);
  walker.set_position({-14, 1, 0});
  run_frames(*rt, 1, kStep);
  EXPECT_EQ(zone.trigger_begins, 3);
}

TEST(Contacts, IgnoredLayerPairsNeverTouchButRaysStillSeeThem) {
  // A crowd on layer 8: its triggers meet the player (layer 2) but not each other's bodies.
  auto rt = open_world_text(R"({"settings": {"physics": {"ignoreLayerPairs": [[8, 8]]}}, "objects": [
    {"name": "Zombie", "position": [0, 1, 0], "behaviours": [{"class": "WorldTestRecorder"}],
     "components": [{"type": "Collider", "shape": "capsule", "radius": 0.4, "height": 1.8, "layer": 8},
                    {"type": "Collider", "shape": "sphere", "radius": 1, "trigger": true, "layer": 8}]},
    {"name": "Neighbour", "position": [0.9, 1, 0],
     "components": [{"type": "Collider", "shape": "capsule", "radius": 0.4, "height": 1.8, "layer": 8}]},
    {"name": "Player", "position": [5, 1, 0], "behaviours": [{"class": "WorldTestRecorder"}],
     "components": [{"type": "Collider", "shape": "capsule", "radius": 0.4, "height": 1.8, "layer": 2}]}]})");
  run_frames(*rt, 2, kStep);
  EXPECT_EQ(recorder(*rt, "Zombie").trigger_begins, 0);
  object_named(*rt, "Player").set_position({-0.9f, 1, 0});
  run_frames(*rt, 2, kStep);
  EXPECT_EQ(recorder(*rt, "Zombie").triggers, (std::vector<std::string>{"Player"}));
  const auto hit = rt->scene()->physics().ray_cast({0.9f, 1, -5}, {0, 0, 1}, 10);
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->object.try_get(), &object_named(*rt, "Neighbour"));
}

TEST(Contacts, DeactivatedObjectsAreNotTouched) {
  auto rt = open_world_fixture("contacts.json");
  SceneObject& walker = object_named(*rt, "Walker");
  auto& zone = recorder(*rt, "Zone");
  walker.set_active(false);
  walker.set_position({10, 1, 0});
  run_frames(*rt, 5, kStep);
  EXPECT_EQ(zone.trigger_begins, 0);

  // Switched on inside the zone, it begins touching.
  walker.set_active(true);
  run_frames(*rt, 1, kStep);
  EXPECT_EQ(zone.trigger_begins, 1);

  // A switched-off trigger is not touched either, and an object switched off mid-contact
  // begins again when it comes back.
  object_named(*rt, "Zone").set_active(false);
  run_frames(*rt, 3, kStep);
  object_named(*rt, "Zone").set_active(true);
  run_frames(*rt, 1, kStep);
  EXPECT_EQ(zone.trigger_begins, 2);

  // A switched-off falling body passes no contact to the floor.
  object_named(*rt, "Ball").set_active(false);
  run_frames(*rt, 150, kStep);
  EXPECT_EQ(recorder(*rt, "Ball").collision_begins, 0);
  EXPECT_EQ(recorder(*rt, "Floor").collisions_with("Ball"), 0);
}

TEST(Contacts, NoStepsAtTimeScaleZero) {
  auto rt = open_world_fixture("contacts.json");
  ScenePhysics& physics = rt->scene()->scene_physics();
  run_frames(*rt, 5, 0.05f);  // 0.25 s of game time: 12 steps, the remainder waits
  EXPECT_EQ(physics.steps_run(), 12);
  const float y = object_named(*rt, "Ball").position().y;
  EXPECT_LT(y, 3.0f);

  rt->clock().set_scale(0.0f);
  object_named(*rt, "Walker").set_position({10, 1, 0});
  run_frames(*rt, 20, 0.05f);
  EXPECT_EQ(physics.steps_run(), 12);
  EXPECT_EQ(object_named(*rt, "Ball").position().y, y);
  EXPECT_EQ(recorder(*rt, "Zone").trigger_begins, 0);

  rt->clock().set_scale(1.0f);
  run_frames(*rt, 1, 0.05f);
  EXPECT_EQ(recorder(*rt, "Zone").trigger_begins, 1);
}

}  // namespace
}  // namespace horde::testing
