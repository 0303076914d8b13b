#pragma once
// Keyboard and mouse by key code: held, pressed this frame, released this frame. Fed by the
// window's events or by an input script, at the start of each frame.

#include <array>
#include <cstdint>

#include "platform/Keys.h"

namespace horde {

class Input {
 public:
  bool held(Key key) const { return state(key) & kHeld; }
  /// Went down this frame.
  bool pressed(Key key) const { return state(key) & kPressed; }
  /// Went up this frame.
  bool released(Key key) const { return state(key) & kReleased; }

  // Feeding, by the runtime --------------------------------------------------------------------
  /// Clears this frame's edges; held keys stay held.
  void begin_frame() {
    for (auto& s : states_) s &= kHeld;
  }
  void key_down(Key key) {
    auto& s = slot(key);
    if (!(s & kHeld)) s |= kHeld | kPressed;
  }
  void key_up(Key key) {
    auto& s = slot(key);
    if (s & kHeld) s = static_cast<std::uint8_t>((s & ~kHeld) | kReleased);
  }
  void release_all() {
    for (int k = 0; k < kKeyCodeCount; ++k) key_up(static_cast<Key>(k));
  }

 private:
  static constexpr std::uint8_t kHeld = 1, kPressed = 2, kReleased = 4;
  std::uint8_t state(Key key) const {
    const auto i = static_cast<int>(key);
    return i > 0 && i < kKeyCodeCount ? states_[i] : 0;
  }
  std::uint8_t& slot(Key key) {
    const auto i = static_cast<int>(key);
    return (i > 0 && i < kKeyCodeCount) ? states_[i] : states_[0];
  }
  std::array<std::uint8_t, kKeyCodeCount> states_{};
};

}  // namespace horde
