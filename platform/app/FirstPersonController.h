#pragma once
// The player's walking and looking, part of every frame so that a replay run headless moves
// the player exactly as the window did. It drives the object tagged "Player" by its capsule
// collider, swept through the physics world (no dynamic body): W, A, S, D walk relative to the
// player's heading, Space jumps, gravity pulls, a step up to `step_height` is climbed, walls,
// props, other bodies and closed doors stop it and it slides along them; a deactivated door
// is out of the physics world and lets it pass. The look delta turns the player about the
// vertical and pitches its camera (the Camera in its subtree), clamped short of straight up and
// down. It tells the player's Footsteps (scene/Footsteps.h) when it leaves the ground, by a jump
// or off an edge, and when it lands, with the height fallen from the top of the flight.
//
// It stays out of the way until the first frame of a scene that brings a walking key, Space, a
// stick's walk or a look delta: until then the player stays where the scene or a script placed it, so runs
// that never walk are unchanged. It does nothing at time scale 0, and nothing while a screen
// with buttons is up (the pointer is free then).

#include <optional>

#include "platform/Math.h"

namespace horde {

class Input;
class RunningScene;
class SceneObject;
class Collider;

struct FirstPersonTuning {
  float walk_speed = 5.0f;      // metres per second
  float jump_speed = 5.0f;      // metres per second upwards at take-off
  float gravity = 9.81f;        // metres per second squared, downwards
  float step_height = 0.35f;    // metres climbed without a jump
  float walkable_slope = 0.7f;  // least normal.y of ground the player stands on (about 45 degrees)
  float pitch_limit = 85.0f;    // degrees up or down from level
  float skin = 0.01f;           // gap kept to every surface, so sweeps never start inside one
};

class FirstPersonController {
 public:
  explicit FirstPersonController(FirstPersonTuning tuning = {}) : tuning_(tuning) {}

  /// Forgets the last scene's player (call when a scene starts).
  void reset() { *this = FirstPersonController(tuning_); }

  /// One frame. `look` is in degrees: x turns right, y pitches up. `walk` is a stick's walk
  /// beside the keys (FrameInput::walk): x right, y ahead, its length the share of full speed.
  /// `dt` is the frame's game time; `time_scale` the clock's scale.
  void update(RunningScene& scene, const Input& input, glm::vec2 look, glm::vec2 walk, float dt, float time_scale);

  /// Walks `body` by the level part of `displacement` (metres, world axes) as keys walk the
  /// player: its upright capsule swept through the world, stopped by walls, props and closed
  /// doors and sliding along them, up steps and down to the ground. Walking the player engages
  /// the controller, so gravity pulls it from the next frame on. A body without a capsule
  /// collider is moved plainly. Returns how far it moved.
  Vec3 walk(RunningScene& scene, SceneObject& body, Vec3 displacement);

  bool grounded() const { return grounded_; }
  bool engaged() const { return engaged_; }
  const FirstPersonTuning& tuning() const { return tuning_; }

 private:
  void turn(SceneObject& player, glm::vec2 look);
  /// One move of the capsule: `across` level, `vertical` up (negative: falling), with the
  /// step climbed and the ground found; updates the player's grounding.
  void sweep_move(RunningScene& scene, SceneObject& player, Collider& capsule, Vec3 across, float vertical);

  /// Tells the player's Footsteps (if it has one) that it left the ground or landed.
  void tell_feet(SceneObject& player, bool was_grounded, bool jumped);

  FirstPersonTuning tuning_;
  bool engaged_ = false;
  bool grounded_ = false;
  float vertical_speed_ = 0.0f;
  float ground_height_ = 0.0f;  // where the last flat ground touched the player's foot
  std::optional<float> air_top_;  // the highest the player has been since it left the ground
};

}  // namespace horde
