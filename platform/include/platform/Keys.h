#pragma once
// Key codes. Digit and letter keys carry the character code of the digit or lower-case letter
// (key 1 is 49, key Q is 113); every other key and the mouse buttons have named codes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace horde {

enum class Key : std::int32_t {
  None = 0,
  Backspace = 8,
  Tab = 9,
  Return = 13,
  Escape = 27,
  Space = 32,
  Alpha0 = '0',
  Alpha1,
  Alpha2,
  Alpha3,
  Alpha4,
  Alpha5,
  Alpha6,
  Alpha7,
  Alpha8,
  Alpha9,
  A = 'a',
  B,
  C,
  D,
  E,
  F,
  G,
  H,
  I,
  J,
  K,
  L,
  M,
  N,
  O,
  P,
  Q,
  R,
  S,
  T,
  U,
  V,
  W,
  X,
  Y,
  Z,
  Delete = 127,
  UpArrow = 273,
  DownArrow,
  RightArrow,
  LeftArrow,
  F1 = 282,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  RightShift = 303,
  LeftShift,
  RightControl,
  LeftControl,
  RightAlt,
  LeftAlt,
  Mouse0 = 323,  // left button
  Mouse1,        // right button
  Mouse2,        // middle button
};

inline constexpr int kKeyCodeCount = 512;

/// The key of a digit or lower-case letter character ('1' -> Alpha1, 'q' -> Q).
constexpr Key key_for_char(char c) { return static_cast<Key>(static_cast<unsigned char>(c)); }

/// Parses a key as written in input scripts and scene files: a digit or lower-case letter
/// ("1", "q"), or a name ("Tab", "Escape", "Space", "Mouse0", "LeftShift", "F1", ...).
std::optional<Key> parse_key(std::string_view text);

/// The script name of a key ("1", "q", "Tab"); "None" for Key::None.
std::string key_name(Key key);

}  // namespace horde
