#include "level/kontrol.h"

#include <array>

#include "enemies/dusman.h"
#include "platform/Physics.h"

namespace horde {

HORDE_REGISTER(kontrol);

namespace {

// Slot keys in the order they are tried; the position of a key is its entry of `silahlar`.
constexpr std::array<Key, 6> kSlotKeys = {Key::Alpha1, Key::Alpha2, Key::Alpha3, Key::Q, Key::Alpha4, Key::Alpha5};

}  // namespace

void kontrol::on_create() {
  GameMusic->play();
  start_routine(dusmancikar());
}

void kontrol::on_update() {
  const Input& keys = input();
  if (keys.pressed(Key::Alpha0)) {
    if (evet) {
      WinnerCanvas->set_active(true);
      time().set_scale(0.0f);
      evet = false;
    } else {
      WinnerCanvas->set_active(false);
      time().set_scale(1.0f);
      evet = true;
    }
  }
  if (keys.pressed(Key::B)) {
    if (hayir) {
      time().set_scale(0.0f);
      silahmenu->set_active(true);
      hayir = false;
    } else {
      time().set_scale(1.0f);
      silahmenu->set_active(false);
      hayir = true;
    }
  }
  if (keys.pressed(Key::G)) bomba_at();
  if (keys.held(Key::E)) CanYukle();
  if (keys.pressed(Key::F)) start_routine(kapi_acma_sure());
  if (keys.pressed(Key::Tab)) {
    score->set_active(true);
  } else if (keys.released(Key::Tab)) {
    score->set_active(false);
  }
  for (Key key : kSlotKeys) {
    if (keys.pressed(key)) {
      qor = key;
      Silah_degisim->play();
      break;
    }
  }
  silah_sec();
}

// Runs every frame: setting an object to the flag it already has is free, so an unchanged
// selection costs nothing and wakes no weapon.
void kontrol::silah_sec() {
  for (std::size_t entry = 0; entry < kSlotKeys.size(); ++entry) {
    if (kSlotKeys[entry] != qor) continue;
    for (std::size_t i = 0; i < kSlotKeys.size(); ++i) silahlar[i].set_active(i == entry);
    return;
  }
}

void kontrol::bomba_at() {
  SceneObject& copy = spawn(*bomba, bomba_point->position(), bomba_point->rotation());
  copy.get<RigidBody>()->add_force(benimcam->object().forward() * 250.0f, ForceMode::Force);
}

void kontrol::DarbeAl() {
  Hasaral->play();
  saglik -= 20.0f;
  Healthy->set_text(saglik);
  if (saglik <= 0.0f) GameOver();
}

void kontrol::skor_artis() {
  skor = saturating_add(skor, 1);
  Deger->set_text(static_cast<int>(skor));
}

void kontrol::GameOver() {
  GameMusic->stop();
  GameOverCanvas->set_active(true);
  time().set_scale(0.0f);
}

void kontrol::Restartla() {
  load_scene(active_scene_index());
  time().set_scale(1.0f);
}

void kontrol::Cikis() { quit(); }

void kontrol::AnaMenu() {
  time().set_scale(1.0f);
  load_scene(0);
}

void kontrol::NextGec() {
  time().set_scale(1.0f);
  load_scene(2);
}

void kontrol::Restartla2() {
  time().set_scale(1.0f);
  load_scene(1);
}

// Endless waves: no count and no cap; the routine ends with the controller. The interval is
// read at every wait so that a change in play takes effect with the next one.
Routine kontrol::dusmancikar() {
  for (;;) {
    co_await wait(Dusmancikmasuresi);
    // Template first, then spawn point: both draws from the shared generator, in this order.
    const int sablon = random().range(0, 3);
    const int nokta = random().range(0, 2);
    SceneObject& zombi = spawn(dusmanlar[static_cast<std::size_t>(sablon)],
                               cikis_nokta[static_cast<std::size_t>(nokta)].position(), identity_rotation());
    zombi.get<dusman>()->hedefbelirle(*hedef_nokta);
  }
}

// Door sequence started by key F.
Routine kontrol::kapi_acma_sure() { co_return; }

// Health and power-up pickups under key E.
void kontrol::CanYukle() {
  const SceneObject& eye = benimcam->object();
  const auto hit = physics().ray_cast(eye.position(), eye.forward(), 4.0f);
  if (!hit) return;
  SceneObject& pickup = *hit->object;
  // Health pickups set the health outright; they do not add to it.
  if (pickup.has_tag("fullsaglik") || pickup.has_tag("saglikikiyekatla")) {
    CanSes->play();
    saglik = pickup.has_tag("fullsaglik") ? 100.0f : 200.0f;
    Healthy->set_text(saglik);
    remove(pickup);
  } else if (pickup.has_tag("ultraguc")) {
    UltiSes->play();
    remove(pickup);
    // Every grenade thrown from now on is a live copy.
    bomba->set_active(true);
  }
}

}  // namespace horde
