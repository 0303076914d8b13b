/*
 * Switches the window between windowed and fullscreen by one of two routes. SDL's desktop
 * fullscreen is used when a window manager answers; otherwise the window is laid over the display
 * by hand. covering_ records that the second route is in force, and windowed_ then holds the
 * rectangle to go back to.
 */
#include "app/WindowMode.h"

#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

namespace horde {

namespace {

// Whether a window manager answers for this window: on X, one that follows the desktop hints
// says so on the root window (`_NET_SUPPORTING_WM_CHECK`). Other systems always have one.
bool window_manager_answers(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
  Display* display = info.info.x11.display;
  // True asks only for an atom that already exists; None means no client ever named it, so no such
  // manager has run.
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                        &format, &count, &after, &data);
  // A missing property also returns Success, but with no items, hence the count.
  const bool found = status == Success && data && count == 1;
  if (data) XFree(data);
  return found;
#else
  (void)window;
  return true;
#endif
}

}  // namespace

bool WindowMode::fullscreen() const {
  // The desktop flag has more than one bit, so the masked value is compared with the whole flag.
  return covering_ ||
         (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
}

void WindowMode::set_fullscreen(bool on) {
  if (on == fullscreen()) return;
  // Fullscreen by hand reads as on, so getting past the first check means it is being turned off.
  if (covering_) {
    covering_ = false;
    SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
    SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
    return;
  }
  if (!on || window_manager_answers(window_)) {
    SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    return;
  }
  SDL_Rect display{};
  if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window_), &display) != 0) return;
  SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
  SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
  covering_ = true;
  SDL_SetWindowPosition(window_, display.x, display.y);
  SDL_SetWindowSize(window_, display.w, display.h);
  SDL_RaiseWindow(window_);
}

}  // namespace horde
