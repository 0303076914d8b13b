#pragma once
// Game time. The clock and the frame time are scaled seconds; the time scale is one global
// value that outlives scene loads. At time scale 0 the clock, the frame time, physics and the
// waits of timed routines stand still, while per-frame steps still run.

namespace horde {

class Clock {
 public:
  /// Game time in scaled seconds since the application started.
  double now() const { return now_; }
  /// Scaled length of the current frame in seconds (0 at time scale 0).
  float delta() const { return delta_; }
  float scale() const { return scale_; }
  /// Sets the time scale (clamped at 0); takes effect from the next frame's clock advance.
  void set_scale(float scale) { scale_ = scale < 0.0f ? 0.0f : scale; }
  /// Frames run so far.
  long long frame() const { return frame_; }

 protected:
  Clock() = default;

  double now_ = 0.0;
  float delta_ = 0.0f;
  float scale_ = 1.0f;
  long long frame_ = 0;
};

}  // namespace horde
