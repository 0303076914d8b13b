/*
 * Creation caches the animation component that oldun, reached through DarbeVur, later plays.
 */
#include "enemies/boss.h"

namespace horde {

HORDE_REGISTER(boss);

void boss::on_create() {
  forward->play();
  ol = object().get<AnimationComponent>();
}

void boss::DarbeVur(float darbegucu) {
  can -= darbegucu;
  // With can at 10, a hit of 10 leaves 0, which already kills.
  if (can <= 0.0f) oldun();
}

void boss::oldun() {
  forward->stop();
  ol->play("Ol");
  win->play();
}

}  // namespace horde
