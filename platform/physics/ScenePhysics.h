#pragma once
// The runtime's side of a scene's physics: the fixed-step advance and the Bullet world behind
// the Physics contract.

#include <optional>

#include "physics/PhysicsWorld.h"
#include "platform/Physics.h"

namespace horde {

class Scene;

class ScenePhysics final : public Physics {
 public:
  ScenePhysics(Scene& scene, const PhysicsSettings& settings);
  ~ScenePhysics();

  /// The physics of a scene a component holds. Every scene's physics is one.
  static ScenePhysics& of(Physics& physics) { return static_cast<ScenePhysics&>(physics); }

  /// Runs the physics steps that `game_dt` makes due, delivering contacts after each.
  void advance(double game_dt);
  int steps_run() const { return steps_run_; }

  /// The size of a capsule collider in the world (its object's scale applied): radius, height.
  static std::pair<float, float> capsule_size(const Collider& capsule);
  /// Where `capsule` (a capsule collider of a running object), moved upright with its centre
  /// from `from` to `to`, first meets another solid body; see PhysicsWorld::sweep_capsule. Its
  /// own body and the layers it does not collide with are passed through.
  std::optional<physics::SweepHit> sweep(const Collider& capsule, Vec3 from, Vec3 to);

  using Physics::Impl;
  Impl& impl() { return *impl_; }

 private:
  double accumulator_ = 0.0;
  int steps_run_ = 0;
};

}  // namespace horde
