// Rigid bodies through a running scene: the three force modes, the explosion impulse, a start
// velocity from the scene file, and spawned copies that are bodies of their own.

#include <gtest/gtest.h>

#include "platform/Physics.h"
#include "platform/SceneObject.h"
#include "scene/Dump.h"
#include "support/CoreRuntime.h"
#include "support/WorldBehaviours.h"

namespace horde::testing {
namespace {

constexpr float kStep = 0.02f;

RigidBody& body_of(Runtime& rt, std::string_view name) { return *object_named(rt, name).find<RigidBody>(); }

TEST(Forces, EachModeChangesTheVelocityByItsRule) {
  struct Case {
    ForceMode mode;
    float at_once;     // velocity change before any step (x)
    float after_step;  // after one step, and still after a second one
  };
  // Puck weighs 4; the push is 8 along x.
  const Case cases[] = {
      {ForceMode::Force, 0.0f, 8.0f * kStep / 4.0f},
      {ForceMode::Impulse, 2.0f, 2.0f},
      {ForceMode::VelocityChange, 8.0f, 8.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    auto rt = open_world_fixture("forces.json");
    RigidBody& puck = body_of(*rt, "Puck");
    puck.add_force({8, 0, 0}, c.mode);
    EXPECT_NEAR(puck.velocity().x, c.at_once, 1e-5f);
    run_frames(*rt, 1, kStep);
    EXPECT_NEAR(puck.velocity().x, c.after_step, 1e-5f);
    run_frames(*rt, 1, kStep);
    EXPECT_NEAR(puck.velocity().x, c.after_step, 1e-5f);  // a force acts over one step only
    EXPECT_NEAR(puck.velocity().y, 0.0f, 1e-6f);
  }
}

TEST(Forces, ExplosionPushesAwayFromTheCentreWithinItsRadius) {
  auto rt = open_world_fixture("forces.json");
  const Vec3 centre{1.5f, 0.0f, 0.0f};
  for (const char* name : {"Puck", "Near", "Far"}) body_of(*rt, name).add_explosion_impulse(10.0f, centre, 5.0f);
  // Strength 10 falls off linearly to 0 at the radius: 7 N·s at 1.5 units.
  EXPECT_NEAR(body_of(*rt, "Puck").velocity().x, -7.0f / 4.0f, 1e-4f);
  EXPECT_NEAR(body_of(*rt, "Near").velocity().x, 7.0f, 1e-4f);
  EXPECT_EQ(body_of(*rt, "Far").velocity(), Vec3(0.0f));
  run_frames(*rt, 10, kStep);
  EXPECT_LT(object_named(*rt, "Puck").position().x, 0.0f);
  EXPECT_GT(object_named(*rt, "Near").position().x, 3.0f);
  EXPECT_EQ(object_named(*rt, "Far").position(), Vec3(0, 0, 30));

  // An upward modifier lifts the push.
  auto lifted = open_world_fixture("forces.json");
  body_of(*lifted, "Near").add_explosion_impulse(10.0f, centre, 5.0f, 1.0f);
  const Vec3 v = body_of(*lifted, "Near").velocity();
  EXPECT_GT(v.x, 0.0f);
  EXPECT_GT(v.y, 0.0f);
}

TEST(Forces, AStartVelocityFromTheSceneFileMovesTheBody) {
  auto rt = open_world_fixture("forces.json");
  EXPECT_NEAR(body_of(*rt, "Drifter").velocity().x, 1.0f, 1e-6f);
  run_frames(*rt, 50, kStep);
  EXPECT_NEAR(object_named(*rt, "Drifter").position().x, 1.0f, 1e-3f);
  const auto dump = dump_object(object_named(*rt, "Drifter"));
  bool found = false;
  for (const auto& c : dump["components"]) {
    if (c["type"] == "RigidBody") {
      found = true;
      EXPECT_NEAR(c["velocity"][0].get<float>(), 1.0f, 1e-5f);
    }
  }
  EXPECT_TRUE(found) << dump.dump();
}

TEST(Forces, ASpawnedCopyIsABodyOfItsOwn) {
  auto rt = open_world_fixture("forces.json");
  SceneObject& near = object_named(*rt, "Near");
  SceneObject& copy = rt->scene()->spawn(near, {0, 0, -10}, identity_rotation());
  run_frames(*rt, 1, kStep);
  copy.find<RigidBody>()->add_force({0, 0, -5}, ForceMode::VelocityChange);
  run_frames(*rt, 10, kStep);
  EXPECT_EQ(near.position(), Vec3(3, 0, 0));
  EXPECT_LT(copy.position().z, -10.5f);
  auto hit = rt->scene()->physics().ray_cast({3, 0, -5}, {0, 0, 1}, 10.0f);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object.try_get(), &near);

  // Removing the copy leaves the original in the world.
  rt->scene()->remove(copy);
  run_frames(*rt, 1, kStep);
  near.find<RigidBody>()->add_force({1, 0, 0}, ForceMode::VelocityChange);
  run_frames(*rt, 50, kStep);
  EXPECT_NEAR(near.position().x, 4.0f, 1e-3f);
}

}  // namespace
}  // namespace horde::testing
