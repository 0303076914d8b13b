#pragma once
// Navigation on Recast/Detour: a navigation mesh baked at scene load from the level's static
// colliders, and agents in a crowd. An agent with a destination walks there along the mesh
// and moves its object each frame; an agent with no destination stands still.

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/Component.h"
#include "platform/Math.h"

namespace horde {

class Scene;

class NavigationAgent : public Component {
  HORDE_COMPONENT(NavigationAgent)
 public:
  float speed = 3.5f;  // units per second
  float radius = 0.5f;
  float height = 2.0f;
  float acceleration = 8.0f;  // units per second squared

  /// Walk to `point` (the nearest point on the mesh). Cheap to call every frame: a moving
  /// point is followed, with a new path once it moved a fraction of the way. Agents never walk
  /// into the player's capsule; a point inside it is reached at its edge.
  void set_destination(Vec3 point);
  void clear_destination();
  std::optional<Vec3> destination() const { return destination_; }
  Vec3 velocity() const;

 private:
  // Runtime hooks.
  void on_attach() override;
  void on_active_changed(bool active) override;
  void on_detach() override;
  friend class Navigation;
  friend class SceneNavigation;
  std::optional<Vec3> destination_;
  std::int32_t agent_index_ = -1;  // in the crowd, while active and the scene has a mesh
  std::uint32_t agent_generation_ = 0;
  std::uint64_t written_version_ = 0;
};

struct NavigationSettings {
  float cell_size = 0.3f;
  float cell_height = 0.2f;
  float agent_height = 2.0f;
  float agent_radius = 0.5f;
  float agent_max_climb = 0.4f;
  float agent_max_slope = 45.0f;
  int max_agents = 1024;
  /// Crowd obstacle avoidance, 0 (cheapest) to 3. The largest cost lever of a wave frame: at 500
  /// agents quality 3 costs about a third more at the 99th percentile than 1, while 0 saves only
  /// a few per cent over 1 and gets fewer walkers round their target (bench_world --qualities).
  int avoidance_quality = 1;
  bool bake = false;  // a scene without walkers needs no mesh
};

class Navigation {
 public:
  bool has_mesh() const;
  int polygon_count() const;

 protected:
  struct Impl;
  explicit Navigation(std::unique_ptr<Impl> impl);
  ~Navigation();
  Navigation(const Navigation&) = delete;
  Navigation& operator=(const Navigation&) = delete;

  std::unique_ptr<Impl> impl_;
};

}  // namespace horde
