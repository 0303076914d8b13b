#include "level/kontrol.h"

#include "platform/Physics.h"

namespace horde {

HORDE_REGISTER(kontrol);

void kontrol::on_update() {
  const Input& keys = input();
  if (keys.pressed(Key::Alpha0)) kazanan_ekrani(evet);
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
  skor_tablosu();
  silah_tusu(kSlotKeys);
  silah_sec(kSlotKeys);
}

void kontrol::AnaMenu() {
  time().set_scale(1.0f);
  load_scene(0);
}

void kontrol::Restartla2() {
  time().set_scale(1.0f);
  load_scene(1);
}

// Door sequence started by key F. A new run starts on every press; the flag of the door's tag
// keeps a second run from touching doors of that tag until the first has put its door back.
// The run keeps the door its ray hit, wherever the player looks later.
Routine kontrol::kapi_acma_sure() {
  const SceneObject& eye = benimcam->object();
  const auto hit = physics().ray_cast(eye.position(), eye.forward(), 4.0f);
  if (!hit) co_return;
  const Ref<SceneObject> kapi = hit->object;
  // "kapi" doors slide towards -z, "kapi2" doors towards +z, whichever way they face.
  bool kontrol::*serbest = nullptr;
  float yon = 0.0f;
  if (kapi->has_tag("kapi") && karar) {
    serbest = &kontrol::karar;
    yon = -1.0f;
  } else if (kapi->has_tag("kapi2") && karar2) {
    serbest = &kontrol::karar2;
    yon = 1.0f;
  } else {
    co_return;
  }
  const auto kaydir = [&kapi](float d) { kapi->set_position(kapi->position() + Vec3(0.0f, 0.0f, d)); };

  kaydir(1.0f * yon);
  this->*serbest = false;
  space_door->play();
  co_await wait(1.0);
  kaydir(2.0f * yon);
  co_await wait(0.5);
  // Inactive, the door is hidden, out of collisions and rays: the way through is free.
  kapi->set_active(false);
  co_await wait(5.0);
  kapi->set_active(true);
  space_door->play();
  kaydir(-2.0f * yon);
  co_await wait(1.0);
  kaydir(-1.0f * yon);
  this->*serbest = true;
}

}  // namespace horde
