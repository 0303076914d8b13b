#pragma once
// What every firearm shares: the designer fields, the creation step, the per-frame input step,
// the hit-scan shot, the magazine with its timed reload and the ammunition pickup. A firearm
// class is this base with its Build (the few points where firearms differ) and its registry
// listing, which picks the shared field groups in the class's own order.

#include <cstdint>
#include <optional>
#include <string_view>

#include "level/kontrol.h"
#include "platform/Animation.h"
#include "platform/Audio.h"
#include "platform/Camera.h"
#include "platform/Effects.h"
#include "platform/Registry.h"
#include "platform/Ui.h"

namespace horde {

class Firearm : public Behaviour {
 public:
  // AYARLAR
  bool atesedebilirmi = false;
  float disaridanatesetmesiklik = 0.0f;
  float menzil = 0.0f;
  // SESLER
  Ref<SoundSource> atessesi;
  Ref<SoundSource> SarjorDegistirme;
  Ref<SoundSource> mermibitti;
  Ref<SoundSource> mermiekle;
  // EFEKTLER
  Ref<ParticleEffect> AtesEffect;
  Ref<ParticleEffect> Mermizi;   // spawn template
  Ref<ParticleEffect> KanEffect; // spawn template
  // DIGERLERI
  Ref<Camera> benimcam;
  Ref<kontrol> ekle;  // overwritten by the creation step
  Ref<SceneObject> obje;
  // SILAH AYARLARI
  std::int32_t ToplamMermi = 0;
  std::int32_t SarjorKapasite = 0;
  std::int32_t KalanMermi = 0;  // overwritten by the creation step
  Ref<HudLabel> ToplamMermi_Text;
  Ref<HudLabel> KalanMermi_Text;
  Ref<SceneObject> Mermi_Cikis;
  Ref<SceneObject> Mermi;  // spawn template of the bullet visual

 protected:
  /// Where one firearm differs from another; the defaults are the assault rifle's.
  struct Build {
    float kontrol::*damage = &kontrol::KelesGuc;  // the controller value copied at creation
    bool automatic = false;          // fires while the button is held, not once per press
    bool reload_when_empty = true;   // an empty magazine under the fire button starts a reload
    std::string_view shot_state = "ak-47_animasyon";
    float push = 200.0f;             // a prop hit takes -push x normal as a force
    bool hits_boss = true;           // the second ray for the boss
    bool spawns_bullet = true;       // the bullet visual at the muzzle
  };
  explicit Firearm(const Build& build) : build_(build) {}

  // Registry listings of the shared field groups, in the order every firearm declares them.
  /// `animatorum` to `obje`, under "AYARLAR", "SESLER", "EFEKTLER" and "DIGERLERI".
  template <class C>
  static void describe_front(ClassBuilder<C>& c);
  /// `ToplamMermi` to `darbegucu`, opening "SILAH AYARLARI".
  template <class C>
  static void describe_magazine(ClassBuilder<C>& c);
  /// `Mermi_Cikis` and `Mermi`.
  template <class C>
  static void describe_bullet(ClassBuilder<C>& c);

  /// One shot: sound, muzzle flash, shot state, one cartridge, the hit, the bullet visual.
  void Ateset();
  /// The ray of the shot and what it does to a zombie, a prop, the boss or anything else.
  void hit_scan();
  /// A new reload for the caller to start.
  Routine ReloadYap();
  /// Refill by mode ("MermiVar", "MermiYok", "NormalYaz") and label refresh; no mode, or a
  /// mode of another name, changes nothing.
  void SarjordoldurmaTeknikFonksiyon(std::optional<std::string_view> tur);
  void MermiKaydet(std::int32_t mermisayisi);
  /// The ammunition pickup under key E.
  void mermial();
  /// For scene content that wants the magazine-change sound; no step calls it.
  void sarjordegistir();

  // Creation and per-frame steps; a firearm with more to do extends them.
  void on_create() override;
  void on_update() override;

  Ref<AnimationComponent> animatorum;
  float iceridenatesetmesikligi = 0.0f;
  float darbegucu = 0.0f;

 private:

  // Base members listed on a derived class's registry entry.
  template <class C, class T>
  static T C::*as(T Firearm::*member) {
    return member;
  }

  Build build_;
};

template <class C>
void Firearm::describe_front(ClassBuilder<C>& c) {
  c.state("animatorum", as<C>(&Firearm::animatorum));
  c.heading("AYARLAR")
      .field("atesedebilirmi", as<C>(&Firearm::atesedebilirmi))
      .state("iceridenatesetmesikligi", as<C>(&Firearm::iceridenatesetmesikligi))
      .field("disaridanatesetmesiklik", as<C>(&Firearm::disaridanatesetmesiklik))
      .field("menzil", as<C>(&Firearm::menzil));
  c.heading("SESLER")
      .field("atessesi", as<C>(&Firearm::atessesi))
      .field("SarjorDegistirme", as<C>(&Firearm::SarjorDegistirme))
      .field("mermibitti", as<C>(&Firearm::mermibitti))
      .field("mermiekle", as<C>(&Firearm::mermiekle));
  c.heading("EFEKTLER")
      .field("AtesEffect", as<C>(&Firearm::AtesEffect))
      .field("Mermizi", as<C>(&Firearm::Mermizi))
      .field("KanEffect", as<C>(&Firearm::KanEffect));
  c.heading("DIGERLERI")
      .field("benimcam", as<C>(&Firearm::benimcam))
      .field("ekle", as<C>(&Firearm::ekle))
      .field("obje", as<C>(&Firearm::obje));
}

template <class C>
void Firearm::describe_magazine(ClassBuilder<C>& c) {
  c.heading("SILAH AYARLARI")
      .field("ToplamMermi", as<C>(&Firearm::ToplamMermi))
      .field("SarjorKapasite", as<C>(&Firearm::SarjorKapasite))
      .field("KalanMermi", as<C>(&Firearm::KalanMermi))
      .field("ToplamMermi_Text", as<C>(&Firearm::ToplamMermi_Text))
      .field("KalanMermi_Text", as<C>(&Firearm::KalanMermi_Text))
      .state("darbegucu", as<C>(&Firearm::darbegucu));
}

template <class C>
void Firearm::describe_bullet(ClassBuilder<C>& c) {
  c.field("Mermi_Cikis", as<C>(&Firearm::Mermi_Cikis)).field("Mermi", as<C>(&Firearm::Mermi));
}

}  // namespace horde
