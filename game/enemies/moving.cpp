/*
 * Caches its own object's animation component once, when it is created.
 */
#include "enemies/moving.h"

namespace horde {

HORDE_REGISTER(moving);

void moving::on_create() { animatorum = object().get<AnimationComponent>(); }

}  // namespace horde
