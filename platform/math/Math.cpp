#include "platform/Math.h"

#include <cmath>

namespace horde {

Quat look_rotation(Vec3 direction, Vec3 up) {
  const float length = glm::length(direction);
  if (length < 1e-6f) return identity_rotation();
  const Vec3 f = direction / length;
  Vec3 r = glm::cross(up, f);
  if (glm::length(r) < 1e-6f) {
    // Looking straight up or down: any right axis perpendicular to f will do; keep it stable.
    r = glm::cross(Vec3(0.0f, 0.0f, 1.0f), f);
    if (glm::length(r) < 1e-6f) r = Vec3(1.0f, 0.0f, 0.0f);
  }
  r = glm::normalize(r);
  const Vec3 u = glm::cross(f, r);
  glm::mat3 basis(r, u, f);  // columns: x right, y up, z forward
  return glm::normalize(glm::quat_cast(basis));
}

Quat euler_degrees(Vec3 degrees) {
  const Vec3 rad = glm::radians(degrees);
  const Quat yaw = glm::angleAxis(rad.y, Vec3(0, 1, 0));
  const Quat pitch = glm::angleAxis(rad.x, Vec3(1, 0, 0));
  const Quat roll = glm::angleAxis(rad.z, Vec3(0, 0, 1));
  return glm::normalize(yaw * pitch * roll);
}

}  // namespace horde
