/*
 * Both scene changes set the time scale back to 1, undoing a pause.
 */
#include "frontend/cik.h"

namespace horde {

HORDE_REGISTER(cik);

void cik::Cikis() { quit(); }

void cik::Restartla() {
  reload_scene();
  time().set_scale(1.0f);
}

void cik::AnaMenu() {
  time().set_scale(1.0f);
  load_scene(0);
}

}  // namespace horde
