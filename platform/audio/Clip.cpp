/*
 * Turns the bytes of a 16-bit PCM WAV file into a clip at kSampleRate, in two steps.
 * read_wav_format walks the file's chunks, rejects what cannot be played and returns the rate,
 * channel count, frame count and position of the samples. decode_wav trusts that result instead of
 * parsing the header again, so it needs the same bytes and a format that was accepted. Numbers are
 * assembled byte by byte, low byte first, so neither alignment nor the host's byte order matters.
 */
#include "audio/Clip.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace horde::audio {

int Clip::peak() const {
  int best = 0;
  // Widened to int before abs because -32768 has no positive 16-bit counterpart; the peak can
  // therefore be 32768.
  for (std::int16_t s : samples) best = std::max(best, std::abs(static_cast<int>(s)));
  return best;
}

namespace {

std::uint32_t read_u32(const unsigned char* p) {
  // The top byte is made unsigned before its shift: as a plain int, a value of 128 or more would
  // overflow into the sign bit.
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t read_u16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

}  // namespace

std::optional<WavFormat> read_wav_format(std::string_view file, std::string& error) {
  auto fail = [&](const std::string& why) -> std::optional<WavFormat> {
    error = why;
    return std::nullopt;
  };
  const auto* bytes = reinterpret_cast<const unsigned char*>(file.data());
  const std::size_t length = file.size();
  if (length < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0)
    return fail("not a RIFF/WAVE file");

  bool have_format = false, have_data = false;
  WavFormat f;
  std::size_t data_size = 0;
  // Chunks may come in any order; unknown ones (LIST, fact, ...) are skipped.
  std::size_t at = 12;
  while (at + 8 <= length) {
    const unsigned char* chunk = bytes + at;
    const std::size_t size = read_u32(chunk + 4);
    const std::size_t body = at + 8;
    const std::size_t available = length - body;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (size < 16 || size > available) return fail("truncated format chunk");
      const unsigned char* c = chunk + 8;
      std::uint16_t format = read_u16(c);
      // The size test keeps the two bytes at offset 24 inside the chunk; a shorter extensible
      // chunk keeps its code and is rejected as not PCM.
      if (format == kFormatExtensible && size >= 26) format = read_u16(c + 24);  // sub-format GUID
      if (format != kFormatPcm) return fail("not PCM (format " + std::to_string(format) + ")");
      f.channels = read_u16(c + 2);
      f.rate = read_u32(c + 4);
      const int bits = read_u16(c + 14);
      if (bits != 16) return fail(std::to_string(bits) + "-bit samples; only 16-bit is read");
      if (f.channels != 1 && f.channels != 2)
        return fail(std::to_string(f.channels) + " channels; only mono and stereo are read");
      if (f.rate < kMinWavRate || f.rate > kMaxWavRate) {
        return fail("a sample rate of " + std::to_string(f.rate) + " Hz; from " + std::to_string(kMinWavRate) +
                    " to " + std::to_string(kMaxWavRate) + " Hz is read");
      }
      have_format = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (size > available) return fail("truncated data chunk");
      f.data_offset = body;
      data_size = size;
      have_data = true;
    }
    at = body + size + (size & 1);  // chunks are padded to even length
  }
  if (!have_format) return fail("no format chunk");
  if (!have_data) return fail("no data chunk");
  // Computed after the walk, since the data chunk may come before the format chunk. Division drops
  // an incomplete last frame: 10 bytes of stereo give 2 frames.
  f.frames = data_size / (2 * static_cast<std::size_t>(f.channels));
  if (f.seconds() > kMaxClipSeconds) {
    return fail("the clip is " + std::to_string(static_cast<long long>(f.seconds())) + " s long; a clip may be " +
                std::to_string(static_cast<int>(kMaxClipSeconds)) + " s at most");
  }
  return f;
}

Clip decode_wav(std::string_view file, const WavFormat& f) {
  const auto* data = reinterpret_cast<const unsigned char*>(file.data()) + f.data_offset;
  const std::size_t channels = static_cast<std::size_t>(f.channels);
  // The inner min stops the subtraction wrapping when the offset lies past the end of the file.
  const std::size_t frames = std::min(f.frames, (file.size() - std::min(file.size(), f.data_offset)) / (2 * channels));
  auto sample = [&](std::size_t i) { return static_cast<std::int16_t>(read_u16(data + 2 * i)); };

  Clip clip;
  clip.channels = f.channels;
  if (f.rate == static_cast<std::uint32_t>(kSampleRate)) {
    clip.samples.resize(frames * channels);
    for (std::size_t i = 0; i < clip.samples.size(); ++i) clip.samples[i] = sample(i);
    return clip;
  }
  // Linear resampling is plenty for short effects and keeps the device at one format.
  const double step = static_cast<double>(f.rate) / kSampleRate;
  // Counts the output positions up to the last input frame: 4 frames at 22050 Hz give step 0.5 and
  // floor(3 / 0.5) + 1 = 7. Zero frames are handled apart because frames - 1 would wrap.
  const std::size_t out_frames = frames == 0 ? 0 : static_cast<std::size_t>(std::floor((frames - 1) / step)) + 1;
  clip.samples.resize(out_frames * channels);
  for (std::size_t o = 0; o < out_frames; ++o) {
    const double pos = o * step;
    const std::size_t i0 = static_cast<std::size_t>(pos);
    // The last frame has no successor, so it is blended with itself.
    const std::size_t i1 = std::min(i0 + 1, frames - 1);
    const double w = pos - i0;
    for (std::size_t c = 0; c < channels; ++c) {
      const double v = sample(i0 * channels + c) * (1.0 - w) + sample(i1 * channels + c) * w;
      clip.samples[o * channels + c] = static_cast<std::int16_t>(std::lround(v));
    }
  }
  return clip;
}

}  // namespace horde::audio
