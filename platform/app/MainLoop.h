#pragma once
// The desktop's main loop: it drives the game's step at the display's pace until the game
// ends, and sees the ends that come from outside (a signal, the display lost). A browser build
// drives the same step from its own loop in place of this one.

#include <string>

namespace horde {

class Game;

/// Starts the game, steps it until it ends, and finishes it; returns the exit status, with
/// `error` set when the recording or the dump failed.
int run_main_loop(Game& game, std::string& error);

}  // namespace horde
