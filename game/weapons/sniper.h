#pragma once
// The sniper rifle: automatic fire paced by its interval alone, a two-stage scope on the right
// button that a held left button cancels, a bolt cycle after every shot, a push of 2000 on
// props and no bullet visual.

#include "weapons/Firearm.h"

namespace horde {

class sniper : public Firearm {
  HORDE_BEHAVIOUR(sniper)
 public:
  // The shot's third step is the bolt cycle (play_shot_state below).
  static constexpr Build kRow{.damage = LevelController::Guc::SniperGuc,
                              .trigger = Trigger::Hold,
                              .empty = Empty::SoundOnly,
                              .shot_state = kOwnShotStep,
                              .push = 2000.0f,
                              .hits_boss = true,
                              .bullet = false};
  sniper() : Firearm(kRow) {}

  Ref<SceneObject> Cross;         // crosshair, shown while not zoomed
  Ref<SceneObject> Scope;         // scope overlay, shown while zoomed
  Ref<SoundSource> MermiCikarma;  // bolt sound at the end of the bolt cycle
  Ref<SoundSource> Durbunses;     // the two zoom stages

  static void describe(ClassBuilder<sniper>& c) {
    Fields<sniper>(c)
        .ayarlar()
        .field("Cross", &sniper::Cross)
        .field("Scope", &sniper::Scope)
        .sesler()
        .field("MermiCikarma", &sniper::MermiCikarma)
        .field("Durbunses", &sniper::Durbunses)
        .efektler()
        .digerleri()
        .state("CamField", &sniper::CamField)
        .state("YaklasmaPov", &sniper::YaklasmaPov)
        .state("sayi", &sniper::sayi)
        .controller_link()
        .silah_ayarlari();
  }

 private:
  /// Creation step of a firearm, then the unzoomed field of view.
  void on_create() override;
  /// The scope reset under a held left button, the fire button, the scope step on a right
  /// press, then keys R and E.
  void on_update() override;
  /// Starts the bolt cycle in place of a shot state.
  void play_shot_state() override;

  void scope_reset();
  /// One right press: zoom to the first stage, to the second, back out, then a press that
  /// only returns the counter to 0.
  void scope_step();
  void scopac();
  void scopac2();
  /// The bolt cycle: a shot state, the bolt state, the bolt sound 1.3 s after the shot.
  Routine MermiCikar();

  float CamField = 0.0f;
  float YaklasmaPov = 20.0f;
  std::int32_t sayi = 0;
};

}  // namespace horde
