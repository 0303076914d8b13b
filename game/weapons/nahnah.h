#pragma once
// The melee weapon nahnah: one swing on either button, the held left one paced by the interval.

#include "weapons/Melee.h"

namespace horde {

class nahnah : public Melee {
  HORDE_BEHAVIOUR(nahnah)
 public:
  nahnah() : Melee({.damage = LevelController::Guc::NahGuc, .left_state = "nah", .right_state = "nah"}) {}

  static void describe(ClassBuilder<nahnah>& c) { describe_melee(c); }
};

}  // namespace horde
