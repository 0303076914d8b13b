// Navigation on the real Recast/Detour libraries: bake a small level, walk agents over it.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "navigation/Crowd.h"
#include "navigation/NavigationMesh.h"

namespace horde::nav {
namespace {

constexpr float kDt = 1.0f / 60.0f;

// Heights are voxelised to the cell height (0.2): compare positions across the floor; the
// heights have a test of their own.
float flat_distance(Vec3 a, Vec3 b) { return glm::distance(Vec3{a.x, 0, a.z}, Vec3{b.x, 0, b.z}); }

struct Box {
  Vec3 center;
  Vec3 half_extents;
  float yaw_degrees = 0.0f;

  Quat rotation() const { return glm::angleAxis(glm::radians(yaw_degrees), kWorldUp); }
  // Horizontal distance by which `p` is inside the box (negative when outside).
  float penetration(Vec3 p) const {
    const Vec3 local = glm::inverse(rotation()) * (p - center);
    return std::min(half_extents.x - std::abs(local.x), half_extents.z - std::abs(local.z));
  }
};

// A 20 x 20 floor (top at y = 0) with the given obstacles standing on it.
BakeResult bake_level(const std::vector<Box>& obstacles) {
  std::vector<Vec3> vertices;
  std::vector<int> indices;
  append_box(vertices, indices, {0.0f, -0.5f, 0.0f}, {10.0f, 0.5f, 10.0f});
  for (const Box& b : obstacles) append_box(vertices, indices, b.center, b.half_extents, b.rotation());
  return NavigationMesh::bake(vertices, indices);
}

// Runs the crowd until every agent has arrived or `seconds` pass; calls `each_frame` after
// every update.
template <typename F>
float run(Crowd& crowd, const std::vector<AgentId>& agents, float seconds, F each_frame) {
  float t = 0.0f;
  while (t < seconds) {
    crowd.update(kDt);
    t += kDt;
    each_frame();
    bool all = true;
    for (AgentId a : agents) all = all && crowd.arrived(a);
    if (all) break;
  }
  return t;
}

// ---------------------------------------------------------------------------------------------
// Walking round obstacles

struct ObstacleCase {
  const char* name;
  Box obstacle;
};
// Test listings show the case's name, not its bytes.
void PrintTo(const ObstacleCase& c, std::ostream* os) { *os << c.name; }

class AroundObstacle : public ::testing::TestWithParam<ObstacleCase> {};

// A wall across the floor with a gap at the +x end, and a large turned block in the middle:
// the straight line from start to goal crosses both.
INSTANTIATE_TEST_SUITE_P(Navigation, AroundObstacle,
                         ::testing::Values(ObstacleCase{"wall_with_gap", {{-2.0f, 1.5f, 0.0f}, {8.0f, 1.5f, 0.25f}}},
                                           ObstacleCase{"turned_block",
                                                        {{0.0f, 1.5f, 0.0f}, {3.0f, 1.5f, 3.0f}, 45.0f}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(AroundObstacle, AgentReachesGoalWithoutEnteringObstacle) {
  const Box obstacle = GetParam().obstacle;
  BakeResult baked = bake_level({obstacle});
  ASSERT_TRUE(baked) << baked.error;
  EXPECT_GT(baked.mesh->polygon_count(), 1);

  Crowd crowd(*baked.mesh);
  const Vec3 start{0.0f, 0.0f, -7.0f}, goal{0.0f, 0.0f, 7.0f};
  const AgentId agent = crowd.add_agent(start);
  ASSERT_FALSE(agent.is_null());
  ASSERT_TRUE(crowd.set_destination(agent, goal));

  float deepest = -std::numeric_limits<float>::infinity();
  const float t =
      run(crowd, {agent}, 30.0f, [&] { deepest = std::max(deepest, obstacle.penetration(crowd.position(agent))); });

  EXPECT_TRUE(crowd.arrived(agent)) << "after " << t << " s at " << crowd.position(agent).x << ", "
                                    << crowd.position(agent).z;
  EXPECT_LT(flat_distance(crowd.position(agent), goal), 0.15f);
  // Erosion keeps the agent a radius (0.5) clear; a quarter of that is still a clear miss.
  EXPECT_LT(deepest, -0.125f) << "the agent entered the obstacle";
  // Straight line is 14 units at 3.5 u/s; the detour and the slow-down cost a few seconds.
  EXPECT_LT(t, 10.0f);
  EXPECT_EQ(crowd.velocity(agent), Vec3{0.0f}) << "an arrived agent stands still";
}

TEST(Navigation, CrowdSqueezesThroughGapWithoutEnteringWall) {
  const Box wall{{-2.0f, 1.5f, 0.0f}, {8.0f, 1.5f, 0.25f}};
  BakeResult baked = bake_level({wall});
  ASSERT_TRUE(baked) << baked.error;
  Crowd crowd(*baked.mesh);
  std::vector<AgentId> agents;
  for (int i = 0; i < 30; ++i)
    agents.push_back(crowd.add_agent({-8.0f + float(i % 10) * 1.6f, 0.0f, -5.0f - float(i / 10) * 1.5f}));
  for (AgentId a : agents) ASSERT_TRUE(crowd.set_destination(a, {-4.0f, 0.0f, 6.0f}));

  float deepest = -std::numeric_limits<float>::infinity();
  run(crowd, agents, 30.0f, [&] {
    for (AgentId a : agents) deepest = std::max(deepest, wall.penetration(crowd.position(a)));
  });

  EXPECT_LT(deepest, 0.0f) << "pushing in the crowd shoved an agent into the wall";
  int past_wall = 0;
  for (AgentId a : agents) past_wall += crowd.position(a).z > 1.0f ? 1 : 0;
  EXPECT_EQ(past_wall, 30);
}

// ---------------------------------------------------------------------------------------------
// Destinations

class OpenFloor : public ::testing::Test {
 protected:
  void SetUp() override {
    baked_ = bake_level({});
    ASSERT_TRUE(baked_) << baked_.error;
    crowd_.emplace(*baked_.mesh);
  }
  BakeResult baked_;
  std::optional<Crowd> crowd_;
};

TEST_F(OpenFloor, AgentFollowsMovingDestination) {
  Crowd& crowd = *crowd_;
  const AgentId agent = crowd.add_agent({-6.0f, 0.0f, -6.0f});
  // The target walks a circle at 1.5 u/s, set every frame as a chasing behaviour would.
  auto target_at = [](float t) {
    const float a = t * 1.5f / 4.0f;
    return Vec3{4.0f * std::cos(a), 0.0f, 4.0f * std::sin(a)};
  };
  float t = 0.0f;
  float worst_late = 0.0f;
  for (int frame = 0; frame < 60 * 12; ++frame, t += kDt) {
    ASSERT_TRUE(crowd.set_destination(agent, target_at(t)));
    crowd.update(kDt);
    if (t > 6.0f) worst_late = std::max(worst_late, flat_distance(crowd.position(agent), target_at(t)));
  }
  EXPECT_LT(worst_late, 1.0f) << "the agent fell behind a target slower than itself";

  // The target stops: the agent stands at its last goal, which trails the target by no more
  // than the retarget distance.
  const Vec3 last = target_at(t - kDt);
  run(crowd, {agent}, 5.0f, [] {});
  EXPECT_TRUE(crowd.arrived(agent));
  EXPECT_LE(flat_distance(*crowd.destination(agent), last), CrowdSettings{}.retarget_distance);
  EXPECT_LT(flat_distance(crowd.position(agent), *crowd.destination(agent)), 0.11f);
}

// An agent walking to a solid (a zombie to the player) ends at its edge whatever its speed:
// slower than its separation weight, the solid's push used to hold it several metres off.
TEST_F(OpenFloor, AgentsOfEverySpeedReachTheSolidTheyWalkTo) {
  Crowd& crowd = *crowd_;
  const Vec3 player{0.0f, 0.0f, 0.0f};
  const AgentId solid = crowd.add_solid(player, 0.4f);
  ASSERT_TRUE(crowd.contains(solid));
  for (const float speed : {1.0f, 1.4f, 2.0f, 3.5f}) {
    for (const float radius : {0.35f, 0.62f}) {
      AgentParams params;
      params.speed = speed;
      params.radius = radius;
      params.acceleration = 5.0f;
      const AgentId agent = crowd.add_agent({-8.0f, 0.0f, 1.0f}, params);
      ASSERT_TRUE(crowd.set_destination(agent, player));
      run(crowd, {agent}, 30.0f, [] {});
      EXPECT_TRUE(crowd.arrived(agent)) << speed << " m/s, radius " << radius;
      EXPECT_LT(flat_distance(crowd.position(agent), player), radius + 0.4f + 0.2f) << speed << " m/s, radius " << radius;
      crowd.remove_agent(agent);
      crowd.update(kDt);
    }
  }
}

// A target 12 m away may move 15 % of that (1.8 m) before the agent asks again; a larger move
// waits for the next update, and the agent then walks to the new point.
TEST_F(OpenFloor, SmallTargetMovesKeepThePathAndLargeOnesReplanAtTheNextUpdate) {
  Crowd& crowd = *crowd_;
  const AgentId agent = crowd.add_agent({0.0f, 0.0f, -6.0f});
  ASSERT_TRUE(crowd.set_destination(agent, {0.0f, 0.0f, 6.0f}));
  EXPECT_NEAR(crowd.destination(agent)->z, 6.0f, 1e-3f);  // a first destination at once
  crowd.update(kDt);
  const long long asked = crowd.path_requests();
  for (float x : {0.05f, 1.5f}) {
    ASSERT_TRUE(crowd.set_destination(agent, {x, 0.0f, 6.0f}));
    crowd.update(kDt);
    EXPECT_FLOAT_EQ(crowd.destination(agent)->x, 0.0f) << x;
  }
  ASSERT_TRUE(crowd.set_destination(agent, {3.0f, 0.0f, 6.0f}));
  EXPECT_FLOAT_EQ(crowd.destination(agent)->x, 0.0f);
  crowd.update(kDt);
  EXPECT_NEAR(crowd.destination(agent)->x, 3.0f, 1e-3f);
  EXPECT_EQ(crowd.path_requests(), asked + 1);
  run(crowd, {agent}, 10.0f, [] {});
  EXPECT_LT(flat_distance(crowd.position(agent), Vec3{3.0f, 0.0f, 6.0f}), 0.15f);
}

// Forty agents whose target jumps at once are served eight an update (the least a crowd of
// forty gets), oldest first, and every one of them in the end.
TEST_F(OpenFloor, NewPathsWaitTheirTurnAFewAnUpdate) {
  Crowd& crowd = *crowd_;
  std::vector<AgentId> agents;
  for (int i = 0; i < 40; ++i) {
    agents.push_back(crowd.add_agent({-8.0f + 0.4f * float(i % 40), 0.0f, float(i % 2) - 8.0f}));
    ASSERT_TRUE(crowd.set_destination(agents.back(), {0.0f, 0.0f, 8.0f}));
  }
  crowd.update(kDt);
  ASSERT_GE(CrowdSettings{}.min_requests_per_update, 8);
  for (AgentId a : agents) ASSERT_TRUE(crowd.set_destination(a, {6.0f, 0.0f, 8.0f}));
  const long long asked = crowd.path_requests();
  crowd.update(kDt);
  EXPECT_EQ(crowd.path_requests() - asked, 8);
  EXPECT_NEAR(crowd.destination(agents[7])->x, 6.0f, 1e-3f);
  EXPECT_FLOAT_EQ(crowd.destination(agents[8])->x, 0.0f);
  for (int i = 0; i < 4; ++i) crowd.update(kDt);
  EXPECT_EQ(crowd.path_requests() - asked, 40);
  for (AgentId a : agents) EXPECT_NEAR(crowd.destination(a)->x, 6.0f, 1e-3f);
}

TEST_F(OpenFloor, AgentWithoutDestinationStandsStill) {
  Crowd& crowd = *crowd_;
  const Vec3 start{2.0f, 0.0f, 3.0f};
  const AgentId idle = crowd.add_agent(start);
  const AgentId walker = crowd.add_agent({-6.0f, 0.0f, 0.0f});
  EXPECT_FALSE(crowd.has_destination(idle));
  crowd.set_destination(walker, {6.0f, 0.0f, 0.0f});
  for (int i = 0; i < 30; ++i) crowd.update(kDt);

  // Stopped mid-walk, the walker stands too.
  crowd.clear_destination(walker);
  EXPECT_FALSE(crowd.has_destination(walker));
  const Vec3 stopped_at = crowd.position(walker);
  for (int i = 0; i < 120; ++i) crowd.update(kDt);

  EXPECT_LT(flat_distance(crowd.position(idle), start), 1e-3f);
  EXPECT_EQ(crowd.velocity(idle), Vec3{0.0f});
  EXPECT_LT(flat_distance(crowd.position(walker), stopped_at), 1e-3f);
  EXPECT_EQ(crowd.velocity(walker), Vec3{0.0f});
}

TEST_F(OpenFloor, PointsOffTheMeshAreRefused) {
  Crowd& crowd = *crowd_;
  EXPECT_TRUE(crowd.add_agent({50.0f, 0.0f, 0.0f}).is_null());
  const AgentId agent = crowd.add_agent({0.0f, 0.0f, 0.0f});
  EXPECT_FALSE(crowd.set_destination(agent, {0.0f, 0.0f, 40.0f}));
  EXPECT_FALSE(crowd.has_destination(agent));
  EXPECT_FALSE(crowd.teleport(agent, {0.0f, 30.0f, 0.0f}));
}

TEST(Navigation, PointsLieOnTheFloorWhateverItsHeight) {
  for (float floor : {0.0f, 0.37f, -2.5f, 12.9f}) {
    SCOPED_TRACE(floor);
    std::vector<Vec3> vertices;
    std::vector<int> indices;
    append_box(vertices, indices, {0.0f, floor - 0.5f, 0.0f}, {6.0f, 0.5f, 6.0f});
    BakeResult baked = NavigationMesh::bake(vertices, indices);
    ASSERT_TRUE(baked) << baked.error;
    const auto p = baked.mesh->nearest_point({1.0f, floor + 1.5f, 1.0f});
    ASSERT_TRUE(p);
    EXPECT_GE(p->y, floor - 1e-3f);
    EXPECT_LT(p->y, floor + 0.2f);

    Crowd crowd(*baked.mesh);
    const AgentId agent = crowd.add_agent({-2.0f, floor + 1.0f, 0.0f});
    crowd.set_destination(agent, {2.0f, floor, 0.0f});
    for (int i = 0; i < 60; ++i) crowd.update(kDt);
    EXPECT_GE(crowd.position(agent).y, floor - 1e-3f);
    EXPECT_LT(crowd.position(agent).y, floor + 0.2f);
    EXPECT_NEAR(crowd.destination(agent)->y, crowd.position(agent).y, 1e-3f);
  }
}

TEST(Navigation, TeleportAcrossAWallKeepsTheAgentAndItsDestination) {
  const Box wall{{-2.0f, 1.5f, 0.0f}, {8.0f, 1.5f, 0.25f}};
  BakeResult baked = bake_level({wall});
  ASSERT_TRUE(baked) << baked.error;
  Crowd crowd(*baked.mesh);
  const AgentId agent = crowd.add_agent({0.0f, 0.0f, -5.0f});
  const Vec3 goal{-6.0f, 0.0f, -7.0f};
  crowd.set_destination(agent, goal);
  for (int i = 0; i < 30; ++i) crowd.update(kDt);

  // To the far side of the wall, away from the gap: a walk there would take the long way.
  const Vec3 far_side{-6.0f, 0.0f, 5.0f};
  ASSERT_TRUE(crowd.teleport(agent, far_side));
  EXPECT_LT(flat_distance(crowd.position(agent), far_side), 1e-3f);
  EXPECT_EQ(crowd.velocity(agent), Vec3{0.0f});
  EXPECT_TRUE(crowd.has_destination(agent));
  crowd.update(kDt);
  EXPECT_LT(flat_distance(crowd.position(agent), far_side), 0.1f) << "pulled back to its old spot";

  // It re-plans from the new spot, round the gap at x > 6 and back: about 30 units.
  float max_x = 0.0f;
  run(crowd, {agent}, 20.0f, [&] { max_x = std::max(max_x, crowd.position(agent).x); });
  EXPECT_TRUE(crowd.arrived(agent));
  EXPECT_GT(max_x, 6.0f) << "it went through the wall, not round it";
}

TEST_F(OpenFloor, RemovedAgentIdGoesStale) {
  Crowd& crowd = *crowd_;
  const AgentId first = crowd.add_agent({0.0f, 0.0f, 0.0f});
  crowd.remove_agent(first);
  const AgentId second = crowd.add_agent({3.0f, 0.0f, 3.0f});
  EXPECT_EQ(first.index, second.index) << "the slot is reused";
  EXPECT_NE(first, second);
  EXPECT_FALSE(crowd.contains(first));
  EXPECT_TRUE(crowd.contains(second));
  EXPECT_EQ(crowd.agent_count(), 1);

  // Calls on the stale id touch nothing, least of all the agent now in its slot.
  EXPECT_FALSE(crowd.set_destination(first, {-5.0f, 0.0f, -5.0f}));
  EXPECT_FALSE(crowd.teleport(first, {-5.0f, 0.0f, -5.0f}));
  crowd.remove_agent(first);
  EXPECT_TRUE(crowd.contains(second));
  EXPECT_FALSE(crowd.has_destination(second));
  EXPECT_LT(flat_distance(crowd.position(second), Vec3{3.0f, 0.0f, 3.0f}), 1e-3f);
}

TEST(Navigation, CrowdRefusesAgentsBeyondItsCapacity) {
  BakeResult baked = bake_level({});
  ASSERT_TRUE(baked) << baked.error;
  CrowdSettings settings;
  settings.max_agents = 4;
  Crowd crowd(*baked.mesh, settings);
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(crowd.add_agent({float(i), 0.0f, 0.0f}).is_null());
  EXPECT_TRUE(crowd.add_agent({5.0f, 0.0f, 0.0f}).is_null());
}

// ---------------------------------------------------------------------------------------------
// Bake errors

struct BadBake {
  const char* name;
  std::vector<Vec3> vertices;
  std::vector<int> indices;
  const char* message;  // a word the error must contain
};
void PrintTo(const BadBake& c, std::ostream* os) { *os << c.name; }

// `count` upward squares `side` units wide, `rise` units above one another.
BadBake stacked(const char* name, int count, float side, float rise, const char* message) {
  BadBake c{name, {}, {}, message};
  for (int i = 0; i < count; ++i) {
    const float y = static_cast<float>(i) * rise;
    const int base = static_cast<int>(c.vertices.size());
    c.vertices.insert(c.vertices.end(), {{0, y, 0}, {0, y, side}, {side, y, side}, {side, y, 0}});
    c.indices.insert(c.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  }
  return c;
}

class BadBakeInput : public ::testing::TestWithParam<BadBake> {};

const std::vector<Vec3> kQuad = {{-5, 0, -5}, {-5, 0, 5}, {5, 0, 5}, {5, 0, -5}};
const float kNaN = std::numeric_limits<float>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Navigation, BadBakeInput,
    ::testing::Values(BadBake{"no_triangles", kQuad, {}, "no triangles"}, BadBake{"no_vertices", {}, {}, "no vertices"},
                      BadBake{"partial_triangle", kQuad, {0, 1, 2, 0}, "multiple of 3"},
                      BadBake{"index_out_of_range", kQuad, {0, 1, 4}, "outside"},
                      BadBake{"negative_index", kQuad, {0, -1, 2}, "outside"},
                      BadBake{"not_finite", {{0, 0, 0}, {0, 0, 5}, {5, 0, kNaN}}, {0, 1, 2}, "finite"},
                      // Wound clockwise seen from above: a ceiling, nothing to walk on.
                      BadBake{"only_downward_faces", kQuad, {0, 2, 1, 0, 3, 2}, "walkable"},
                      BadBake{"only_a_wall", {{0, 0, 0}, {0, 3, 0}, {5, 3, 0}}, {0, 1, 2}, "walkable"},
                      // At the default cell of 0.3: 50000 units is past the cells on a side, 400 x 400 past the
                      // cells in all, 100 x 100 and 2000 high past the voxels.
                      BadBake{"grid_too_long", {{0, 0, 0}, {0, 0, 1}, {50000, 0, 0}}, {0, 1, 2}, "4096 on a side"},
                      BadBake{"grid_too_large", {{0, 0, 0}, {0, 0, 400}, {400, 0, 0}}, {0, 1, 2}, "1048576 cells"},
                      BadBake{"grid_too_tall", {{0, 0, 0}, {0, 0, 100}, {100, 2000, 0}}, {0, 1, 2}, "16777216 voxels"},
                      // Inside the grid: 20 squares at one height over a million cells, 100 over a small yard.
                      stacked("covers_too_much", 20, 300, 0, "cover more than 16777216 cells"),
                      stacked("stacks_too_deep", 100, 20, 1, "stack up to")),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(BadBakeInput, GivesAnErrorNotAMesh) {
  const BadBake& c = GetParam();
  const BakeResult result = NavigationMesh::bake(c.vertices, c.indices);
  EXPECT_FALSE(result.ok());
  EXPECT_NE(result.error.find(c.message), std::string::npos) << result.error;
}

TEST(Navigation, UpwardQuadBakesWhereItsMirrorDoesNot) {
  // The same quad wound the other way is the control for only_downward_faces above.
  const BakeResult result = NavigationMesh::bake(kQuad, std::vector<int>{0, 1, 2, 0, 2, 3});
  ASSERT_TRUE(result) << result.error;
  EXPECT_TRUE(result.mesh->nearest_point({0.0f, 1.0f, 0.0f}));
}

}  // namespace
}  // namespace horde::nav
