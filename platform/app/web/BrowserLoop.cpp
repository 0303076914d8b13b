#include "app/web/BrowserLoop.h"

#include <emscripten.h>

#include <cstdio>
#include <string>

#include "app/Game.h"
#include "app/StateDump.h"
#include "app/Window.h"
#include "platform/SceneObject.h"
#include "scene/RunningScene.h"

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
  EM_ASM(
      {
        if (Module.onGameEnded) Module.onGameEnded($0);
      },
      status);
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
    EM_ASM({
      if (Module.onGameEnded) Module.onGameEnded(1);
    });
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

// For the browser's frame-rate figures (tests/web/figures.mjs): `zombies` copies of the level's
// walker in rows ahead of the player, all in view, as the desktop's drawing benchmark places
// them, and the quality level chosen (0 the highest). False when no level with a walker runs.
extern "C" EMSCRIPTEN_KEEPALIVE int horde_bench_setup(int zombies, int level) {
  using namespace horde;
  if (!the_game || zombies < 0 || zombies > 1000) return 0;
  RunningScene* running = the_game->runtime->scene();
  if (!running) return 0;
  Scene& scene = *running;
  SceneObject* walker = scene.find_by_name("ZombieWalker").try_get();
  if (!walker) return 0;
  const int per_row = 25;
  for (int i = 0; i < zombies; ++i) {
    const int row = i / per_row, column = i % per_row;
    const float z = -5.0f + static_cast<float>(row) * 1.2f;
    const float half_width = 0.5f * (z + 10.0f);
    const float x = -half_width + (2.0f * half_width) * (static_cast<float>(column) + 0.5f) / per_row;
    scene.spawn(*walker, Vec3(x, 0.0f, z), look_rotation(Vec3(0, 0, -1)));
  }
  auto& quality = the_game->runtime->quality();
  if (level < 0 || level >= static_cast<int>(quality.levels().size())) return 0;
  quality.set_level(level, true);
  return 1;
}
