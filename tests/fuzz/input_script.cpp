// libFuzzer target: bytes as a headless runner's input script. Every input must end in a script
// or a message naming its line; odd-sized inputs run against the longest run (2^63 - 1 frames),
// where frame arithmetic would overflow, even-sized ones against a short one.

#include <cstdint>
#include <limits>
#include <string>

#include "app/InputScript.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const long long frames = size % 2 ? std::numeric_limits<long long>::max() : 1000;
  std::string error;
  auto script = horde::parse_script(text, frames, error);
  if (!script && (error.rfind("line ", 0) != 0)) __builtin_trap();  // a refusal names its line
  return 0;
}
