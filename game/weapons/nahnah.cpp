#include "weapons/nahnah.h"

namespace horde {

HORDE_REGISTER(nahnah);

}  // namespace horde
