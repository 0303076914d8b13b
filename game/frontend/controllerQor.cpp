#include "frontend/controllerQor.h"

namespace horde {

HORDE_REGISTER(controllerQor);

void controllerQor::move(Vec3 local) {
  SceneObject& p = *player.get();
  // Walked, not translated: the player's capsule stops at walls and keeps to the ground.
  walk(p, p.rotation() * local);
}

void controllerQor::turn(Vec3 local_axis, float degrees) {
  SceneObject& p = *player.get();
  // Post-multiplied: the axis is the player's own, as tilted by the turns before.
  p.set_rotation(glm::normalize(p.rotation() * glm::angleAxis(glm::radians(degrees), local_axis)));
}

void controllerQor::on_update() {
  const float dt = time().delta();
  if (isForward) move(Vec3(0, 0, 1) * moveSpeed * dt);
  if (isBack) move(-(Vec3(0, 0, 1) * moveSpeed * dt));
  if (isRight) move(Vec3(1, 0, 0) * moveSpeed * dt);
  if (isLeft) move(Vec3(-1, 0, 0) * moveSpeed * dt);
  if (isLookUp) turn(Vec3(1, 0, 0), -(turnSpeed * dt));
  if (isLookDown) turn(Vec3(1, 0, 0), turnSpeed * dt);
  if (isLookRight) turn(Vec3(0, 1, 0), (turnSpeed * 5.0f) * dt);
  if (isLookLeft) turn(Vec3(0, 1, 0), (turnSpeed * -5.0f) * dt);
}

}  // namespace horde
