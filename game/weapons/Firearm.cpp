#include "weapons/Firearm.h"

#include "platform/Physics.h"
#include "weapons/mermikutusu.h"

namespace horde {

namespace {

constexpr float kPickupReach = 4.0f;
constexpr double kReloadDelay = 0.5;

}  // namespace

void Firearm::on_create() {
  take_controller();
  KalanMermi = SarjorKapasite;
  show_counts();
  take_animator();
}

void Firearm::on_update() {
  fire_button();
  reload_key();
  pickup_key();
}

void Firearm::fire_button() {
  const Input& keys = input();
  if (!(build_.trigger.value == Trigger::Hold ? keys.held(Key::Mouse0) : keys.pressed(Key::Mouse0))) return;
  const float now = fire_clock();
  if (atesedebilirmi && now > iceridenatesetmesikligi && KalanMermi != 0) {
    Ateset();
    iceridenatesetmesikligi = now + disaridanatesetmesiklik;
  }
  // After the shot, so the shot that takes the last cartridge also sounds empty.
  if (KalanMermi == 0) {
    mermibitti->play();
    if (build_.empty.value == Empty::SoundAndReload) start_routine(ReloadYap());
  }
}

void Firearm::reload_key() {
  if (input().held(Key::R)) start_routine(ReloadYap());
}

void Firearm::pickup_key() {
  if (input().held(Key::E)) mermial();
}

void Firearm::Ateset() {
  atessesi->play();
  AtesEffect->play();
  play_shot_state();
  KalanMermi = saturating_add(KalanMermi, -1);
  KalanMermi_Text->set_text(static_cast<int>(KalanMermi));
  hit_scan();
  if (build_.bullet.value) spawn(*Mermi, Mermi_Cikis->position(), Mermi_Cikis->rotation());
}

void Firearm::play_shot_state() { animatorum->play(build_.shot_state.value); }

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
  // Sums in 64 bits, held at the 32-bit limits: a scene may give counts near them.
  const std::int64_t T = ToplamMermi, K = KalanMermi, C = SarjorKapasite;
  if (*tur == "MermiVar") {
    if (T > C) {
      ToplamMermi = saturating_add(T + K, -C);
      KalanMermi = static_cast<std::int32_t>(C);
    } else if (T + K > C) {
      KalanMermi = static_cast<std::int32_t>(C);
      ToplamMermi = saturating_add(T + K, -C);
    } else {
      KalanMermi = saturating_add(T, K);
      ToplamMermi = 0;
    }
  } else if (*tur == "MermiYok") {
    if (T > C) {
      KalanMermi = static_cast<std::int32_t>(C);
      ToplamMermi = saturating_add(T, -C);
    } else {
      KalanMermi = static_cast<std::int32_t>(T);
      ToplamMermi = 0;
    }
  } else if (*tur != "NormalYaz") {
    return;
  }
  show_counts();
}

void Firearm::MermiKaydet(std::int32_t mermisayisi) {
  ToplamMermi = saturating_add(ToplamMermi, mermisayisi);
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
