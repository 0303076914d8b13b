/*
 * Writes WAV files byte by byte, reads them back through read_wav_format and decode_wav, and
 * compares the samples. The writer takes its header fields from a WavSpec, so a test can declare a
 * format that the reader must refuse. Format errors come from the first step, and decoding runs
 * only once that has succeeded.
 */
#include "audio/Clip.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace horde::audio {
namespace {

namespace fs = std::filesystem;

void put16(std::ofstream& out, std::uint32_t v) { out.put(char(v & 0xFF)).put(char((v >> 8) & 0xFF)); }
// WAV numbers are little-endian, so the low half goes first: 0x00010002 is written 02 00 01 00.
void put32(std::ofstream& out, std::uint32_t v) { put16(out, v & 0xFFFF), put16(out, v >> 16); }

struct WavSpec {
  int channels = 1;
  std::uint32_t rate = kSampleRate;
  int bits = 16;
  int format = 1;
  bool extra_chunk = false;  // a LIST chunk of odd size before the data, as editors write
};

void write_wav(const fs::path& path, const std::vector<std::int16_t>& samples, const WavSpec& s) {
  std::ofstream out(path, std::ios::binary);
  // Samples are written as 16 bits whatever s.bits says; the 8-bit case changes the header alone.
  const std::uint32_t data_bytes = static_cast<std::uint32_t>(samples.size() * 2);
  const std::uint32_t extra_bytes = s.extra_chunk ? 8 + 3 + 1 : 0;
  out.write("RIFF", 4);
  // This size counts all that follows it: "WAVE" (4), the format chunk (8 + 16), the extra chunk
  // and the data chunk with its 8-byte header. 100 samples give 4 + 24 + 0 + 8 + 200 = 236 in a
  // file of 244 bytes.
  put32(out, 4 + 24 + extra_bytes + 8 + data_bytes);
  out.write("WAVEfmt ", 8);
  put32(out, 16);
  put16(out, s.format);
  put16(out, s.channels);
  put32(out, s.rate);
  put32(out, s.rate * s.channels * s.bits / 8);
  put16(out, s.channels * s.bits / 8);
  put16(out, s.bits);
  if (s.extra_chunk) {
    out.write("LIST", 4);
    // The pad byte is not part of the declared size, so a reader that skips just 3 bytes looks for
    // the data chunk one byte early.
    put32(out, 3);
    out.write("abc\0", 4);  // three bytes and the pad byte
  }
  out.write("data", 4);
  put32(out, data_bytes);
  for (std::int16_t v : samples) put16(out, static_cast<std::uint16_t>(v));
}

// The reader's two steps, as the scene loader takes them on a file's bytes.
std::optional<Clip> load_wav(const fs::path& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open " + path.string();
    return std::nullopt;
  }
  const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  const auto format = read_wav_format(bytes, error);
  if (!format) return std::nullopt;
  return decode_wav(bytes, *format);
}

class WavFile : public ::testing::Test {
 protected:
  horde::testing::TempDir dir_{"horde-wav"};
  // Needs dir_ declared above it, as members are initialised in order of declaration.
  fs::path path_ = dir_.file("clip.wav");
};

TEST_F(WavFile, RoundTripsMonoAndStereo) {
  std::vector<std::int16_t> samples;
  // Steps of 37 run from -32768 to near the top and wrap once, so both signs and large values are
  // covered.
  for (int i = 0; i < 2000; ++i) samples.push_back(static_cast<std::int16_t>((i * 37) % 65536 - 32768));
  for (int channels : {1, 2}) {
    for (bool extra : {false, true}) {
      write_wav(path_, samples, {.channels = channels, .extra_chunk = extra});
      std::string error;
      const auto clip = load_wav(path_, error);
      ASSERT_TRUE(clip) << error;
      EXPECT_EQ(clip->channels, channels);
      EXPECT_EQ(clip->samples, samples);
      EXPECT_FLOAT_EQ(clip->duration(), 2000.0f / channels / kSampleRate);
    }
  }
}

TEST_F(WavFile, OtherRatesAreResampled) {
  // 22050 Hz ramp: twice the frames at 44100 Hz, values in between interpolated.
  std::vector<std::int16_t> ramp;
  for (int i = 0; i < 1000; ++i) ramp.push_back(static_cast<std::int16_t>(i * 10));
  write_wav(path_, ramp, {.rate = 22050});
  std::string error;
  const auto clip = load_wav(path_, error);
  ASSERT_TRUE(clip) << error;
  // Each of the 999 gaps gains one midpoint and nothing follows the last frame: 1000 + 999 = 1999.
  // The first midpoint is (0 + 10) / 2 = 5.
  EXPECT_EQ(clip->frames(), 1999u);
  EXPECT_NEAR(clip->duration(), 1000.0f / 22050, 1e-4f);
  EXPECT_EQ(clip->samples[0], 0);
  EXPECT_EQ(clip->samples[1], 5);
  EXPECT_EQ(clip->samples[2], 10);
  EXPECT_EQ(clip->samples.back(), 9990);
}

TEST_F(WavFile, RefusesWhatItCannotRead) {
  std::string error;
  EXPECT_FALSE(load_wav(path_, error));  // not written yet
  EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
  EXPECT_NE(error.find(path_.string()), std::string::npos) << "names the file: " << error;

  const std::vector<std::int16_t> some(100, 1);
  const std::pair<WavSpec, const char*> bad[] = {
      {{.bits = 8}, "8-bit"},
      {{.format = 3}, "not PCM"},
      {{.channels = 6}, "6 channels"},
  };
  for (const auto& [format, expected] : bad) {
    write_wav(path_, some, format);
    EXPECT_FALSE(load_wav(path_, error));
    EXPECT_NE(error.find(expected), std::string::npos) << error;
  }

  // The outer header passes, but the 4 bytes left are too few for a chunk header.
  std::ofstream(path_, std::ios::binary) << "RIFF....WAVEjunk";
  EXPECT_FALSE(load_wav(path_, error));
  EXPECT_NE(error.find("no format chunk"), std::string::npos) << error;
  std::ofstream(path_, std::ios::binary) << "ID3 not a wave file at all";
  EXPECT_FALSE(load_wav(path_, error));
  EXPECT_NE(error.find("RIFF"), std::string::npos) << error;

  // Data chunk claiming more bytes than the file holds.
  write_wav(path_, some, {});
  // Cuts into the samples alone: the header still declares 200 bytes and 150 remain.
  fs::resize_file(path_, fs::file_size(path_) - 50);
  EXPECT_FALSE(load_wav(path_, error));
  EXPECT_NE(error.find("truncated"), std::string::npos) << error;
}

}  // namespace
}  // namespace horde::audio
