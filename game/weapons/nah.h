#pragma once
// The firearm nah: automatic fire on the rifle's damage value, with no boss ray and no
// bullet visual, so a shot at the boss leaves only an impact mark.

#include "weapons/FirearmRows.h"

namespace horde {

class nah : public Firearm {
  HORDE_BEHAVIOUR(nah)
 public:
  nah() : Firearm(FirearmRows::nah) {}

  static void describe(ClassBuilder<nah>& c) { Fields<nah>(c).automatic_firearm(); }
};

}  // namespace horde
