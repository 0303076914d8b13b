#pragma once
// The level controller: level music and enemy waves, the level keys (weapon slots, winner
// screen, weapon menu, grenade, pickups, doors, scoreboard), the player's health and score with
// their labels, game over, and the operations the level's buttons call. The steps it shares with
// kontrol2 are in LevelRules.h.

#include <array>
#include <cstdint>

#include "level/LevelRules.h"
#include "platform/Audio.h"
#include "platform/Camera.h"
#include "platform/Registry.h"
#include "platform/Ui.h"

namespace horde {

class kontrol : public LevelRules<kontrol> {
  HORDE_BEHAVIOUR(kontrol)
 public:
  Key qor = Key::None;
  RefList<SceneObject> silahlar;
  Ref<SoundSource> Silah_degisim;
  float SniperGuc = 0.0f;
  float PompaliGuc = 0.0f;
  float KelesGuc = 0.0f;
  float BicakGuc = 0.0f;
  float NahGuc = 0.0f;
  float LazerGuc = 0.0f;
  RefList<SceneObject> dusmanlar;
  RefList<SceneObject> cikis_nokta;
  Ref<SceneObject> hedef_nokta;
  float Dusmancikmasuresi = 0.0f;
  float saglik = 0.0f;
  Ref<HudLabel> Healthy;
  Ref<HudLabel> Deger;
  std::int32_t skor = 0;
  Ref<SoundSource> Hasaral;
  Ref<SceneObject> GameOverCanvas;
  Ref<SceneObject> score;
  Ref<Camera> benimcam;
  Ref<Camera> cam2;
  Ref<SoundSource> CanSes;
  Ref<SoundSource> UltiSes;
  Ref<SoundSource> GameMusic;
  Ref<SceneObject> WinnerCanvas;
  Ref<SceneObject> silahmenu;
  Ref<SoundSource> space_door;
  Ref<SceneObject> bomba;
  Ref<SceneObject> bomba_point;

  // DarbeAl, skor_artis, guc, Restartla, Cikis and NextGec come from LevelRules.
  void AnaMenu();
  void Restartla2();

  // Slot keys in the order they are tried; the position of a key is its entry of `silahlar`.
  static constexpr std::array<Key, 6> kSlotKeys = {Key::Alpha1, Key::Alpha2, Key::Alpha3, Key::Q, Key::Alpha4, Key::Alpha5};

  static void describe(ClassBuilder<kontrol>& c) {
    c.field("qor", &kontrol::qor);
    c.weapon_slots(&kontrol::qor, kSlotKeys);
    c.heading("Silah Ayarlari")
        .field("silahlar", &kontrol::silahlar)
        .field("Silah_degisim", &kontrol::Silah_degisim)
        .field("SniperGuc", &kontrol::SniperGuc)
        .field("PompaliGuc", &kontrol::PompaliGuc)
        .field("KelesGuc", &kontrol::KelesGuc)
        .field("BicakGuc", &kontrol::BicakGuc)
        .field("NahGuc", &kontrol::NahGuc)
        .field("LazerGuc", &kontrol::LazerGuc);
    c.heading("Dusman Ayarlari")
        .field("dusmanlar", &kontrol::dusmanlar)
        .field("cikis_nokta", &kontrol::cikis_nokta)
        .field("hedef_nokta", &kontrol::hedef_nokta)
        .field("Dusmancikmasuresi", &kontrol::Dusmancikmasuresi);
    c.heading("Karakter Ayarları")
        .field("saglik", &kontrol::saglik)
        .field("Healthy", &kontrol::Healthy)
        .field("Deger", &kontrol::Deger)
        .field("skor", &kontrol::skor)
        .field("Hasaral", &kontrol::Hasaral);
    c.heading("Diğer")
        .field("GameOverCanvas", &kontrol::GameOverCanvas)
        .field("score", &kontrol::score)
        .field("benimcam", &kontrol::benimcam)
        .field("cam2", &kontrol::cam2)
        .field("CanSes", &kontrol::CanSes)
        .field("UltiSes", &kontrol::UltiSes)
        .field("GameMusic", &kontrol::GameMusic)
        .field("WinnerCanvas", &kontrol::WinnerCanvas)
        .field("silahmenu", &kontrol::silahmenu)
        .field("space_door", &kontrol::space_door);
    c.heading("Bomba Ayarları").field("bomba", &kontrol::bomba).field("bomba_point", &kontrol::bomba_point);
    c.state("evet", &kontrol::evet)
        .state("hayir", &kontrol::hayir)
        .state("karar", &kontrol::karar)
        .state("karar2", &kontrol::karar2);
    c.operation("DarbeAl", &kontrol::DarbeAl);
    c.operation("skor_artis", &kontrol::skor_artis);
    c.operation("Restartla", &kontrol::Restartla);
    c.operation("Cikis", &kontrol::Cikis);
    c.operation("AnaMenu", &kontrol::AnaMenu);
    c.operation("NextGec", &kontrol::NextGec);
    c.operation("Restartla2", &kontrol::Restartla2);
  }

 private:
  // The creation step, GameOver, dusmancikar and CanYukle come from LevelRules.
  void on_update() override;
  Routine kapi_acma_sure();

  bool evet = true;    // the next press of 0 shows the winner screen
  bool hayir = true;   // the next press of B opens the weapon menu
  bool karar = true;   // no door sequence runs on a door tagged "kapi"
  bool karar2 = true;  // no door sequence runs on a door tagged "kapi2"
};

}  // namespace horde
