/*
 * Translates SDL key codes and mouse button numbers into the game's Key values by plain lookup,
 * keeping no state; a code without a counterpart gives an empty optional.
 */
#include "app/SdlKeys.h"

namespace horde {

std::optional<Key> key_of(SDL_Keycode code) {
  // SDL's codes for letters and digits are their unshifted ASCII characters, so the cast keeps the
  // value: SDLK_a is 'a'.
  if ((code >= SDLK_a && code <= SDLK_z) || (code >= SDLK_0 && code <= SDLK_9)) {
    return key_for_char(static_cast<char>(code));
  }
  switch (code) {
    case SDLK_SPACE:
      return Key::Space;
    case SDLK_ESCAPE:
      return Key::Escape;
    case SDLK_TAB:
      return Key::Tab;
    case SDLK_RETURN:
      return Key::Return;
    case SDLK_BACKSPACE:
      return Key::Backspace;
    case SDLK_DELETE:
      return Key::Delete;
    case SDLK_UP:
      return Key::UpArrow;
    case SDLK_DOWN:
      return Key::DownArrow;
    case SDLK_LEFT:
      return Key::LeftArrow;
    case SDLK_RIGHT:
      return Key::RightArrow;
    case SDLK_LSHIFT:
      return Key::LeftShift;
    case SDLK_RSHIFT:
      return Key::RightShift;
    case SDLK_LCTRL:
      return Key::LeftControl;
    case SDLK_RCTRL:
      return Key::RightControl;
    case SDLK_LALT:
      return Key::LeftAlt;
    case SDLK_RALT:
      return Key::RightAlt;
    default:
      break;
  }
  // Needs F1 to F12 to be consecutive in both enums: SDLK_F5 is 4 past SDLK_F1 and gives Key::F1 +
  // 4.
  if (code >= SDLK_F1 && code <= SDLK_F12) return static_cast<Key>(static_cast<int>(Key::F1) + (code - SDLK_F1));
  return std::nullopt;
}

// SDL numbers the middle button 2 and the right one 3, so subtracting one would swap Mouse1 and
// Mouse2.
std::optional<Key> button_of(Uint8 button) {
  switch (button) {
    case SDL_BUTTON_LEFT:
      return Key::Mouse0;
    case SDL_BUTTON_RIGHT:
      return Key::Mouse1;
    case SDL_BUTTON_MIDDLE:
      return Key::Mouse2;
    default:
      return std::nullopt;
  }
}

}  // namespace horde
