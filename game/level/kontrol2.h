#pragma once
// The second level's controller: kontrol without the weapon menu, the doors, the sixth slot and
// the laser gun's damage value. It reads key 0 last, and its main-menu operation frees the mouse
// pointer. The steps it shares with kontrol are in LevelRules.h.

#include <array>
#include <cstdint>

#include "level/LevelRules.h"
#include "platform/Audio.h"
#include "platform/Camera.h"
#include "platform/Registry.h"
#include "platform/Ui.h"

namespace horde {

class kontrol2 : public LevelRules<kontrol2> {
  HORDE_BEHAVIOUR(kontrol2)
 public:
  Key qor = Key::None;
  RefList<SceneObject> silahlar;
  Ref<SoundSource> Silah_degisim;
  float SniperGuc = 0.0f;
  float PompaliGuc = 0.0f;
  float KelesGuc = 0.0f;
  float BicakGuc = 0.0f;
  float NahGuc = 0.0f;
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
  Ref<SoundSource> CanSes;
  Ref<SoundSource> UltiSes;
  Ref<SoundSource> GameMusic;
  Ref<SceneObject> WinnerCanvas;
  Ref<SceneObject> bomba;
  Ref<SceneObject> bomba_point;

  // DarbeAl, skor_artis, guc, Restartla, Cikis and NextGec come from LevelRules.
  /// Time scale 1, the mouse pointer shown, the main menu.
  void AnaMenu();

  // Five slots: key 5 has no meaning here. The position of a key is its entry of `silahlar`.
  static constexpr std::array<Key, 5> kSlotKeys = {Key::Alpha1, Key::Alpha2, Key::Alpha3, Key::Q, Key::Alpha4};

  static void describe(ClassBuilder<kontrol2>& c) {
    c.field("qor", &kontrol2::qor);
    c.weapon_slots(&kontrol2::qor, kSlotKeys);
    c.heading("Silah Ayarlari")
        .field("silahlar", &kontrol2::silahlar)
        .field("Silah_degisim", &kontrol2::Silah_degisim)
        .field("SniperGuc", &kontrol2::SniperGuc)
        .field("PompaliGuc", &kontrol2::PompaliGuc)
        .field("KelesGuc", &kontrol2::KelesGuc)
        .field("BicakGuc", &kontrol2::BicakGuc)
        .field("NahGuc", &kontrol2::NahGuc);
    c.heading("Dusman Ayarlari")
        .field("dusmanlar", &kontrol2::dusmanlar)
        .field("cikis_nokta", &kontrol2::cikis_nokta)
        .field("hedef_nokta", &kontrol2::hedef_nokta)
        .field("Dusmancikmasuresi", &kontrol2::Dusmancikmasuresi);
    c.heading("Karakter Ayarları")
        .field("saglik", &kontrol2::saglik)
        .field("Healthy", &kontrol2::Healthy)
        .field("Deger", &kontrol2::Deger)
        .field("skor", &kontrol2::skor)
        .field("Hasaral", &kontrol2::Hasaral);
    c.heading("Diğer")
        .field("GameOverCanvas", &kontrol2::GameOverCanvas)
        .field("score", &kontrol2::score)
        .field("benimcam", &kontrol2::benimcam)
        .field("CanSes", &kontrol2::CanSes)
        .field("UltiSes", &kontrol2::UltiSes)
        .field("GameMusic", &kontrol2::GameMusic)
        .field("WinnerCanvas", &kontrol2::WinnerCanvas);
    c.heading("Bomba Ayarları").field("bomba", &kontrol2::bomba).field("bomba_point", &kontrol2::bomba_point);
    c.state("evet", &kontrol2::evet);
    c.operation("DarbeAl", &kontrol2::DarbeAl);
    c.operation("skor_artis", &kontrol2::skor_artis);
    c.operation("Restartla", &kontrol2::Restartla);
    c.operation("Cikis", &kontrol2::Cikis);
    c.operation("AnaMenu", &kontrol2::AnaMenu);
    c.operation("NextGec", &kontrol2::NextGec);
  }

 private:
  // The creation step, GameOver, dusmancikar and CanYukle come from LevelRules.
  void on_update() override;

  bool evet = true;  // the next press of 0 shows the winner screen
};

}  // namespace horde
