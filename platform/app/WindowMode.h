#pragma once
// Fullscreen on and off for the game's window. SDL asks the window manager for fullscreen and
// at once reports the display's size; with no window manager running (a bare X server, a kiosk)
// no one answers, the window keeps its old size and every frame is drawn for a size it does not
// have. There the window is moved and sized over the display by hand, and put back after.

#include <SDL.h>

namespace horde {

class WindowMode {
 public:
  explicit WindowMode(SDL_Window* window) : window_(window) {}

  bool fullscreen() const;
  void set_fullscreen(bool on);

 private:
  SDL_Window* window_;
  bool covering_ = false;  // fullscreen by covering the display by hand
  SDL_Rect windowed_{};    // where the window was before it covered the display
};

}  // namespace horde
