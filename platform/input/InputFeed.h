#pragma once
// The runtime's side of input: the window, an input script or a replay feed key edges here at
// the start of each frame.

#include "platform/Input.h"

namespace horde {

class InputFeed final : public Input {
 public:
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
  /// Marks in `log` every key anyone asks about from now on (nullptr stops): a test's way to
  /// learn which keys the behaviours read.
  void record_queries(std::bitset<kKeyCodeCount>* log) { queried_ = log; }
  void release_all() {
    for (int k = 0; k < kKeyCodeCount; ++k) key_up(static_cast<Key>(k));
  }
};

}  // namespace horde
