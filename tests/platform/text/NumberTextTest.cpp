// The portable float text must match the standard library's to the byte: dumps, labels and
// replays written by the browser build are compared with the desktop's.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "text/NumberText.h"

namespace horde::text::detail {
// Compares the portable float writing and reading with std::to_chars and std::from_chars, whose
// results are the expected ones. The functions declared here lead into the code under test, and
// their signatures must match the definitions or the test does not link. Writing is checked over
// edge values, powers of two, game-like numbers and random bit patterns. Reading is checked over a
// list of good and bad texts, as float and as double, and must agree on refusals as well as on
// values.
std::string portable_float_text_for_test(float value);
bool portable_parse_float_for_test(std::string_view text, float& out);
bool portable_parse_double_for_test(std::string_view text, double& out);
}  // namespace horde::text::detail

namespace {

using horde::text::detail::portable_float_text_for_test;
using horde::text::detail::portable_parse_double_for_test;
using horde::text::detail::portable_parse_float_for_test;

// to_chars gives the shortest text that reads back as the same float and adds no terminator, so
// the string is built from the pointer range. 64 bytes are more than a float needs in this form.
std::string library_text(float v) {
  char buffer[64];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
  return std::string(buffer, end);
}

// Copying the bytes keeps the pattern exactly, where a cast would convert the number: 0x3f800000
// becomes 1.0f.
float from_bits(std::uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

TEST(NumberText, PortableTextMatchesTheLibraryOnEveryKindOfFloat) {
  std::vector<float> values = {0.0f,
                               -0.0f,
                               1.0f,
                               -1.0f,
                               0.1f,
                               0.2f,
                               0.3f,
                               1.0f / 3.0f,
                               0.016667f,
                               1e-4f,
                               29.0f,
                               100.0f,
                               1e10f,
                               123456789.0f,
                               16777216.0f,
                               1e-10f,
                               5e-324f,
                               std::numeric_limits<float>::max(),
                               std::numeric_limits<float>::min(),
                               std::numeric_limits<float>::denorm_min(),
                               std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity()};
  // Powers of two and their neighbours: where the rounding gap is lopsided.
  for (int e = -149; e <= 127; ++e) {
    // Runs from the smallest subnormal, 2^-149, to the largest power of two a float holds. At 1.0
    // the next float below is 2^-24 away and the next above 2^-23, so a shortest-digits method
    // that assumes equal gaps can choose the wrong text.
    const float p = std::ldexp(1.0f, e);
    values.insert(values.end(), {p, std::nextafter(p, 0.0f), std::nextafter(p, INFINITY)});
  }
  // Values the game writes: positions in centimetres, times in frames, angles.
  for (int i = -20000; i <= 20000; ++i) values.push_back(static_cast<float>(i) / 100.0f);
  for (int i = 0; i < 2000; ++i) values.push_back(static_cast<float>(i) / 60.0f);
  std::mt19937 random(23);
  for (int i = 0; i < 400000; ++i) {
    const float f = from_bits(static_cast<std::uint32_t>(random()));
    if (!std::isnan(f)) values.push_back(f);
  }
  int mismatches = 0;
  for (const float v : values) {
    const std::string expected = library_text(v);
    const std::string got = portable_float_text_for_test(v);
    // The order of the two conditions matters: the counter rises only on a mismatch. The first ten
    // are printed, and the full count decides the check after the loop.
    if (got != expected && ++mismatches <= 10)
      ADD_FAILURE() << "bits " << std::hex << *reinterpret_cast<const std::uint32_t*>(&v) << ": portable '" << got
                    << "', library '" << expected << "'";
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(portable_float_text_for_test(std::numeric_limits<float>::quiet_NaN()),
            library_text(std::numeric_limits<float>::quiet_NaN()));
}

TEST(NumberText, PortableReadingAcceptsAndRefusesWhatTheLibraryDoes) {
  const char* texts[] = {"0",      "-0",    "1",      "1.",           ".5",     "-.5",      "0.016667", "1e10",  "1E-3",
                         "2.5e+2", "1e",    "1e+",    "e5",           ".",      "-",        "",         "+1",    " 1",
                         "1 ",     "0x10",  "1.5.2",  "inf",          "-INF",   "Infinity", "nan",      "NaN",   "infx",
                         "1e39",   "-1e39", "1e-50",  "1e-40",        "1e-320", "1e-400",   "1e308",    "1e309", "300",
                         "1e-45",  "0e-50", "0.0000", "3.4028235e38", "12abc",  "--1"};
  for (const char* t : texts) {
    // 7 marks an untouched value: from_chars leaves its output alone when it fails, and the
    // portable reader is held to the same.
    float library = 7.0f, portable = 7.0f;
    const std::string_view s(t);
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), library);
    // The whole text has to be used up. For "12abc" from_chars succeeds with 12 but stops after
    // two characters, which counts as a refusal here.
    const bool library_ok = ec == std::errc() && end == s.data() + s.size();
    const bool portable_ok = portable_parse_float_for_test(s, portable);
    EXPECT_EQ(portable_ok, library_ok) << "'" << t << "'";
    if (library_ok && portable_ok) {
      // Bytes are compared because == would take -0 for 0. Two NaNs pass whatever their bits are.
      EXPECT_TRUE(std::memcmp(&library, &portable, sizeof library) == 0 ||
                  (std::isnan(library) && std::isnan(portable)))
          << "'" << t << "': " << library << " vs " << portable;
    }
    if (!portable_ok) EXPECT_EQ(portable, 7.0f) << "'" << t << "' changed the value it refused";

    // Read again as a double because the limits differ: 1e39 is too large for a float but fits a
    // double.
    double library_d = 7.0, portable_d = 7.0;
    const auto [end_d, ec_d] = std::from_chars(s.data(), s.data() + s.size(), library_d);
    const bool library_d_ok = ec_d == std::errc() && end_d == s.data() + s.size();
    EXPECT_EQ(portable_parse_double_for_test(s, portable_d), library_d_ok) << "'" << t << "' as a double";
    if (library_d_ok && !std::isnan(library_d)) EXPECT_EQ(portable_d, library_d) << "'" << t << "' as a double";
  }
}

}  // namespace
