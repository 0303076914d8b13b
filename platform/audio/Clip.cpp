#include "audio/Clip.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace horde::audio {

int Clip::peak() const {
  int best = 0;
  for (std::int16_t s : samples) best = std::max(best, std::abs(static_cast<int>(s)));
  return best;
}

namespace {

std::uint32_t read_u32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t read_u16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

}  // namespace

std::optional<Clip> load_wav(const std::filesystem::path& path, std::string& error) {
  const std::string name = path.string();
  auto fail = [&](const std::string& why) -> std::optional<Clip> {
    error = name + ": " + why;
    return std::nullopt;
  };

  std::ifstream in(path, std::ios::binary);
  if (!in) return fail("cannot open file");
  const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), {}};
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
    return fail("not a RIFF/WAVE file");

  bool have_format = false;
  int channels = 0;
  std::uint32_t rate = 0;
  const unsigned char* data = nullptr;
  std::size_t data_size = 0;

  // Chunks may come in any order; unknown ones (LIST, fact, ...) are skipped.
  std::size_t at = 12;
  while (at + 8 <= bytes.size()) {
    const unsigned char* chunk = bytes.data() + at;
    const std::size_t size = read_u32(chunk + 4);
    const std::size_t body = at + 8;
    const std::size_t available = bytes.size() - body;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (size < 16 || size > available) return fail("truncated format chunk");
      const unsigned char* f = chunk + 8;
      std::uint16_t format = read_u16(f);
      if (format == kFormatExtensible && size >= 26) format = read_u16(f + 24);  // sub-format GUID
      if (format != kFormatPcm) return fail("not PCM (format " + std::to_string(format) + ")");
      channels = read_u16(f + 2);
      rate = read_u32(f + 4);
      const int bits = read_u16(f + 14);
      if (bits != 16) return fail(std::to_string(bits) + "-bit samples; only 16-bit is read");
      if (channels != 1 && channels != 2)
        return fail(std::to_string(channels) + " channels; only mono and stereo are read");
      if (rate == 0) return fail("sample rate 0");
      have_format = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (size > available) return fail("truncated data chunk");
      data = chunk + 8;
      data_size = size;
    }
    at = body + size + (size & 1);  // chunks are padded to even length
  }
  if (!have_format) return fail("no format chunk");
  if (!data) return fail("no data chunk");

  const std::size_t frames = data_size / (2 * channels);
  std::vector<std::int16_t> raw(frames * channels);
  for (std::size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<std::int16_t>(read_u16(data + 2 * i));

  Clip clip;
  clip.channels = channels;
  if (rate == static_cast<std::uint32_t>(kSampleRate)) {
    clip.samples = std::move(raw);
    return clip;
  }
  // Linear resampling is plenty for short effects and keeps the device at one format.
  const double step = static_cast<double>(rate) / kSampleRate;
  const std::size_t out_frames = frames == 0 ? 0 : static_cast<std::size_t>(std::floor((frames - 1) / step)) + 1;
  clip.samples.resize(out_frames * channels);
  for (std::size_t o = 0; o < out_frames; ++o) {
    const double pos = o * step;
    const std::size_t i0 = static_cast<std::size_t>(pos);
    const std::size_t i1 = std::min(i0 + 1, frames - 1);
    const double w = pos - i0;
    for (int c = 0; c < channels; ++c) {
      const double v = raw[i0 * channels + c] * (1.0 - w) + raw[i1 * channels + c] * w;
      clip.samples[o * channels + c] = static_cast<std::int16_t>(std::lround(v));
    }
  }
  return clip;
}

}  // namespace horde::audio
