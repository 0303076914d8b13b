#include "app/Window.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/Game.h"
#include "app/MainLoop.h"
#include "app/Runtime.h"
#include "app/SettingsStore.h"
#include "app/SystemLibraries.h"
#include "render/GraphicsContext.h"
#if defined(__EMSCRIPTEN__)
#include "app/web/BrowserLoop.h"
#endif

namespace horde {

namespace {

constexpr const char* kHeadlessHint =
    "to run without a display use the headless runner: horde run --scene N --frames F (see horde --help)";

}  // namespace

int run_windowed(const WindowOptions& options) {
  // Touches come as finger events only: SDL's mouse copies of them would click twice.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SettingsStore settings = SettingsStore::load(options);

  // SDL falls back on its offscreen driver when there is no display: a window no one sees is
  // no game. Only a driver asked for by name (tests, screenshots) may be one without a screen.
  const char* asked = std::getenv("SDL_VIDEODRIVER");
#if defined(__EMSCRIPTEN__)
  const bool display = true;  // the page's canvas
#else
  auto set = [](const char* name) { return std::getenv(name) && *std::getenv(name); };
  const bool display = set("DISPLAY") || set("WAYLAND_DISPLAY");
#endif
  if (!(asked && *asked) && !display) {
    std::fprintf(stderr, "horde: no display to open a window on (neither DISPLAY nor WAYLAND_DISPLAY is set); %s\n",
                 kHeadlessHint);
    return 1;
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "horde: no display to open a window on (%s); %s\n", SDL_GetError(), kHeadlessHint);
    return 1;
  }
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  const bool asked_for_it = asked && driver == asked;
  if ((driver == "offscreen" || driver == "dummy" || driver == "evdev") && !asked_for_it) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    std::fprintf(stderr, "horde: no display to open a window on (no X11 or Wayland session); %s\n", kHeadlessHint);
    return 1;
  }
  // The driver found is the one the window opens on, and its connection is held until then: a
  // display that refused a second connection for a moment would otherwise let SDL fall back on
  // its offscreen driver, and the game would run with no window at all.
  SDL_SetHint(SDL_HINT_VIDEODRIVER, driver.c_str());
  struct ProbeHold {
    ~ProbeHold() {
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
      SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    }
  } probe_hold;

  render::GraphicsOptions graphics;
  graphics.width = options.width;
  graphics.height = options.height;
#if defined(__EMSCRIPTEN__)
  graphics.api = render::GlApi::es;  // WebGL 2
#else
  graphics.api = options.gles ? render::GlApi::es : render::GlApi::desktop_core;
#endif
  graphics.vsync = settings.settings().vsync;
  // The window opens as a window; the game's first apply of the settings makes it fullscreen
  // the one way every later toggle does.
  std::string error;
  auto context = render::GraphicsContext::open(graphics, &error);
  if (!context) {
    std::fprintf(stderr, "horde: cannot open a window (%s); %s\n", error.c_str(), kHeadlessHint);
    return 1;
  }

  pin_system_libraries();

  std::unique_ptr<Runtime> runtime;
  try {
    runtime = std::make_unique<Runtime>(RuntimeOptions{options.content_dir, options.seed, true});
    std::string report;
    runtime->set_records(RecordsBook::open(options.records.empty() ? records_path() : options.records, report));
    if (!report.empty()) std::fprintf(stderr, "%s\n", report.c_str());
    runtime->open_scene(options.scene);
  } catch (const SceneLoadError& e) {
    std::fprintf(stderr, "horde: %s\n", e.what());
    return 1;
  }
#if defined(__EMSCRIPTEN__)
  try {
    return run_in_browser(options, std::move(settings), std::move(context), std::move(runtime));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "horde: %s\n", e.what());
    return 1;
  }
#endif
  int status = 0;
  try {
    Game game(options, std::move(settings), std::move(context), std::move(runtime));
    status = run_main_loop(game, error);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "horde: %s\n", e.what());
    return 1;
  }
  if (!error.empty()) std::fprintf(stderr, "horde: %s\n", error.c_str());
  return status;
}

}  // namespace horde
