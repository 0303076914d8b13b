#include "app/MainLoop.h"

#include <cstdio>
#include <cstdlib>

#include "app/Game.h"
#include "app/GameEnd.h"

namespace horde {

int run_main_loop(Game& game, std::string& error) {
  if (const int status = game.start(error)) return status;

  // Every end the game can see finishes the recording and the exit dump: a closed window or
  // a quit below, a signal read each frame, and a lost display from inside the X library.
  StopSignals signals;
  on_display_lost([&game] {
    std::string error;
    game.finish(error);
    std::fprintf(stderr, "horde: the display went away; the game ends%s%s\n", error.empty() ? "" : ": ",
                 error.c_str());
  });
  struct Unhook {
    ~Unhook() { on_display_lost({}); }
  } unhook;
  while (game.running()) {
    game.take_events();
    if (StopSignals::caught()) game.quit();
    if (display_connection_gone(game.window())) {
      const int status = game.finish(error);
      std::fprintf(stderr, "horde: the display went away; the game ends\n");
      std::fflush(nullptr);
      std::_Exit(status == 0 ? 1 : status);  // tearing the window down would need the display
    }
    if (game.quitting()) break;
    game.step();
  }
  return game.end(error);
}

}  // namespace horde
