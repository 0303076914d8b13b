#pragma once
// SDL's keys and mouse buttons as the game's keys.

#include <SDL.h>

#include <optional>

#include "platform/Keys.h"

namespace horde {

/// The game's key for an SDL key code, or none for a key the game has no name for.
std::optional<Key> key_of(SDL_Keycode code);
/// The game's key for an SDL mouse button (left, right, middle), or none.
std::optional<Key> button_of(Uint8 button);

}  // namespace horde
