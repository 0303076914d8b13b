#include "frontend/oyun.h"

namespace horde {

HORDE_REGISTER(oyun);

void oyun::on_create() { MenuMusic->play(); }

// The time scale is left as it is: the scene operations that can leave it at 0 reset it.
void oyun::OyunaBasla() { load_scene(1); }

void oyun::OyunaCik() { quit(); }

}  // namespace horde
