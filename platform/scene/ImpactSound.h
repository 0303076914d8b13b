#pragma once
// A knock heard when the object's body meets something: a grenade's bounce, a crate falling.
// When a collision of its object begins, it plays the object's `source`-th sound source at a
// level that grows with the body's speed as it came in, unless the body moves slower than `min_speed`. It
// watches and never acts on the game.

#include "platform/Component.h"

namespace horde {

class ImpactSound : public Component {
  HORDE_COMPONENT(ImpactSound)
 public:
  int source = 0;          // which SoundSource of this object
  float min_speed = 1.0f;  // metres per second; slower meetings are silent
  float full_speed = 8.0f; // metres per second; from here on the knock is at full level

  /// The level a meeting at `speed` plays at (0: silent).
  float level_at(float speed) const;

  /// A collision of the object began (told by the scene).
  void collided();

 private:
  void on_attach() override;
  void on_detach() override;
  void late_update(float game_dt, float real_dt) override;

  // The body's speed as the last frame ended: by the time a meeting is told, a body without
  // bounce has already stopped.
  float speed_before_ = 0.0f;
  int impacts_ = 0;
  float last_level_ = 0.0f;
};

}  // namespace horde
