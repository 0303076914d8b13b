#include "weapons/keles.h"

namespace horde {

HORDE_REGISTER(keles);

}  // namespace horde
