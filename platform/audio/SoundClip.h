#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace horde {

/// A sound clip ready to play: 16-bit samples at 44100 Hz.
struct SoundClip {
  std::string name;
  std::vector<std::int16_t> samples;
  int channels = 1;
  int rate = 44100;
  float length = 0.0f;  // seconds
};

}  // namespace horde
