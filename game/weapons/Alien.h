#pragma once
// The alien gun: automatic fire while the button is held, the rifle's damage value and its
// bullet visual; an empty magazine sounds empty and waits for key R.

#include "weapons/FirearmRows.h"

namespace horde {

class Alien : public Firearm {
  HORDE_BEHAVIOUR(Alien)
 public:
  Alien() : Firearm(FirearmRows::Alien) {}

  static void describe(ClassBuilder<Alien>& c) { Fields<Alien>(c).automatic_firearm().Mermi_Cikis().Mermi(); }
};

}  // namespace horde
