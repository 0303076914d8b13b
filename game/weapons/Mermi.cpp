/*
 * Launches the object along its own forward axis once, at creation.
 */
#include "weapons/Mermi.h"

namespace horde {

HORDE_REGISTER(Mermi);

void Mermi::on_create() {
  rb = object().get<RigidBody>();
  rb->set_velocity(object().forward() * kSpeed);
}

}  // namespace horde
