#pragma once
// The assault rifle: one shot per press of the fire button, a reload of its own when the
// magazine runs dry, and the flying bullet visual.

#include "weapons/FirearmRows.h"

namespace horde {

class keles : public Firearm {
  HORDE_BEHAVIOUR(keles)
 public:
  keles() : Firearm(FirearmRows::keles) {}

  bool atesEt = false;  // shown to designers; AtesEt and AtesKes are all that change it
  // Eight on-screen buttons the scene hands over; no step reads them.
  Ref<Button> btn1, btn2, btn3, btn4, btn5, btn6, btn7, btn8;

  /// Fire flag for an on-screen control; firing itself follows the mouse button alone.
  void AtesEt() { atesEt = true; }
  void AtesKes() { atesEt = false; }

  static void describe(ClassBuilder<keles>& c) {
    Fields<keles>(c)
        .ayarlar()
        .sesler()
        .efektler()
        .digerleri()
        .controller_link()
        .field("atesEt", &keles::atesEt)
        .silah_ayarlari()
        .Mermi_Cikis()
        .Mermi()
        .field("btn1", &keles::btn1)
        .field("btn2", &keles::btn2)
        .field("btn3", &keles::btn3)
        .field("btn4", &keles::btn4)
        .field("btn5", &keles::btn5)
        .field("btn6", &keles::btn6)
        .field("btn7", &keles::btn7)
        .field("btn8", &keles::btn8);
    c.operation("AtesEt", &keles::AtesEt).operation("AtesKes", &keles::AtesKes);
  }
};

}  // namespace horde
