#pragma once
// The ends of the windowed game that come from outside it: a signal (Ctrl-C, kill, the
// terminal closing, Ctrl-\) and the display going away. Each must still let the game finish
// its recording and its exit dump, so that nothing a player made is lost.

#include <functional>

struct SDL_Window;

namespace horde {

/// Catches SIGINT, SIGTERM, SIGHUP and SIGQUIT while it lives, and ignores SIGPIPE (the
/// handlers before it come back after). A caught signal only sets a flag, which the main loop
/// reads between frames.
class StopSignals {
 public:
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  /// The signal caught since this was made, or 0.
  static int caught();
};

/// Calls `last_words` when the connection to the X display breaks, then ends the process
/// with status 1: the X library allows no return from there. An empty function removes it;
/// does nothing when the game is not on X.
void on_display_lost(std::function<void()> last_words);

/// Checked each frame, for the end the X library does not always report: true once the
/// window's connection to its X display is gone (its socket closed under it). False when the
/// window is not on X.
bool display_connection_gone(SDL_Window* window);

}  // namespace horde
