#pragma once
// Keyboard and mouse by key code: held, pressed this frame, released this frame. The runtime
// feeds it from the window's events, an input script or a replay, at the start of each frame.

#include <array>
#include <bitset>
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

 protected:
  Input() = default;
  static constexpr std::uint8_t kHeld = 1, kPressed = 2, kReleased = 4;
  std::uint8_t state(Key key) const {
    const auto i = static_cast<int>(key);
    if (i <= 0 || i >= kKeyCodeCount) return 0;
    if (queried_) queried_->set(static_cast<std::size_t>(i));
    return states_[i];
  }
  std::uint8_t& slot(Key key) {
    const auto i = static_cast<int>(key);
    return (i > 0 && i < kKeyCodeCount) ? states_[i] : states_[0];
  }
  std::array<std::uint8_t, kKeyCodeCount> states_{};
  std::bitset<kKeyCodeCount>* queried_ = nullptr;  // every key asked about, while a test listens
};

}  // namespace horde
