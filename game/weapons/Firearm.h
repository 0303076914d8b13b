#pragma once
// What every firearm shares over the hit-scan strike: the magazine filled at creation, the
// per-frame step in its three parts (fire button, key R, key E), the shot, the timed reload and
// the ammunition pickup. A firearm class is this base with its Build (the row of its
// differences) and its registry listing.

#include <cstdint>
#include <optional>
#include <string_view>

#include "weapons/HitScan.h"

namespace horde {

class Firearm : public HitScan {
 public:
  /// When the fire button fires.
  enum class Trigger { Press, Hold };
  /// What the fire button does on an empty magazine after the fire test.
  enum class Empty { SoundAndReload, SoundOnly };

  /// Where one firearm differs from another. Every column is required.
  struct Build {
    Required<LevelController::Guc> damage;
    Required<Trigger> trigger;
    Required<Empty> empty;
    Required<std::string_view> shot_state;  // played by the shot's third step
    Required<float> push;
    Required<bool> hits_boss;
    Required<bool> bullet;  // the bullet visual at the muzzle
  };
  /// The shot-state column of a class that replaces that step with its own.
  static constexpr std::string_view kOwnShotStep{};

  // SESLER
  Ref<SoundSource> SarjorDegistirme;
  Ref<SoundSource> mermibitti;
  Ref<SoundSource> mermiekle;
  // EFEKTLER
  Ref<ParticleEffect> AtesEffect;
  // Listed only by the classes with a bullet visual.
  Ref<SceneObject> Mermi_Cikis;
  Ref<SceneObject> Mermi;  // spawn template of the bullet visual

  /// Plays the magazine-change sound. No step calls it: scene content does, by name (the
  /// reload state's event).
  void sarjordegistir();

 protected:
  explicit Firearm(const Build& build)
      : HitScan({.damage = build.damage, .push = build.push, .hits_boss = build.hits_boss}), build_(build) {}

  /// Creation step: the controller and damage, a full magazine, the labels, the animator.
  void on_create() override;
  /// Per-frame step: the fire button, then key R, then key E.
  void on_update() override;

  // The parts of the per-frame step, for classes that add one between them.
  /// The fire test (press or hold, by the build), then the empty-magazine test.
  void fire_button();
  /// Key R held: a new reload in every frame.
  void reload_key();
  /// Key E held: the ammunition pickup in every frame.
  void pickup_key();

  /// One shot: sound, muzzle flash, shot state, one cartridge, the hit, the bullet visual.
  void Ateset();
  /// The shot's third step; a class with a routine of its own there replaces it.
  virtual void play_shot_state();

  /// A new reload for the caller to start.
  Routine ReloadYap();
  /// Refill by mode ("MermiVar", "MermiYok", "NormalYaz") and label refresh; no mode, or a
  /// mode of another name, changes nothing.
  void SarjordoldurmaTeknikFonksiyon(std::optional<std::string_view> tur);
  void MermiKaydet(std::int32_t mermisayisi);
  /// The ammunition pickup under key E.
  void mermial();

 private:
  Build build_;
};

}  // namespace horde
