#include "weapons/bomba.h"

#include "enemies/dusman.h"
#include "platform/Physics.h"

namespace horde {

HORDE_REGISTER(bomba);

void bomba::on_collision_begin(SceneObject&) {
  patlamaefekt->play();
  patlamasesi->play();
  patlama();
}

void bomba::patlama() {
  const Vec3 centre = object().position();
  // No filter: the grenade's own collider and the player's are in the list like any other.
  for (Collider* collider : physics().sphere_overlap(centre, menzil)) {
    SceneObject& hit = collider->object();
    // Only a body on the collider's own object is pushed, not one on a parent.
    RigidBody* body = hit.find<RigidBody>();
    if (hit.has_tag("Dusman")) hit.get<dusman>()->oldun();
    if (body) body->add_explosion_impulse(guc, centre, menzil, yukariguc);
  }
}

}  // namespace horde
