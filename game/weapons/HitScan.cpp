#include "weapons/HitScan.h"

#include "enemies/boss.h"
#include "enemies/dusman.h"
#include "platform/Physics.h"

namespace horde {

namespace {

// Effects face along the surface normal they were spawned on.
Quat facing(Vec3 normal) { return look_rotation(normal, kWorldUp); }

}  // namespace

void HitScan::on_create() {
  take_controller();
  show_counts();
  take_animator();
}

// Whichever controller the level holds (kontrol or kontrol2), through the seam of
// LevelController.h: the weapon copies its value by name and never depends on either class.
void HitScan::take_controller() {
  ekle = obje->get<LevelController>();
  darbegucu = ekle->guc(strike_.damage.value);
}

void HitScan::show_counts() {
  ToplamMermi_Text->set_text(static_cast<int>(ToplamMermi));
  KalanMermi_Text->set_text(static_cast<int>(KalanMermi));
}

void HitScan::take_animator() { animatorum = object().get<AnimationComponent>(); }

void HitScan::hit_scan() {
  const SceneObject& eye = benimcam->object();
  const auto hit = physics().ray_cast(eye.position(), eye.forward(), menzil);
  if (!hit) return;
  SceneObject& target = *hit->object;
  if (target.has_tag("Dusman")) {
    spawn(KanEffect->object(), hit->point, facing(hit->normal));
    target.get<dusman>()->DarbeVur(darbegucu);
  } else if (target.has_tag("Devrilebilir_obje")) {
    target.get<RigidBody>()->add_force(-strike_.push.value * hit->normal, ForceMode::Force);
  } else {
    spawn(Mermizi->object(), hit->point, facing(hit->normal));
  }
  // The boss's own check casts the same ray into an unchanged world: the first hit answers it.
  if (strike_.hits_boss.value && target.has_tag("Boss")) {
    spawn(KanEffect->object(), hit->point, facing(hit->normal));
    target.get<boss>()->DarbeVur(darbegucu);
  }
}

}  // namespace horde
