#pragma once
// What every weapon that strikes along the camera's ray shares, firearms and melee weapons
// alike: the designer fields of the strike, the creation step, and the hit-scan itself (the ray,
// what it does by the tag it meets, the boss's ray). The magazine is the firearms' part
// (Firearm.h); a melee weapon only shows its two counts.
//
// Fields<C> lists the shared fields one at a time, so that every class names its whole list
// in its own declared order, its own fields in between.

#include <cstdint>
#include <string_view>
#include <type_traits>
#include <utility>

#include "level/LevelController.h"
#include "platform/Animation.h"
#include "platform/Audio.h"
#include "platform/Camera.h"
#include "platform/Effects.h"
#include "platform/Registry.h"
#include "platform/Ui.h"

namespace horde {

/// A column of a weapon's table of differences. It has no default, so a row that leaves the
/// column out does not compile.
template <class T>
struct Required {
  template <class U>
  requires(!std::is_same_v<std::remove_cvref_t<U>, Required>) constexpr Required(U&& v) : value(std::forward<U>(v)) {}
  T value;
};

class HitScan : public Behaviour {
 public:
  /// How a strike differs from weapon to weapon.
  struct Strike {
    Required<LevelController::Guc> damage;  // the controller value copied at creation
    Required<float> push;                   // a prop hit takes -push x normal as a force
    Required<bool> hits_boss;               // the second ray, for the boss
  };

  // AYARLAR
  bool atesedebilirmi = false;
  float disaridanatesetmesiklik = 0.0f;
  float menzil = 0.0f;
  // SESLER
  Ref<SoundSource> atessesi;
  // EFEKTLER
  Ref<ParticleEffect> Mermizi;    // spawn template
  Ref<ParticleEffect> KanEffect;  // spawn template
  // DIGERLERI
  Ref<Camera> benimcam;
  Ref<LevelController> ekle;  // overwritten by the creation step
  Ref<SceneObject> obje;
  // SILAH AYARLARI
  std::int32_t ToplamMermi = 0;
  std::int32_t SarjorKapasite = 0;
  std::int32_t KalanMermi = 0;
  Ref<HudLabel> ToplamMermi_Text;
  Ref<HudLabel> KalanMermi_Text;

 protected:
  explicit HitScan(const Strike& strike) : strike_(strike) {}

  /// Creation step: the controller and damage, both counts on their labels, the animator.
  void on_create() override;

  // The parts of the creation step, for classes that add one between them.
  /// `ekle` from `obje`, then the damage value copied from it.
  void take_controller();
  /// `ToplamMermi_Text` shows `ToplamMermi`, then `KalanMermi_Text` shows `KalanMermi`.
  void show_counts();
  /// `animatorum` from the weapon's own object.
  void take_animator();

  /// The ray from the camera and what it does by the tag of what it meets, then the boss's ray.
  void hit_scan();

  /// The game time as the fire interval keeps it (both sides 32-bit).
  float fire_clock() const { return static_cast<float>(time().now()); }

  template <class C>
  class Fields;

  Ref<AnimationComponent> animatorum;
  float iceridenatesetmesikligi = 0.0f;
  float darbegucu = 0.0f;

 private:
  Strike strike_;
};

/// Registry listing with one call per shared field, each under its registered name and use.
/// Headings and a class's own fields go through the same chain.
template <class C>
class HitScan::Fields {
 public:
  explicit Fields(ClassBuilder<C>& c) : c_(c) {}

  Fields& heading(std::string_view text) {
    c_.heading(text);
    return *this;
  }
  template <class T, class B>
  Fields& field(std::string_view name, T B::*member) {
    c_.field(name, static_cast<T C::*>(member));
    return *this;
  }
  template <class T, class B>
  Fields& state(std::string_view name, T B::*member) {
    c_.state(name, static_cast<T C::*>(member));
    return *this;
  }

  // Shared by every weapon.
  Fields& animatorum() { return state("animatorum", &C::animatorum); }
  Fields& atesedebilirmi() { return field("atesedebilirmi", &C::atesedebilirmi); }
  Fields& iceridenatesetmesikligi() { return state("iceridenatesetmesikligi", &C::iceridenatesetmesikligi); }
  Fields& disaridanatesetmesiklik() { return field("disaridanatesetmesiklik", &C::disaridanatesetmesiklik); }
  Fields& menzil() { return field("menzil", &C::menzil); }
  Fields& atessesi() { return field("atessesi", &C::atessesi); }
  Fields& Mermizi() { return field("Mermizi", &C::Mermizi); }
  Fields& KanEffect() { return field("KanEffect", &C::KanEffect); }
  Fields& benimcam() { return field("benimcam", &C::benimcam); }
  Fields& ekle() { return field("ekle", &C::ekle); }
  Fields& obje() { return field("obje", &C::obje); }
  Fields& ToplamMermi() { return field("ToplamMermi", &C::ToplamMermi); }
  Fields& SarjorKapasite() { return field("SarjorKapasite", &C::SarjorKapasite); }
  Fields& KalanMermi() { return field("KalanMermi", &C::KalanMermi); }
  Fields& ToplamMermi_Text() { return field("ToplamMermi_Text", &C::ToplamMermi_Text); }
  Fields& KalanMermi_Text() { return field("KalanMermi_Text", &C::KalanMermi_Text); }
  Fields& darbegucu() { return state("darbegucu", &C::darbegucu); }

  // Shared by the firearms (Firearm.h); a class without them does not compile these.
  Fields& SarjorDegistirme() { return field("SarjorDegistirme", &C::SarjorDegistirme); }
  Fields& mermibitti() { return field("mermibitti", &C::mermibitti); }
  Fields& mermiekle() { return field("mermiekle", &C::mermiekle); }
  Fields& AtesEffect() { return field("AtesEffect", &C::AtesEffect); }
  Fields& Mermi_Cikis() { return field("Mermi_Cikis", &C::Mermi_Cikis); }
  Fields& Mermi() { return field("Mermi", &C::Mermi); }

  // The groups, one per designer heading, in the order every weapon lists them. A class names
  // its own fields between the groups, where its Part puts them (the sniper's scope state goes
  // between `digerleri` and `controller_link`, inside DIGERLERI).

  /// The animation component, then AYARLAR: the fire settings.
  Fields& ayarlar() {
    return animatorum()
        .heading("AYARLAR")
        .atesedebilirmi()
        .iceridenatesetmesikligi()
        .disaridanatesetmesiklik()
        .menzil();
  }
  /// SESLER of a firearm: the shot and its three magazine sounds, with the operation that plays
  /// the magazine change's, for the reload state's event to call.
  Fields& sesler() {
    c_.operation("sarjordegistir", &C::sarjordegistir);
    return heading("SESLER").atessesi().SarjorDegistirme().mermibitti().mermiekle();
  }
  /// SESLER of a melee weapon: the swing alone.
  Fields& melee_sesler() { return heading("SESLER").atessesi(); }
  /// EFEKTLER of a firearm: muzzle flash, impact mark, blood.
  Fields& efektler() { return heading("EFEKTLER").AtesEffect().Mermizi().KanEffect(); }
  /// EFEKTLER of a melee weapon: no muzzle flash.
  Fields& melee_efektler() { return heading("EFEKTLER").Mermizi().KanEffect(); }
  /// DIGERLERI opens with the camera the rays start from...
  Fields& digerleri() { return heading("DIGERLERI").benimcam(); }
  /// ...and goes on with the level controller the damage comes from.
  Fields& controller_link() { return ekle().obje(); }
  /// SILAH AYARLARI: reserve, magazine, their labels and the damage of one hit.
  Fields& silah_ayarlari() {
    return heading("SILAH AYARLARI")
        .ToplamMermi()
        .SarjorKapasite()
        .KalanMermi()
        .ToplamMermi_Text()
        .KalanMermi_Text()
        .darbegucu();
  }

  /// The automatic firearms (alien gun, laser gun, nah, shotgun) have no fields of their own
  /// up to `darbegucu`; the two with a bullet visual go on with Mermi_Cikis and Mermi.
  Fields& automatic_firearm() { return ayarlar().sesler().efektler().digerleri().controller_link().silah_ayarlari(); }

 private:
  ClassBuilder<C>& c_;
};

}  // namespace horde
