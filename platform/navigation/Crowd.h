#pragma once
// Agents walking on a NavigationMesh (DetourCrowd): path finding, steering round walls and
// obstacle avoidance between agents. Agents are opaque ids; a removed agent's id goes stale
// and every call on it is a harmless no-op. Knows nothing about scene objects.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "navigation/NavigationMesh.h"
#include "platform/Math.h"

namespace horde::nav {

/// An agent of a Crowd. Compares equal only to the same agent; stale once it is removed.
struct AgentId {
  std::int32_t index = -1;
  std::uint32_t generation = 0;

  bool is_null() const { return index < 0; }
  friend bool operator==(AgentId, AgentId) = default;
};

/// How an agent moves. Lengths in world units, times in seconds.
struct AgentParams {
  float radius = 0.5f;  // at most CrowdSettings::max_agent_radius
  float height = 2.0f;
  float speed = 3.5f;              // top speed, units per second
  float acceleration = 8.0f;       // units per second squared
  float separation_weight = 2.0f;  // how hard it keeps its distance from neighbours
  // Within this horizontal distance of its destination the agent has arrived and stops;
  // pushed further than twice this (and at least one radius) away, it walks back.
  float stopping_distance = 0.1f;
};

/// One obstacle-avoidance level, as DetourCrowd's adaptive sampler takes it: more divisions,
/// rings and depth sample more candidate velocities (smoother, costlier).
struct AvoidanceLevel {
  float velocity_bias = 0.5f;  // 0..1: how far samples lean towards the desired velocity
  int adaptive_divisions = 7;
  int adaptive_rings = 2;
  int adaptive_depth = 3;
};

/// The four avoidance presets, from cheapest (0) to best (3).
inline constexpr std::array<AvoidanceLevel, 4> kAvoidanceLevels = {{
    {0.5f, 5, 2, 1},
    {0.5f, 5, 2, 2},
    {0.5f, 7, 2, 3},
    {0.5f, 7, 3, 3},
}};

struct CrowdSettings {
  int max_agents = 1024;
  float max_agent_radius = 1.0f;
  // Quality 1 is the knee: on a 500-agent wave it takes about 30% off the 99th-percentile crowd
  // update of quality 3, and quality 0 takes almost nothing more off it (bench_navigation,
  // bench_world --qualities). The scene's NavigationSettings pick the level.
  int avoidance_quality = 1;  // 0..3, an index into avoidance_levels
  std::array<AvoidanceLevel, 4> avoidance_levels = kAvoidanceLevels;
  // set_destination asks for a new path only when the point moved further than this, or than
  // retarget_fraction of the agent's distance to it, whichever is more: a far target that moves
  // a little changes the path a little, and the agent asks again as it closes in.
  // Measured on bench_world's wave of 1,000 walkers chasing a walking player: 0.15 asks for
  // about a thirteenth of the paths that 0.1 m alone did, and as many walkers reach the player
  // (771); 0.25 asks for 40 % fewer again but gets 2 % fewer there, 0.05 asks for twice as many.
  float retarget_distance = 0.1f;
  float retarget_fraction = 0.15f;
  // New paths for agents that already walk somewhere wait their turn, first come first served:
  // each update serves at most this many, and at least min_requests_per_update.
  float requests_per_agent = 1.0f / 16.0f;
  int min_requests_per_update = 8;
  // Box searched round a requested point for the nearest point on the mesh.
  Vec3 snap_half_extents{2.0f, 4.0f, 2.0f};
};

class Crowd {
 public:
  /// The mesh must outlive the crowd.
  explicit Crowd(const NavigationMesh& mesh, const CrowdSettings& settings = {});
  ~Crowd();
  Crowd(const Crowd&) = delete;
  Crowd& operator=(const Crowd&) = delete;

  /// Adds an agent at the point on the mesh nearest to `position`, standing still. Returns a
  /// null id when the crowd is full or no mesh lies near `position`.
  AgentId add_agent(Vec3 position, const AgentParams& params = {});
  /// Removes the agent; its id goes stale. Stale or null ids are ignored.
  void remove_agent(AgentId id);
  /// True while the id names an agent of this crowd.
  bool contains(AgentId id) const;
  int agent_count() const;

  /// Walks the agent to the nearest point on the mesh to `point`. Cheap to call every frame:
  /// an agent without a path asks for one at once; one that has a path asks again only when
  /// the point moved further than the retarget distance (see CrowdSettings), and that request
  /// waits its turn, a few each update, while the agent walks on to the old point. Returns false
  /// (and leaves the agent's goal as it was) when no mesh lies near `point`.
  bool set_destination(AgentId id, Vec3 point);
  /// The agent stops where it is and stands still.
  void clear_destination(AgentId id);
  bool has_destination(AgentId id) const;
  /// The point on the mesh the agent walks to, if any.
  std::optional<Vec3> destination(AgentId id) const;
  /// True once the agent stands within its stopping distance of its destination.
  bool arrived(AgentId id) const;

  /// Moves the agent at once to the point on the mesh nearest to `point`, at rest; it keeps
  /// its destination and re-plans from there. False when no mesh lies near `point`.
  bool teleport(AgentId id, Vec3 point);
  /// Changes speed, radius and the rest; takes effect on the next update.
  void set_params(AgentId id, const AgentParams& params);

  /// Advances every agent by `dt` seconds of game time. A dt of 0 does nothing.
  void update(float dt);

  /// World position of the agent's feet (on the walkable surface, or less than a cell height
  /// above it) and its velocity in units per second; zero for a stale id.
  Vec3 position(AgentId id) const;
  Vec3 velocity(AgentId id) const;

  /// A solid the agents never walk into, such as the player: an upright cylinder of `radius`
  /// standing on the mesh near `position`. The crowd steers round it as round a neighbour,
  /// after each update pushes any agent that reached into it back out along the mesh, and an
  /// agent whose destination lies within its reach (the two radii) arrives at its edge. A solid
  /// takes an agent's place in the crowd and is removed with remove_agent. Returns a null id when
  /// the crowd is full or no mesh lies near `position`.
  AgentId add_solid(Vec3 position, float radius);
  /// Moves the solid to the point on the mesh nearest to `position`, where it goes on at
  /// `velocity` (what the agents steering round it expect). False when no mesh lies near it,
  /// and the solid stays where it was.
  bool place_solid(AgentId id, Vec3 position, Vec3 velocity);

  /// Switches every agent to avoidance level `quality` (clamped to 0..3).
  void set_avoidance_quality(int quality);
  int avoidance_quality() const;

  /// Path requests handed to DetourCrowd so far (each a path search in its next update).
  long long path_requests() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace horde::nav
