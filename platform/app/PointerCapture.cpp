/*
 * Queues presses and releases from mouse and finger and lets one through per frame: next_frame
 * must run before down and take_click are read, or they still see the previous frame's state.
 */
#include "app/PointerCapture.h"

#include <algorithm>

namespace horde {

void PointerCapture::capture(bool want) {
  if (want == relative_) return;
  relative_ = want;
  SDL_SetRelativeMouseMode(want ? SDL_TRUE : SDL_FALSE);
  SDL_ShowCursor(want ? SDL_DISABLE : SDL_ENABLE);
  if (want) {
    pointer_ = {-1.0f, -1.0f};
    down_ = false;
    changes_.clear();
  }
}

void PointerCapture::finger(Uint32 type, SDL_FingerID id, glm::vec2 pixel) {
  if (type == SDL_FINGERDOWN && !finger_active_) {
    finger_active_ = true;
    finger_ = id;
  }
  // While finger 3 is down, finger 7 is ignored; it needs a new press after 3 lifts.
  if (!finger_active_ || id != finger_) return;
  pointer_ = pixel;
  if (type == SDL_FINGERDOWN) changes_.push_back(true);
  if (type == SDL_FINGERUP) {
    changes_.push_back(false);
    finger_active_ = false;
  }
}

void PointerCapture::next_frame() {
  if (!changes_.empty()) {
    down_ = changes_.front();
    changes_.pop_front();
  }
}

bool PointerCapture::take_click() {
  const bool clicked = down_ && !was_down_;
  was_down_ = down_;
  return clicked;
}

glm::vec2 PointerCapture::to_pixels(SDL_Window* window, glm::ivec2 drawable, float x, float y) {
  int w = 1, h = 1;
  SDL_GetWindowSize(window, &w, &h);
  // In a window 800 units wide with 1600 pixels, x = 100 gives 200; max keeps a zero size from
  // dividing.
  return {x * static_cast<float>(drawable.x) / static_cast<float>(std::max(w, 1)),
          y * static_cast<float>(drawable.y) / static_cast<float>(std::max(h, 1))};
}

}  // namespace horde
