#pragma once
// The one shared uniform random generator of the game, seedable for repeatable runs.

#include <cstdint>
#include <random>

namespace horde {

class Random {
 public:
  explicit Random(std::uint64_t seed = 1) : engine_(seed) {}
  void seed(std::uint64_t seed) { engine_.seed(seed); }
  /// A uniform integer in [low, high); `low` when the range is empty.
  int range(int low, int high) {
    if (high <= low) return low;
    // Plain modulo-free rejection keeps the draw uniform and identical across standard libraries.
    const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(high) - low);
    const std::uint64_t limit = engine_.max() - engine_.max() % span;
    std::uint64_t x;
    do {
      x = engine_();
    } while (x >= limit);
    return low + static_cast<int>(x % span);
  }
  /// A uniform float in [low, high).
  float range(float low, float high) {
    return low + (high - low) * static_cast<float>((engine_() >> 40) * (1.0 / 16777216.0));
  }

 private:
  std::mt19937_64 engine_;
};

}  // namespace horde
