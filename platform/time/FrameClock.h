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
  /// Real length of the current frame in seconds: for the runtime's own timing (sound
  /// bookkeeping), never game rules, which run on scaled time.
  float unscaled_delta() const { return unscaled_delta_; }

 private:
  float unscaled_delta_ = 0.0f;
};

}  // namespace horde
