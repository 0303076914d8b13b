#include "weapons/Lazer.h"

namespace horde {

HORDE_REGISTER(Lazer);

}  // namespace horde
