#pragma once
// Where a sound is heard from: the listener (the player's camera) and the fall-off and side
// of a sound at a point.

#include "platform/Math.h"

namespace horde::audio {

struct Listener {
  bool present = false;  // no camera: every sound is heard centred at full gain
  Vec3 position{0.0f};
  Quat rotation = identity_rotation();
};

struct Placement {
  float gain = 1.0f;  // 0..1
  float pan = 0.0f;   // -1 left .. 1 right
};

inline constexpr float kFullGainDistance = 2.0f;  // metres
inline constexpr float kSilentDistance = 80.0f;
inline constexpr float kFadeLength = 20.0f;  // the last metres before silence fade to zero

Placement placement(const Listener& listener, Vec3 source);

}  // namespace horde::audio
