#include "weapons/knife.h"

namespace horde {

HORDE_REGISTER(knife);

}  // namespace horde
