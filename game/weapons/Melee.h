#pragma once
// What the two melee weapons share over the hit-scan strike: a repeating attack while the left
// button is held, paced by the interval, and an attack on every right press that restarts the
// interval. No magazine, no muzzle flash, no bullet; the two counts are shown once.

#include <string_view>

#include "weapons/HitScan.h"

namespace horde {

class Melee : public HitScan {
 public:
  /// Where the two melee weapons differ. Every column is required.
  struct Build {
    Required<LevelController::Guc> damage;
    Required<std::string_view> left_state;   // the held left button's attack, Ateset
    Required<std::string_view> right_state;  // the right press's attack, Ateset2
  };

 protected:
  static constexpr float kPush = 50.0f;
  explicit Melee(const Build& build)
      : HitScan({.damage = build.damage, .push = kPush, .hits_boss = true}), build_(build) {}

  /// The held left button first; the right button only in a frame without it.
  void on_update() override;

  void Ateset();
  void Ateset2();

  template <class C>
  static void describe_melee(ClassBuilder<C>& c) {
    Fields<C>(c).ayarlar().melee_sesler().melee_efektler().digerleri().controller_link().silah_ayarlari();
  }

 private:
  void attack(std::string_view state);

  Build build_;
};

}  // namespace horde
