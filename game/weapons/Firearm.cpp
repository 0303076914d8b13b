#include "weapons/Firearm.h"

#include "enemies/boss.h"
#include "enemies/dusman.h"
#include "platform/Physics.h"
#include "weapons/mermikutusu.h"

namespace horde {

namespace {

constexpr float kPickupReach = 4.0f;
constexpr double kReloadDelay = 0.5;

// Effects face along the surface normal they were spawned on.
Quat facing(Vec3 normal) { return look_rotation(normal, kWorldUp); }

}  // namespace

void Firearm::on_create() {
  ekle = obje->get<kontrol>();
  darbegucu = ekle.get()->*build_.damage;
  KalanMermi = SarjorKapasite;
  ToplamMermi_Text->set_text(static_cast<int>(ToplamMermi));
  KalanMermi_Text->set_text(static_cast<int>(KalanMermi));
  animatorum = object().get<AnimationComponent>();
}

void Firearm::on_update() {
  const Input& keys = input();
  if (build_.automatic ? keys.held(Key::Mouse0) : keys.pressed(Key::Mouse0)) {
    // Both sides are 32-bit: the next allowed time is kept as a float.
    const float now = static_cast<float>(time().now());
    if (atesedebilirmi && now > iceridenatesetmesikligi && KalanMermi != 0) {
      Ateset();
      iceridenatesetmesikligi = now + disaridanatesetmesiklik;
    }
    // After the shot, so the press that fires the last cartridge also sounds empty.
    if (KalanMermi == 0) {
      mermibitti->play();
      if (build_.reload_when_empty) start_routine(ReloadYap());
    }
  }
  if (keys.held(Key::R)) start_routine(ReloadYap());
  if (keys.held(Key::E)) mermial();
}

void Firearm::Ateset() {
  atessesi->play();
  AtesEffect->play();
  animatorum->play(build_.shot_state);
  KalanMermi -= 1;
  KalanMermi_Text->set_text(static_cast<int>(KalanMermi));
  hit_scan();
  if (build_.spawns_bullet) spawn(*Mermi, Mermi_Cikis->position(), Mermi_Cikis->rotation());
}

void Firearm::hit_scan() {
  const SceneObject& eye = benimcam->object();
  const auto hit = physics().ray_cast(eye.position(), eye.forward(), menzil);
  if (!hit) return;
  SceneObject& target = *hit->object;
  if (target.has_tag("Dusman")) {
    spawn(KanEffect->object(), hit->point, facing(hit->normal));
    target.get<dusman>()->DarbeVur(darbegucu);
  } else if (target.has_tag("Devrilebilir_obje")) {
    target.get<RigidBody>()->add_force(-build_.push * hit->normal, ForceMode::Force);
  } else {
    spawn(Mermizi->object(), hit->point, facing(hit->normal));
  }
  // The boss's own check casts the same ray into an unchanged world: the first hit answers it.
  if (build_.hits_boss && target.has_tag("Boss")) {
    spawn(KanEffect->object(), hit->point, facing(hit->normal));
    target.get<boss>()->DarbeVur(darbegucu);
  }
}

// Reads the counts afresh after the wait: shots and other reloads may have changed them.
Routine Firearm::ReloadYap() {
  if (KalanMermi < SarjorKapasite && ToplamMermi != 0) animatorum->play("sarjor_degistir");
  co_await wait(kReloadDelay);
  if (KalanMermi < SarjorKapasite && ToplamMermi != 0) {
    SarjordoldurmaTeknikFonksiyon(KalanMermi != 0 ? "MermiVar" : "MermiYok");
  }
}

void Firearm::SarjordoldurmaTeknikFonksiyon(std::optional<std::string_view> tur) {
  if (!tur) return;
  const std::int32_t T = ToplamMermi, K = KalanMermi, C = SarjorKapasite;
  if (*tur == "MermiVar") {
    if (T > C) {
      ToplamMermi = T + K - C;
      KalanMermi = C;
    } else if (T + K > C) {
      KalanMermi = C;
      ToplamMermi = T + K - C;
    } else {
      KalanMermi = T + K;
      ToplamMermi = 0;
    }
  } else if (*tur == "MermiYok") {
    if (T > C) {
      KalanMermi = C;
      ToplamMermi = T - C;
    } else {
      KalanMermi = T;
      ToplamMermi = 0;
    }
  } else if (*tur != "NormalYaz") {
    return;
  }
  ToplamMermi_Text->set_text(static_cast<int>(ToplamMermi));
  KalanMermi_Text->set_text(static_cast<int>(KalanMermi));
}

void Firearm::MermiKaydet(std::int32_t mermisayisi) {
  ToplamMermi += mermisayisi;
  SarjordoldurmaTeknikFonksiyon("NormalYaz");
}

void Firearm::mermial() {
  const SceneObject& eye = benimcam->object();
  auto hit = physics().ray_cast(eye.position(), eye.forward(), kPickupReach);
  if (!hit || !hit->object->has_tag("mermiekle")) return;
  SceneObject& box = *hit->object;
  MermiKaydet(box.get<mermikutusu>()->olusan_mermi_sayisi);
  // Gone at the end of the frame, so a key held over many frames takes the box once.
  remove(box);
  mermiekle->play();
}

void Firearm::sarjordegistir() { SarjorDegistirme->play(); }

}  // namespace horde
