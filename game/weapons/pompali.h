#pragma once
// The shotgun: automatic fire on its own damage value, one ray a shot with a heavy push on
// props, and no bullet visual.

#include "weapons/FirearmRows.h"

namespace horde {

class pompali : public Firearm {
  HORDE_BEHAVIOUR(pompali)
 public:
  pompali() : Firearm(FirearmRows::pompali) {}

  static void describe(ClassBuilder<pompali>& c) {
    Fields<pompali>(c)
        .animatorum()
        .heading("AYARLAR")
        .atesedebilirmi()
        .iceridenatesetmesikligi()
        .disaridanatesetmesiklik()
        .menzil()
        .heading("SESLER")
        .atessesi()
        .SarjorDegistirme()
        .mermibitti()
        .mermiekle()
        .heading("EFEKTLER")
        .AtesEffect()
        .Mermizi()
        .KanEffect()
        .heading("DIGERLERI")
        .benimcam()
        .ekle()
        .obje()
        .heading("SILAH AYARLARI")
        .ToplamMermi()
        .SarjorKapasite()
        .KalanMermi()
        .ToplamMermi_Text()
        .KalanMermi_Text()
        .darbegucu();
  }
};

}  // namespace horde
