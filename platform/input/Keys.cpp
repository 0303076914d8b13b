/*
 * Converts keys to and from their text names. Digits and lower-case letters are their own names,
 * the other named keys come from one table read in both directions, so a name written by key_name
 * for a table key is read back by parse_key.
 */
#include "platform/Keys.h"

#include <array>
#include <utility>

namespace horde {

namespace {
// The size must equal the number of rows: a spare element would have an empty name, which empty
// text would match in parse_key.
constexpr std::array<std::pair<std::string_view, Key>, 32> kNamed{{
    {"Tab", Key::Tab},
    {"Escape", Key::Escape},
    {"Space", Key::Space},
    {"Return", Key::Return},
    {"Backspace", Key::Backspace},
    {"Delete", Key::Delete},
    {"Mouse0", Key::Mouse0},
    {"Mouse1", Key::Mouse1},
    {"Mouse2", Key::Mouse2},
    {"UpArrow", Key::UpArrow},
    {"DownArrow", Key::DownArrow},
    {"LeftArrow", Key::LeftArrow},
    {"RightArrow", Key::RightArrow},
    {"LeftShift", Key::LeftShift},
    {"RightShift", Key::RightShift},
    {"LeftControl", Key::LeftControl},
    {"RightControl", Key::RightControl},
    {"LeftAlt", Key::LeftAlt},
    {"RightAlt", Key::RightAlt},
    {"F1", Key::F1},
    {"F2", Key::F2},
    {"F3", Key::F3},
    {"F4", Key::F4},
    {"F5", Key::F5},
    {"F6", Key::F6},
    {"F7", Key::F7},
    {"F8", Key::F8},
    {"F9", Key::F9},
    {"F10", Key::F10},
    {"F11", Key::F11},
    {"F12", Key::F12},
    {"None", Key::None},
}};
}  // namespace

// Case matters: "w" is a key, "W" is not.
std::optional<Key> parse_key(std::string_view text) {
  if (text.size() == 1) {
    const char c = text[0];
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z')) return key_for_char(c);
    return std::nullopt;
  }
  for (const auto& [name, key] : kNamed) {
    if (name == text) return key;
  }
  return std::nullopt;
}

std::string key_name(Key key) {
  const int code = static_cast<int>(key);
  if ((code >= '0' && code <= '9') || (code >= 'a' && code <= 'z')) return std::string(1, static_cast<char>(code));
  for (const auto& [name, k] : kNamed) {
    if (k == key) return std::string(name);
  }
  // A key without a name gets its decimal code, which parse_key does not read back as that key.
  return std::to_string(code);
}

}  // namespace horde
