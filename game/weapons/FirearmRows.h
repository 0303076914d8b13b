#pragma once
// The firearms of one build side by side: each row is every point where its class differs.

#include "weapons/Firearm.h"

namespace horde {

struct FirearmRows {
  using Trigger = Firearm::Trigger;
  using Empty = Firearm::Empty;
  using Build = Firearm::Build;

  // One shot a press, a reload of its own on an empty magazine.
  static constexpr Build keles{.damage = LevelController::Guc::KelesGuc,
                               .trigger = Trigger::Press,
                               .empty = Empty::SoundAndReload,
                               .shot_state = "ak-47_animasyon",
                               .push = 200.0f,
                               .hits_boss = true,
                               .bullet = true};
  // Automatic fire while the button is held; an empty magazine waits for key R.
  static constexpr Build Alien{.damage = LevelController::Guc::KelesGuc,
                               .trigger = Trigger::Hold,
                               .empty = Empty::SoundOnly,
                               .shot_state = "ak-47_animasyon",
                               .push = 200.0f,
                               .hits_boss = true,
                               .bullet = true};
  static constexpr Build Lazer{.damage = LevelController::Guc::LazerGuc,
                               .trigger = Trigger::Hold,
                               .empty = Empty::SoundOnly,
                               .shot_state = "ak-47_animasyon",
                               .push = 200.0f,
                               .hits_boss = true,
                               .bullet = true};
  static constexpr Build nah{.damage = LevelController::Guc::KelesGuc,
                             .trigger = Trigger::Hold,
                             .empty = Empty::SoundOnly,
                             .shot_state = "ak-47_animasyon",
                             .push = 200.0f,
                             .hits_boss = false,
                             .bullet = false};
  // One ray a shot like the others: no spread.
  static constexpr Build pompali{.damage = LevelController::Guc::PompaliGuc,
                                 .trigger = Trigger::Hold,
                                 .empty = Empty::SoundOnly,
                                 .shot_state = "pompikates",
                                 .push = 1100.0f,
                                 .hits_boss = true,
                                 .bullet = false};
};

}  // namespace horde
