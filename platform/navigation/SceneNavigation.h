#pragma once
// The runtime's side of a scene's navigation: the bake at load and the crowd's advance each
// frame, behind the Navigation contract.

#include <string>
#include <vector>

#include "platform/Navigation.h"

namespace horde {

class Scene;

class SceneNavigation final : public Navigation {
 public:
  SceneNavigation(Scene& scene, const NavigationSettings& settings);
  ~SceneNavigation();

  /// The navigation of a scene a component holds. Every scene's navigation is one.
  static SceneNavigation& of(Navigation& navigation) { return static_cast<SceneNavigation&>(navigation); }

  /// Bakes the mesh from the scene's static colliders. Called once the scene is built.
  void bake();
  /// Why the bake would refuse the level as it stands (its grid past the budget), or empty.
  std::string bake_problem() const;
  /// The crowd's largest agent radius; an agent component declares it as its bound.
  static constexpr float kMaxAgentRadius = 2.0f;
  /// Path requests the crowd handed to DetourCrowd so far; for benchmarks.
  long long path_requests() const;
  /// Advances the crowd and moves the agents' objects. The player's capsule is a solid of the
  /// crowd: agents stop at its edge and never walk into it.
  void update(float game_dt);

  /// The corners of the shortest walk on the mesh from `from` to `to` (NavigationMesh::find_path);
  /// empty without a mesh or off it. For the runtime's own walkers (the autopilot), not agents.
  std::vector<Vec3> find_path(Vec3 from, Vec3 to, bool& complete) const;

  using Navigation::Impl;
  /// A player faster than this, units per second, was placed rather than walked.
  static constexpr float kMaxSolidSpeed = 20.0f;
  Impl& impl() { return *impl_; }

 private:
  void track_player(float game_dt);
};

}  // namespace horde
