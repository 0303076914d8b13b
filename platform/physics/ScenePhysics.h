#pragma once
// The runtime's side of a scene's physics: the fixed-step advance and the Bullet world behind
// the Physics contract.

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

  using Physics::Impl;
  Impl& impl() { return *impl_; }

 private:
  double accumulator_ = 0.0;
  int steps_run_ = 0;
};

}  // namespace horde
