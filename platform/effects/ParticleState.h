#pragma once
// The simulation behind a ParticleEffect component.

#include <cstdint>

#include "effects/ParticleSystem.h"

namespace horde {

struct ParticleState {
  effects::EmitterDesc desc;  // the emitter settings as the scene file gives them
  effects::ParticleSystem system;

  /// Builds the system from `desc` after a load.
  void build();
  /// Builds a spawned copy's system, with a random stream of its own.
  void build_copy(std::uint64_t seed);
};

}  // namespace horde
