#pragma once
// The simulation behind a ParticleEffect component.

#include "effects/ParticleSystem.h"

namespace horde {

struct ParticleState {
  effects::ParticleSystem system;
};

}  // namespace horde
