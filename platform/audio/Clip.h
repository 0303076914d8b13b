#pragma once
// Sampled sound: what the synthesiser and the WAV reader produce and the audio device plays.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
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

/// The longest clip, synthesised or read: a longer one is a typo, not a song.
inline constexpr float kMaxClipSeconds = 600.0f;
/// The sample rates a WAV file may have; other rates than kSampleRate are resampled.
inline constexpr std::uint32_t kMinWavRate = 8000;
inline constexpr std::uint32_t kMaxWavRate = 192000;

/// What a WAV file's header says, read from its bytes before any sample is.
struct WavFormat {
  int channels = 0;
  std::uint32_t rate = 0;
  std::size_t frames = 0;       // at the file's own rate
  std::size_t data_offset = 0;  // of the first sample
  float seconds() const { return rate ? static_cast<float>(static_cast<double>(frames) / rate) : 0.0f; }
};

/// Checks the header of a 16-bit PCM WAV file (mono or stereo, kMinWavRate to kMaxWavRate, at
/// most kMaxClipSeconds long) held in `bytes`. On failure returns nothing and sets `error` to
/// the problem; the caller names the file.
std::optional<WavFormat> read_wav_format(std::string_view bytes, std::string& error);

/// The samples of a file whose header read_wav_format accepted, resampled linearly to
/// kSampleRate.
Clip decode_wav(std::string_view bytes, const WavFormat& format);

}  // namespace horde::audio
