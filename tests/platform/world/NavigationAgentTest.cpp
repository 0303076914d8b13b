// Navigation agents through a running scene: the mesh is baked from the level at load, agents
// walk round obstacles to their destination, follow a moving one, and stand still without one.

#include <gtest/gtest.h>

#include <cmath>

#include "platform/Navigation.h"
#include "platform/SceneObject.h"
#include "support/CoreRuntime.h"
#include "support/WorldBehaviours.h"

namespace horde::testing {
namespace {

constexpr float kDt = 1.0f / 50.0f;

float flat_distance(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

NavigationAgent& agent_of(SceneObject& o) { return *o.find<NavigationAgent>(); }

TEST(NavigationAgents, WalkRoundTheWallToTheDestination) {
  auto rt = open_world_fixture("walkers.json");
  ASSERT_TRUE(rt->scene()->navigation().has_mesh());
  SceneObject& walker = object_named(*rt, "Walker");
  const Vec3 goal{0, 0, 8};
  agent_of(walker).set_destination(goal);
  EXPECT_EQ(agent_of(walker).destination(), goal);

  float closest_to_wall_centre = 1e9f;
  int arrival = -1;
  for (int frame = 0; frame < 600; ++frame) {
    run_frames(*rt, 1, kDt);
    const Vec3 p = walker.position();
    // The wall spans x -6..6, z -0.5..0.5: crossing z = 0 must happen beyond its ends.
    if (std::abs(p.z) < 0.5f) closest_to_wall_centre = std::min(closest_to_wall_centre, std::abs(p.x));
    if (arrival < 0 && flat_distance(p, goal) <= 0.3f) arrival = frame;
  }
  ASSERT_GE(arrival, 0) << "stopped at " << walker.position().x << ", " << walker.position().z;
  EXPECT_GE(closest_to_wall_centre, 6.0f);
  // Round the wall is about 21 units: at speed 4 that takes more than 5 s, and well under 12.
  EXPECT_GT(arrival * kDt, 5.0f);
  EXPECT_NEAR(walker.position().y, 0.0f, 0.3f);

  // Arrived, it stands.
  EXPECT_LE(flat_distance(walker.position(), goal), 0.15f);
  EXPECT_LT(glm::length(agent_of(walker).velocity()), 0.01f);
}

TEST(NavigationAgents, FollowAMovingDestination) {
  auto rt = open_world_fixture("walkers.json");
  SceneObject& walker = object_named(*rt, "Walker");
  // The destination slides along x at 2 units a second, on the walker's side of the wall and
  // clear of the idle agent.
  float worst_late = 0.0f;
  for (int frame = 0; frame < 500; ++frame) {
    const float t = frame * kDt;
    const Vec3 target{-10.0f + 2.0f * t, 0.0f, -5.0f};
    agent_of(walker).set_destination(target);
    run_frames(*rt, 1, kDt);
    if (t > 4.0f) worst_late = std::max(worst_late, flat_distance(walker.position(), target));
  }
  EXPECT_LT(worst_late, 1.0f);
  EXPECT_GT(walker.position().x, 8.0f);
}

TEST(NavigationAgents, StandStillWithoutADestinationOrWhileSwitchedOff) {
  auto rt = open_world_fixture("walkers.json");
  SceneObject& idle = object_named(*rt, "Idle");
  const Vec3 start = idle.position();
  run_frames(*rt, 100, kDt);
  EXPECT_LT(flat_distance(idle.position(), start), 0.01f);
  EXPECT_FALSE(agent_of(idle).destination());

  // Switched off it does not walk; on again, it walks on to the destination it kept.
  idle.set_active(false);
  agent_of(idle).set_destination({8, 0, -2});
  run_frames(*rt, 100, kDt);
  EXPECT_LT(flat_distance(idle.position(), start), 0.01f);
  idle.set_active(true);
  run_frames(*rt, 150, kDt);
  EXPECT_LT(flat_distance(idle.position(), {8, 0, -2}), 0.3f);

  // Cleared, it stops where it is.
  agent_of(idle).set_destination({8, 0, -8});
  run_frames(*rt, 25, kDt);
  agent_of(idle).clear_destination();
  run_frames(*rt, 10, kDt);
  const Vec3 stopped = idle.position();
  run_frames(*rt, 50, kDt);
  EXPECT_LT(flat_distance(idle.position(), stopped), 0.05f);
  EXPECT_GT(flat_distance(stopped, {8, 0, -8}), 1.0f);
}

TEST(NavigationAgents, ASpawnedCopyWalksOnItsOwn) {
  auto rt = open_world_fixture("walkers.json");
  SceneObject& idle = object_named(*rt, "Idle");
  SceneObject& copy = rt->scene()->spawn(idle, {-8, 0, -8}, identity_rotation());
  agent_of(copy).set_destination({-8, 0, -3});
  run_frames(*rt, 150, kDt);
  EXPECT_LT(flat_distance(copy.position(), {-8, 0, -3}), 0.3f);
  EXPECT_LT(flat_distance(idle.position(), {8, 0, -8}), 0.01f);

  // Placed by game code, the agent walks on from its new place.
  copy.set_position({-12, 0, -12});
  run_frames(*rt, 1, kDt);
  EXPECT_LT(flat_distance(copy.position(), {-12, 0, -12}), 0.2f);
  run_frames(*rt, 150, kDt);
  EXPECT_LT(flat_distance(copy.position(), {-8, 0, -3}), 0.3f);
}

}  // namespace
}  // namespace horde::testing
