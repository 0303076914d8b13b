#pragma once
// The shotgun: automatic fire on its own damage value, one ray a shot with a heavy push on
// props, and no bullet visual.

#include "weapons/FirearmRows.h"

namespace horde {

class pompali : public Firearm {
  HORDE_BEHAVIOUR(pompali)
 public:
  pompali() : Firearm(FirearmRows::pompali) {}

  static void describe(ClassBuilder<pompali>& c) { Fields<pompali>(c).automatic_firearm(); }
};

}  // namespace horde
