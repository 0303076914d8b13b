#pragma once
// The runtime's side of the game clock: one advance per frame.

#include "platform/Time.h"

namespace horde {

class FrameClock final : public Clock {
 public:
  /// Advances the clock by one frame of `unscaled_dt` real seconds.
  void advance(float unscaled_dt) {
    unscaled_delta_ = unscaled_dt;
    delta_ = unscaled_dt * scale_;
    now_ += delta_;
    ++frame_;
  }
};

}  // namespace horde
