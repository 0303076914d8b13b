#pragma once
// What the runtime keeps of the player between runs: each level's records (best score and
// longest survival, saved in the player's records file) and the difficulty chosen in the
// settings. Behaviours reach them through Behaviour::record_run and Behaviour::difficulty.

#include <cstdint>

namespace horde {

struct LevelRecord {
  std::int32_t best_score = 0;
  float best_time = 0.0f;  // seconds survived, game time
  bool held = false;       // false: no run of the level was recorded yet
};

/// The player's difficulty setting. Normal where nothing chose one.
enum class Difficulty { Easy = 0, Normal = 1, Hard = 2 };

}  // namespace horde
