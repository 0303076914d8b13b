#include "frontend/cik.h"

#include "platform/Runtime.h"

namespace horde {

HORDE_REGISTER(cik);

void cik::Cikis() { runtime().quit(); }

void cik::Restartla() {
  runtime().reload_scene();
  time().set_scale(1.0f);
}

void cik::AnaMenu() {
  time().set_scale(1.0f);
  runtime().load_scene(0);
}

}  // namespace horde
