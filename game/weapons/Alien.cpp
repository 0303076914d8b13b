#include "weapons/Alien.h"

namespace horde {

HORDE_REGISTER(Alien);

}  // namespace horde
