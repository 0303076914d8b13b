#pragma once
// The laser gun: automatic fire on its own damage value, with the bullet visual; an empty
// magazine sounds empty and waits for key R.

#include "weapons/FirearmRows.h"

namespace horde {

class Lazer : public Firearm {
  HORDE_BEHAVIOUR(Lazer)
 public:
  Lazer() : Firearm(FirearmRows::Lazer) {}

  static void describe(ClassBuilder<Lazer>& c) { Fields<Lazer>(c).automatic_firearm().Mermi_Cikis().Mermi(); }
};

}  // namespace horde
