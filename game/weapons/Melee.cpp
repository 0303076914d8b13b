#include "weapons/Melee.h"

namespace horde {

void Melee::on_update() {
  const Input& keys = input();
  const float now = fire_clock();
  if (keys.held(Key::Mouse0)) {
    if (!atesedebilirmi) return;
    if (now > iceridenatesetmesikligi) {
      Ateset();
      iceridenatesetmesikligi = now + disaridanatesetmesiklik;
    }
  } else if (keys.pressed(Key::Mouse1)) {
    // Neither the enable flag nor the interval holds it back; it delays the next left attack.
    Ateset2();
    iceridenatesetmesikligi = now + disaridanatesetmesiklik;
  }
}

void Melee::Ateset() { attack(build_.left_state.value); }

void Melee::Ateset2() { attack(build_.right_state.value); }

void Melee::attack(std::string_view state) {
  atessesi->play();
  animatorum->play(state);
  hit_scan();
}

}  // namespace horde
