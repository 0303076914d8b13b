#include "app/web/BrowserLoop.h"

#include <emscripten.h>

#include <cstdio>
#include <string>

#include "app/Game.h"
#include "app/StateDump.h"
#include "app/Window.h"

namespace horde {

namespace {

// The page's one game. Its loop outlives the call that started it: the browser unwinds that
// call's stack, so everything the frames use is on the heap.
struct BrowserGame {
  WindowOptions options;
  Runtime* runtime = nullptr;  // owned by the game
  std::unique_ptr<Game> game;
  std::string dump;  // the last dump handed to the page
  bool ended = false;
};

BrowserGame* the_game = nullptr;

void end_game(BrowserGame& b) {
  std::string error;
  const int status = b.game->end(error);
  if (!error.empty()) std::fprintf(stderr, "horde: %s\n", error.c_str());
  b.ended = true;
  emscripten_cancel_main_loop();
  EM_ASM({ if (Module.onGameEnded) Module.onGameEnded($0); }, status);
}

void frame(void* arg) {
  auto& b = *static_cast<BrowserGame*>(arg);
  if (b.ended) return;
  try {
    Game& game = *b.game;
    game.take_events();
    if (!game.running() || game.quitting()) {
      end_game(b);
      return;
    }
    game.step();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "horde: %s\n", e.what());
    b.ended = true;
    emscripten_cancel_main_loop();
    EM_ASM({ if (Module.onGameEnded) Module.onGameEnded(1); });
  }
}

}  // namespace

int run_in_browser(const WindowOptions& options, SettingsStore settings,
                   std::unique_ptr<render::GraphicsContext> context, std::unique_ptr<Runtime> runtime) {
  auto* b = new BrowserGame();
  b->options = options;
  b->runtime = runtime.get();
  b->game = std::make_unique<Game>(b->options, std::move(settings), std::move(context), std::move(runtime));
  std::string error;
  if (const int status = b->game->start(error)) {
    std::fprintf(stderr, "horde: %s\n", error.c_str());
    return status;
  }
  the_game = b;
  // 0 frames a second: at the browser's own pace (requestAnimationFrame), as vsync would.
  emscripten_set_main_loop_arg(frame, b, 0, 1);
  return 0;  // not reached: the call above unwinds to the browser
}

}  // namespace horde

// For tests and bug reports: the state dump the headless runner writes, as JSON text, between
// two frames. Null before the game started.
extern "C" EMSCRIPTEN_KEEPALIVE const char* horde_dump() {
  if (!horde::the_game) return nullptr;
  horde::the_game->dump = horde::dump_state(*horde::the_game->runtime).dump();
  return horde::the_game->dump.c_str();
}
