#include "weapons/nah.h"

namespace horde {

HORDE_REGISTER(nah);

}  // namespace horde
