#pragma once
// The mouse pointer of the window: captured for looking (relative mode, hidden), or free over
// the screens, where the mouse or the first finger not holding a touch button moves and
// presses it.

#include <SDL.h>

#include <deque>

#include "platform/Math.h"

namespace horde {

class PointerCapture {
 public:
  /// True while the pointer is captured for looking.
  bool captured() const { return relative_; }
  /// Captures or frees the pointer; a capture forgets where the free pointer was.
  void capture(bool want);

  /// The free pointer moved to `pixel` (framebuffer pixels).
  void move_to(glm::vec2 pixel) { pointer_ = pixel; }
  /// A press (true) or release (false) of the free pointer.
  void change(bool down) { changes_.push_back(down); }
  /// A finger event at `pixel`: the first finger down is the pointer until it comes up.
  void finger(Uint32 type, SDL_FingerID id, glm::vec2 pixel);

  /// Takes the next press or release for the frame being drawn: a quick click (both in one
  /// batch of events) must still be seen down by the UI before it is seen up.
  void next_frame();
  /// Where the free pointer is, or (-1, -1) while none is.
  glm::vec2 position() const { return pointer_; }
  bool down() const { return down_; }
  /// True on the first frame the pointer is down; call once a drawn frame.
  bool take_click();

  /// Window units to framebuffer pixels (they differ on high-DPI screens).
  static glm::vec2 to_pixels(SDL_Window* window, glm::ivec2 drawable, float x, float y);

 private:
  bool relative_ = false;
  glm::vec2 pointer_{-1.0f};
  bool down_ = false;
  bool was_down_ = false;
  std::deque<bool> changes_;  // presses and releases, one taken per drawn frame
  SDL_FingerID finger_ = 0;
  bool finger_active_ = false;
};

}  // namespace horde
