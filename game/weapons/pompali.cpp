#include "weapons/pompali.h"

namespace horde {

HORDE_REGISTER(pompali);

}  // namespace horde
