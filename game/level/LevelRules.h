#pragma once
// The steps that kontrol and kontrol2 share. Each controller declares its own fields, under the
// same names, and writes its own per-frame step in its own order; the steps that behave alike in
// both are written once here, over the fields of the controller C that uses them.

#include <span>
#include <string>

#include "level/LevelController.h"
#include "platform/Audio.h"
#include "platform/Camera.h"
#include "platform/Keys.h"
#include "platform/Physics.h"
#include "platform/Ui.h"

namespace horde {

template <class C>
class LevelRules : public LevelController {
 public:
  /// The controller's damage value `which`. A value the controller does not declare (kontrol2
  /// has no LazerGuc) ends the step as a missing reference does.
  float guc(Guc which) const override {
    const C& c = static_cast<const C&>(*this);
    switch (which) {
      case Guc::SniperGuc:
        return c.SniperGuc;
      case Guc::PompaliGuc:
        return c.PompaliGuc;
      case Guc::KelesGuc:
        return c.KelesGuc;
      case Guc::BicakGuc:
        return c.BicakGuc;
      case Guc::NahGuc:
        return c.NahGuc;
      case Guc::LazerGuc:
        if constexpr (requires { c.LazerGuc; }) return c.LazerGuc;
        break;
    }
    throw MissingReference(std::string(C::kTypeName) +
                           " has no such damage value: its level arms no weapon that uses it");
  }

  float health_now() const override { return static_cast<const C&>(*this).saglik; }
  std::int32_t score_now() const override { return static_cast<const C&>(*this).skor; }

  void DarbeAl() override {
    C& c = self();
    c.Hasaral->play();
    c.saglik -= 20.0f;
    c.Healthy->set_text(c.saglik);
    if (c.saglik <= 0.0f) GameOver();
  }

  void skor_artis() override {
    C& c = self();
    c.skor = saturating_add(c.skor, 1);  // a scene may start the score near the limit
    c.Deger->set_text(static_cast<int>(c.skor));
  }

  // Scene operations of the level's buttons; each but Cikis leaves the time scale at 1.
  void Restartla() {
    load_scene(active_scene_index());
    time().set_scale(1.0f);
  }
  void Cikis() { quit(); }
  void NextGec() {
    time().set_scale(1.0f);
    load_scene(2);
  }

 protected:
  void on_create() override {
    self().GameMusic->play();
    start_routine(dusmancikar());
  }

  void GameOver() {
    C& c = self();
    c.GameMusic->stop();
    c.GameOverCanvas->set_active(true);
    time().set_scale(0.0f);
  }

  /// Key 0: the winner screen and the time scale, toggled by `evet`.
  void kazanan_ekrani(bool& evet) {
    C& c = self();
    if (evet) {
      c.WinnerCanvas->set_active(true);
      time().set_scale(0.0f);
      evet = false;
    } else {
      c.WinnerCanvas->set_active(false);
      time().set_scale(1.0f);
      evet = true;
    }
  }

  /// Tab: the scoreboard, shown exactly while the key is down.
  void skor_tablosu() {
    if (input().pressed(Key::Tab)) {
      self().score->set_active(true);
    } else if (input().released(Key::Tab)) {
      self().score->set_active(false);
    }
  }

  /// The first slot key in `keys` pressed this frame becomes `qor`; at most one a frame.
  void silah_tusu(std::span<const Key> keys) {
    C& c = self();
    for (Key key : keys) {
      if (input().pressed(key)) {
        c.qor = key;
        c.Silah_degisim->play();
        return;
      }
    }
  }

  /// The slot table over as many entries as there are slot keys: the entry of `qor` active, the
  /// others inactive, in index order. Runs every frame: setting an object to the flag it already
  /// has is free, so an unchanged selection costs nothing and wakes no weapon.
  void silah_sec(std::span<const Key> keys) {
    C& c = self();
    for (std::size_t entry = 0; entry < keys.size(); ++entry) {
      if (keys[entry] != c.qor) continue;
      for (std::size_t i = 0; i < keys.size(); ++i) c.silahlar[i].set_active(i == entry);
      return;
    }
  }

  /// Key G: a copy of the grenade template, pushed once along the camera.
  void bomba_at() {
    C& c = self();
    SceneObject& copy = spawn(*c.bomba, c.bomba_point->position(), c.bomba_point->rotation());
    copy.template get<RigidBody>()->add_force(c.benimcam->object().forward() * 250.0f, ForceMode::Force);
  }

  /// Endless waves: no count and no cap; the routine ends with the controller. The interval is
  /// read at every wait so that a change in play takes effect with the next one.
  Routine dusmancikar() {
    C& c = self();
    for (;;) {
      co_await wait(c.Dusmancikmasuresi);
      // Template first, then spawn point: both draws from the shared generator, in this order.
      const int sablon = random().range(0, 3);
      const int nokta = random().range(0, 2);
      SceneObject& zombi = spawn(c.dusmanlar[static_cast<std::size_t>(sablon)],
                                 c.cikis_nokta[static_cast<std::size_t>(nokta)].position(), identity_rotation());
      zombi.template get<LevelEnemy>()->hedefbelirle(*c.hedef_nokta);
    }
  }

  /// Key E held: health and power-up pickups.
  void CanYukle() {
    C& c = self();
    const SceneObject& eye = c.benimcam->object();
    const auto hit = physics().ray_cast(eye.position(), eye.forward(), 4.0f);
    if (!hit) return;
    SceneObject& pickup = *hit->object;
    // Health pickups set the health outright; they do not add to it.
    if (pickup.has_tag("fullsaglik") || pickup.has_tag("saglikikiyekatla")) {
      c.CanSes->play();
      c.saglik = pickup.has_tag("fullsaglik") ? 100.0f : 200.0f;
      c.Healthy->set_text(c.saglik);
      remove(pickup);
    } else if (pickup.has_tag("ultraguc")) {
      c.UltiSes->play();
      remove(pickup);
      // Every grenade thrown from now on is a live copy.
      c.bomba->set_active(true);
    }
  }

 private:
  C& self() { return static_cast<C&>(*this); }
};

}  // namespace horde
