#include "text/NumberText.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <type_traits>

namespace horde::text {

namespace {

#if defined(__cpp_lib_to_chars)
constexpr bool kLibraryHasFloatText = true;
#else
constexpr bool kLibraryHasFloatText = false;
#endif

bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Shortest digits: the fewest significant digits that read back exactly and, of those, the
// text nearest the value. That is the correctly rounded text at that length, or one of its
// neighbours where the value sits on a power of two (the gap below it is half the gap above, so
// the rounded text may fall out while a neighbour still reads back). Sets the digits and the
// decimal exponent of the first one.
void shortest_digits(float value, std::string& digits, int& exponent) {
  char buffer[64];
  for (int precision = 1; precision <= 9; ++precision) {
    std::snprintf(buffer, sizeof buffer, "%.*e", precision - 1, static_cast<double>(value));
    const char* e = std::strchr(buffer, 'e');
    long long mantissa = 0;
    for (const char* p = buffer; p < e; ++p) {
      if (*p != '.') mantissa = mantissa * 10 + (*p - '0');
    }
    const int exp10 = std::atoi(e + 1);
    const double exact = static_cast<double>(value);
    bool found = false;
    long long best = 0;
    int best_exp = 0;
    double best_error = 0.0;
    for (long long candidate : {mantissa, mantissa - 1, mantissa + 1}) {
      // A neighbour that changes the digit count is another length: the loop reaches it.
      const std::string text = std::to_string(candidate);
      if (static_cast<int>(text.size()) != precision) continue;
      char trial[64];
      std::snprintf(trial, sizeof trial, "%se%d", text.c_str(), exp10 - (precision - 1));
      const float back = std::strtof(trial, nullptr);
      if (!same_bits(back, value)) continue;
      const double error = std::fabs(std::strtod(trial, nullptr) - exact);
      if (!found || error < best_error) {
        found = true;
        best = candidate;
        best_exp = exp10;
        best_error = error;
      }
      if (candidate == mantissa) break;  // the rounded text is the nearest there is
    }
    if (!found) continue;
    digits = std::to_string(best);
    exponent = best_exp;
    return;
  }
  // Unreachable: nine significant digits always read back as the same float.
  digits = "0";
  exponent = 0;
}

std::string portable_float_text(float value) {
  if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  std::string sign = std::signbit(value) ? "-" : "";
  if (value == 0.0f) return sign + "0";
  std::string digits;
  int exponent = 0;
  shortest_digits(std::fabs(value), digits, exponent);
  // Trailing zeros are no digits of the shortest text ("1e+01" is "10", digits "1").
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const int n = static_cast<int>(digits.size());

  std::string scientific = digits.substr(0, 1);
  if (n > 1) scientific += "." + digits.substr(1);
  char exp[16];
  std::snprintf(exp, sizeof exp, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
  scientific += exp;

  std::string fixed;
  if (exponent >= n - 1) {
    // A whole number in fixed form is written exactly ("1073741824", not "1073741800"); its
    // length is the same either way.
    char whole[64];
    std::snprintf(whole, sizeof whole, "%.0f", static_cast<double>(std::fabs(value)));
    fixed = whole;
  } else if (exponent >= 0) {
    fixed = digits.substr(0, static_cast<std::size_t>(exponent + 1)) + "." +
            digits.substr(static_cast<std::size_t>(exponent + 1));
  } else {
    fixed = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
  }
  // Ties go to the fixed form.
  return sign + (scientific.size() < fixed.size() ? scientific : fixed);
}

bool equal_nocase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

template <class T>
bool portable_parse(std::string_view text, T& out) {
  std::string_view body = text;
  const bool negative = !body.empty() && body.front() == '-';
  if (negative) body.remove_prefix(1);
  if (equal_nocase(body, "inf") || equal_nocase(body, "infinity")) {
    out = negative ? -std::numeric_limits<T>::infinity() : std::numeric_limits<T>::infinity();
    return true;
  }
  if (equal_nocase(body, "nan")) {
    out = negative ? -std::numeric_limits<T>::quiet_NaN() : std::numeric_limits<T>::quiet_NaN();
    return true;
  }
  // digits [. digits] [e [+-] digits], with at least one digit before the exponent
  std::size_t i = 0, mantissa = 0;
  auto digits = [&] {
    std::size_t start = i;
    while (i < body.size() && std::isdigit(static_cast<unsigned char>(body[i]))) ++i;
    return i - start;
  };
  mantissa += digits();
  if (i < body.size() && body[i] == '.') {
    ++i;
    mantissa += digits();
  }
  if (mantissa == 0) return false;
  if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
    ++i;
    if (i < body.size() && (body[i] == '+' || body[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  if (i != body.size()) return false;
  const std::string copy(text);
  errno = 0;
  const T value = std::is_same_v<T, float> ? std::strtof(copy.c_str(), nullptr) : std::strtod(copy.c_str(), nullptr);
  // Out of range both ways: too large, or so small that it reads as zero.
  if (errno == ERANGE && (std::isinf(value) || value == 0)) return false;
  out = value;
  return true;
}

}  // namespace

std::string float_text(float value) {
  if constexpr (kLibraryHasFloatText) {
#if defined(__cpp_lib_to_chars)
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, end);
#endif
  }
  return portable_float_text(value);
}

namespace {

template <class T>
bool parse(std::string_view text, T& out) {
  if constexpr (kLibraryHasFloatText) {
#if defined(__cpp_lib_to_chars)
    T value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return false;
    out = value;
    return true;
#endif
  }
  return portable_parse(text, out);
}

}  // namespace

bool parse_float(std::string_view text, float& out) { return parse(text, out); }
bool parse_double(std::string_view text, double& out) { return parse(text, out); }

namespace detail {
// For the test that holds the portable forms to the library's on a build that has both.
std::string portable_float_text_for_test(float value) { return portable_float_text(value); }
bool portable_parse_float_for_test(std::string_view text, float& out) { return portable_parse(text, out); }
bool portable_parse_double_for_test(std::string_view text, double& out) { return portable_parse(text, out); }
}  // namespace detail

}  // namespace horde::text
