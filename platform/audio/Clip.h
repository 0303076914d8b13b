#pragma once
// Sampled sound: what the synthesiser and the WAV reader produce and the audio device plays.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace horde::audio {

inline constexpr int kSampleRate = 44100;

/// Signed 16-bit samples at kSampleRate, mono or stereo (interleaved left, right).
struct Clip {
  std::vector<std::int16_t> samples;
  int channels = 1;
  bool loop = false;  // what the description asked for; the player decides whether to loop

  /// Sample frames (one value per channel each).
  std::size_t frames() const { return channels > 0 ? samples.size() / channels : 0; }
  /// Length in seconds.
  float duration() const { return static_cast<float>(frames()) / kSampleRate; }
  /// Largest absolute sample value, 0 for silence.
  int peak() const;
};

/// Reads a 16-bit PCM WAV file (mono or stereo, any sample rate; other rates are resampled
/// linearly to kSampleRate). On failure returns nothing and sets `error` to a message that
/// names the file and the problem.
std::optional<Clip> load_wav(const std::filesystem::path& path, std::string& error);

}  // namespace horde::audio
