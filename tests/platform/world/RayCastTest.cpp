// Ray casts and sphere overlaps through a running scene: which object a hit names, what rays
// skip, how far they reach, and that switched-off or moved objects are where the world says.

#include <gtest/gtest.h>

#include "platform/Physics.h"
#include "platform/SceneObject.h"
#include "support/CoreRuntime.h"
#include "support/WorldBehaviours.h"

namespace horde::testing {
namespace {

constexpr Vec3 kForward{0.0f, 0.0f, 1.0f};

// The name of the hit object of a ray along +z from (x, 0, 0), or "" when nothing is hit.
std::string hit_along(Runtime& rt, float x, float length = 50.0f) {
  auto hit = rt.scene()->physics().ray_cast({x, 0.0f, 0.0f}, kForward, length);
  return hit ? hit->object->name() : "";
}

TEST(RayCast, NamesTheBodyObjectOrTheLoneColliderObject) {
  auto rt = open_world_fixture("rays.json");
  Physics& physics = rt->scene()->physics();
  SceneObject& side = object_named(*rt, "CrateSide");

  // The collider sits on a child of the rigid body: the hit names the body's object.
  auto hit = physics.ray_cast({0, 0, 0}, kForward, 50.0f);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object->name(), "Crate");
  EXPECT_EQ(hit->collider, side.find<Collider>());
  EXPECT_NEAR(hit->point.z, 9.5f, 1e-3f);
  EXPECT_NEAR(hit->distance, 9.5f, 1e-3f);
  EXPECT_NEAR(hit->normal.z, -1.0f, 1e-4f);
  EXPECT_EQ(&side.find<Collider>()->hit_object(), &object_named(*rt, "Crate"));

  // A collider that belongs to no rigid body names its own object.
  hit = physics.ray_cast({5, 0, 0}, kForward, 50.0f);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object->name(), "Post");
  EXPECT_EQ(hit->collider, object_named(*rt, "Post").find<Collider>());
}

TEST(RayCast, SkipsTheIgnoreLayerAndTriggersUnlessTheSettingSaysSo) {
  auto rt = open_world_fixture("rays.json");
  ASSERT_EQ(object_named(*rt, "Ghost").find<Collider>()->layer, kIgnoreRaysLayer);
  EXPECT_EQ(hit_along(*rt, 10), "Behind");  // through Ghost on the skipped layer
  EXPECT_EQ(hit_along(*rt, 20), "");        // Field is a trigger

  Physics& physics = rt->scene()->physics();
  physics.set_rays_hit_triggers(true);
  EXPECT_EQ(hit_along(*rt, 20), "Field");
  EXPECT_EQ(hit_along(*rt, 10), "Behind");  // the layer is skipped whatever the setting

  // The scene file's setting is the starting value.
  auto hits_triggers = open_world_text(R"({"settings": {"physics": {"raysHitTriggers": true}},
      "objects": [{"name": "Field", "position": [0, 0, 3],
                   "components": [{"type": "Collider", "shape": "sphere", "radius": 1, "trigger": true}]}]})");
  EXPECT_TRUE(hits_triggers->scene()->physics().rays_hit_triggers());
  EXPECT_EQ(hit_along(*hits_triggers, 0), "Field");
}

TEST(RayCast, StopsAtItsLength) {
  auto rt = open_world_fixture("rays.json");
  // Near's face is 4.5 units from the origin of the ray.
  EXPECT_EQ(hit_along(*rt, 15, 4.0f), "");
  EXPECT_EQ(hit_along(*rt, 15, 4.49f), "");
  EXPECT_EQ(hit_along(*rt, 15, 4.51f), "Near");
  // Degenerate rays meet nothing.
  Physics& physics = rt->scene()->physics();
  EXPECT_FALSE(physics.ray_cast({5, 0, 0}, kForward, 0.0f));
  EXPECT_FALSE(physics.ray_cast({5, 0, 0}, Vec3(0.0f), 50.0f));
}

TEST(RayCast, DeactivatedObjectsAreNotHit) {
  auto rt = open_world_fixture("rays.json");
  SceneObject& sleeper = object_named(*rt, "Sleeper");
  EXPECT_EQ(hit_along(*rt, 25), "");  // inactive in the file
  sleeper.set_active(true);
  EXPECT_EQ(hit_along(*rt, 25), "Sleeper");
  sleeper.set_active(false);
  EXPECT_EQ(hit_along(*rt, 25), "");

  // The collider of a body, switched off on its own child object, leaves the body.
  SceneObject& side = object_named(*rt, "CrateSide");
  side.set_active(false);
  EXPECT_EQ(hit_along(*rt, 0), "");
  side.set_active(true);
  EXPECT_EQ(hit_along(*rt, 0), "Crate");
  object_named(*rt, "Crate").set_active(false);
  EXPECT_EQ(hit_along(*rt, 0), "");
}

TEST(RayCast, FollowsMovedAndRemovedObjects) {
  auto rt = open_world_fixture("rays.json");
  SceneObject& post = object_named(*rt, "Post");
  post.set_position({5, 0, 3});
  auto hit = rt->scene()->physics().ray_cast({5, 0, 0}, kForward, 50.0f);
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->point.z, 2.5f, 1e-3f);

  // A removed object leaves the world at the end of the frame, not before.
  rt->scene()->remove(post);
  EXPECT_EQ(hit_along(*rt, 5), "Post");
  run_frames(*rt, 1);
  EXPECT_EQ(hit_along(*rt, 5), "");
}

TEST(SphereOverlap, ReturnsEveryColliderInAStableOrder) {
  auto rt = open_world_fixture("rays.json");
  Physics& physics = rt->scene()->physics();
  auto names = [&](Vec3 centre, float radius) {
    std::vector<std::string> out;
    for (Collider* c : physics.sphere_overlap(centre, radius)) out.push_back(c->object().name());
    return out;
  };
  // No filter: the skipped ray layer and triggers count, inactive objects do not.
  EXPECT_EQ(names({10, 0, 5.5f}, 3.0f), (std::vector<std::string>{"Ghost", "Behind"}));
  EXPECT_EQ(names({20, 0, 3}, 0.5f), (std::vector<std::string>{"Field"}));
  EXPECT_TRUE(names({25, 0, 5}, 1.0f).empty());
  // The collider of a body's child is reported as itself.
  EXPECT_EQ(names({0, 0, 10}, 0.2f), (std::vector<std::string>{"CrateSide"}));
  EXPECT_EQ(names({10, 0, 5.5f}, 3.0f), names({10, 0, 5.5f}, 3.0f));
}

}  // namespace
}  // namespace horde::testing
