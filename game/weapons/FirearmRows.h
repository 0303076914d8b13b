#pragma once
// The firearms of one build side by side: each row is every point where its class differs.

#include "weapons/Firearm.h"

namespace horde {

struct FirearmRows {
  using Trigger = Firearm::Trigger;
  using Empty = Firearm::Empty;
  using Build = Firearm::Build;

  // One shot a press, a reload of its own on an empty magazine.
  static constexpr Build keles{.damage = &kontrol::KelesGuc, .trigger = Trigger::Press, .empty = Empty::SoundAndReload,
                               .shot_state = "ak-47_animasyon", .push = 200.0f, .hits_boss = true, .bullet = true};
};

}  // namespace horde
