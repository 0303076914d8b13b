#pragma once
// The simulation behind a ParticleEffect component.

namespace horde {

struct ParticleState {
  float duration = 1.0f;
  bool looping = false;
  bool playing = false;
  float elapsed = 0.0f;
  int live = 0;

  void play() { playing = true; elapsed = 0.0f; }
  void stop() { playing = false; }
  void update(float dt) {
    if (!playing) return;
    elapsed += dt;
    if (!looping && elapsed >= duration) playing = false;
  }
  bool finished() const { return !playing; }
};

}  // namespace horde
