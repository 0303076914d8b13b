#pragma once
// Vectors and rotations are glm's. Axes: x right, y up, z forward. A positive angle about x
// tilts the forward direction down; a positive angle about y turns it to the right.

#include <algorithm>
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace horde {

using Vec3 = glm::vec3;
using Quat = glm::quat;

/// a + b for 32-bit counts (scores, ammunition), held at the type's limits instead of wrapping:
/// a scene may set a count near the limit, and signed overflow is undefined behaviour.
inline constexpr std::int32_t saturating_add(std::int64_t a, std::int64_t b) {
  const std::int64_t sum = a + b;  // two 32-bit values (or a few) never overflow 64 bits
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, INT32_MIN, INT32_MAX));
}

inline constexpr Vec3 kWorldUp{0.0f, 1.0f, 0.0f};
inline constexpr Vec3 kForwardAxis{0.0f, 0.0f, 1.0f};
inline constexpr Vec3 kRightAxis{1.0f, 0.0f, 0.0f};

inline Quat identity_rotation() { return Quat{1.0f, 0.0f, 0.0f, 0.0f}; }

/// The rotation whose forward (+z) axis points along `direction`, with `up` as its up
/// direction. A zero direction gives the identity; a direction parallel to `up` keeps a
/// stable roll.
Quat look_rotation(Vec3 direction, Vec3 up = kWorldUp);

/// Rotation from Euler angles in degrees, applied yaw (y), then pitch (x), then roll (z).
Quat euler_degrees(Vec3 degrees);

/// The forward (+z) direction of a rotation.
inline Vec3 forward_of(Quat rotation) { return rotation * kForwardAxis; }

}  // namespace horde
