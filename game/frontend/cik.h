#pragma once
// The exit screen's buttons: quit, play the running scene again, back to the main menu.

#include "platform/Registry.h"

namespace horde {

class cik : public Behaviour {
  HORDE_BEHAVIOUR(cik)
 public:
  void Cikis();
  void Restartla();
  void AnaMenu();

  static void describe(ClassBuilder<cik>& c) {
    c.operation("Cikis", &cik::Cikis);
    c.operation("Restartla", &cik::Restartla);
    c.operation("AnaMenu", &cik::AnaMenu);
  }
};

}  // namespace horde
