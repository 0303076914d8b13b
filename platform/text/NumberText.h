#pragma once
// Floats to text and back, the same on every standard library. The text is what
// std::to_chars(float) writes: the shortest that reads back as the same float, fixed or with an
// exponent, whichever is shorter. The browser build's library has no floating-point
// to_chars/from_chars, and dumps and replays must read the same from either build.

#include <string>
#include <string_view>

namespace horde::text {

/// The shortest text that reads back as `value` ("0.1", "1e+10", "-inf", "nan").
std::string float_text(float value);

/// Reads all of `text` as one float, as std::from_chars does: an optional '-', digits with an
/// optional point and exponent, or "inf", "infinity", "nan" in any case. No leading blanks, no
/// '+', no hexadecimal. False, with `out` unchanged, on anything else or a finite text out of
/// the float's range.
bool parse_float(std::string_view text, float& out);
/// The same for a double.
bool parse_double(std::string_view text, double& out);

}  // namespace horde::text
