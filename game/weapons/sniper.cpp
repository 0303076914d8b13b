#include "weapons/sniper.h"

namespace horde {

HORDE_REGISTER(sniper);

namespace {

constexpr float kFirstStage = 20.0f;
constexpr float kSecondStageStep = 10.0f;
constexpr double kShotStateTime = 1.0;
constexpr double kBoltTime = 0.3;

}  // namespace

void sniper::on_create() {
  Firearm::on_create();
  CamField = benimcam->field_of_view;
}

void sniper::on_update() {
  // Before the fire button, so a held left button always shoots unzoomed.
  if (input().held(Key::Mouse0)) scope_reset();
  fire_button();
  if (input().pressed(Key::Mouse1)) scope_step();
  reload_key();
  pickup_key();
}

void sniper::scope_reset() {
  sayi = 0;
  benimcam->field_of_view = CamField;
  Scope->set_active(false);
  Cross->set_active(true);
}

void sniper::scope_step() {
  const std::int32_t before = sayi;
  sayi = saturating_add(sayi, 1);
  switch (before) {
    case 0:
      YaklasmaPov = kFirstStage;
      Cross->set_active(false);
      Durbunses->play();
      scopac();
      Scope->set_active(true);
      break;
    case 1:
      Durbunses->play();
      scopac2();
      break;
    case 2:
      benimcam->field_of_view = CamField;
      Scope->set_active(false);
      Cross->set_active(true);
      break;
    default:
      // The press after the unzoom changes nothing visible: the cycle takes four presses.
      sayi = 0;
      break;
  }
}

void sniper::scopac() { benimcam->field_of_view = YaklasmaPov; }

void sniper::scopac2() { benimcam->field_of_view = YaklasmaPov - kSecondStageStep; }

void sniper::play_shot_state() { start_routine(MermiCikar()); }

// Never blocks firing: overlapping cycles each end with their own bolt sound.
Routine sniper::MermiCikar() {
  animatorum->play("sniperates");
  co_await wait(kShotStateTime);
  animatorum->play("mermicikar");
  co_await wait(kBoltTime);
  MermiCikarma->play();
}

}  // namespace horde
