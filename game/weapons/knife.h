#pragma once
// The knife: a quick stab while the left button is held and a heavier one on each right press,
// the same reach and damage.

#include "weapons/Melee.h"

namespace horde {

class knife : public Melee {
  HORDE_BEHAVIOUR(knife)
 public:
  knife() : Melee({.damage = LevelController::Guc::BicakGuc, .left_state = "bicak", .right_state = "obur_bicak"}) {}

  static void describe(ClassBuilder<knife>& c) { describe_melee(c); }
};

}  // namespace horde
