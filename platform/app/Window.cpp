#include "app/Window.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

#include "app/GameEnd.h"
#include "app/Replay.h"
#include "app/Runtime.h"
#include "app/Settings.h"
#include "app/SettingsScreen.h"
#include "app/SharedSettings.h"
#include "app/WindowMode.h"
#include "audio/AudioDevice.h"
#include "platform/Camera.h"
#include "platform/SceneObject.h"
#include "platform/Ui.h"
#include "render/GraphicsContext.h"
#include "render/ImageEffectBackend.h"
#include "render/Renderer.h"
#include "app/StateDump.h"
#include "scene/RunningScene.h"
#include "ui/Screens.h"
#include "ui/UiDrawer.h"

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <link.h>
#endif

namespace horde {

namespace {

#if defined(__SANITIZE_ADDRESS__)
// The GL driver and the X and D-Bus libraries SDL loads keep allocations for the life of the
// process and are unloaded on the way out, after which the leak checker can only call them
// "unknown module". Kept loaded, their file names show and tests/lsan.supp can name them.
void pin_system_libraries() {
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void*) {
        const std::string path = info->dlpi_name ? info->dlpi_name : "";
        for (const char* part :
             {"/dri/", "_mesa", "libglapi", "libLLVM", "libgallium", "libGLX", "libEGL", "libX", "libxcb", "libdbus"}) {
          if (path.find(part) != std::string::npos) {
            dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            break;
          }
        }
        return 0;
      },
      nullptr);
}
#else
void pin_system_libraries() {}
#endif

// The longest frame the game is told about: after a stall (a window drag, a debugger) the game
// moves on by this much rather than by the whole stall.
constexpr float kMaxFrameTime = 0.25f;

constexpr const char* kHeadlessHint =
    "to run without a display use the headless runner: horde run --scene N --frames F (see horde --help)";

std::optional<Key> key_of(SDL_Keycode code) {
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
  if (code >= SDLK_F1 && code <= SDLK_F12) return static_cast<Key>(static_cast<int>(Key::F1) + (code - SDLK_F1));
  return std::nullopt;
}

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

class Game {
 public:
  Game(const WindowOptions& options, Settings settings, std::filesystem::path settings_file,
       std::unique_ptr<render::GraphicsContext> context, std::unique_ptr<Runtime> runtime)
      : options_(options),
        settings_(settings),
        settings_file_(std::move(settings_file)),
        context_(std::move(context)),
        runtime_(std::move(runtime)),
        renderer_(*context_),
        ui_(*context_),
        screens_(*context_),
        mode_(context_->window()) {
    renderer_.set_quality(&runtime_->quality());
    apply_settings();
    runtime_->set_ui_listener([this](const UiAction& a) { pending_ui_.push_back(a); });
    // What this device's graphics refused goes into the recording: the headless replay has
    // no graphics to ask, and must turn the same effects off.
    render::set_shader_refusal_listener([this](const std::string& file) { refused_shaders_.push_back(file); });
  }
  ~Game() { render::set_shader_refusal_listener({}); }

  int run(std::string& error);

 private:
  void handle(const SDL_Event& e);
  void key(SDL_Keycode code, bool down, bool repeat);
  void edge(Key k, bool down);
  void release_held();
  bool captured() const {
    // The touch layout takes fingers only: the mouse still looks and fires meanwhile.
    return focused_ && !screens_.open() && !runtime_->pointer_visible();
  }
  void apply_pointer();
  void apply_settings();
  void save_settings_now();
  bool write_dump(bool screen_up = false);
  int finish(std::string& error);
  void draw(float real_dt);
  glm::vec2 pointer_pixels(float x, float y) const;

  const WindowOptions& options_;
  Settings settings_;
  std::filesystem::path settings_file_;
  std::unique_ptr<render::GraphicsContext> context_;
  std::unique_ptr<Runtime> runtime_;
  render::Renderer renderer_;
  ui::UiDrawer ui_;
  SettingsScreen screens_;  // after ui_: its ImGui context goes first
  WindowMode mode_;
  std::unique_ptr<ReplayWriter> recorder_;
  std::ofstream dump_;
  bool dump_failed_ = false;  // a dump could not be written: the game ends with status 1
  bool finished_ = false;
  bool shared_unsaved_ = false;  // a scene slider changed a setting not yet saved

  // What the next frame gets.
  FrameInput next_;
  std::vector<UiAction> pending_ui_;
  std::vector<std::string> refused_shaders_;  // since the last recorded frame
  bool dump_after_ = false;
  std::unordered_set<int> held_;  // keys the runtime has been told are down

  glm::vec2 pointer_{-1.0f};
  bool pointer_down_ = false;
  bool pointer_was_down_ = false;
  // Presses and releases, one taken per drawn frame: a quick click (both in one batch of
  // events) must still be seen down by the UI before it is seen up.
  std::deque<bool> pointer_changes_;
  SDL_FingerID finger_ = 0;
  bool finger_active_ = false;
  // Fingers holding touch-layout buttons, each its own: walk, turn and fire at once.
  struct Hold {
    Ref<SceneObject> object;
    int index;  // which button of the object
    Key key;
  };
  std::vector<std::pair<SDL_FingerID, Hold>> holds_;
  bool touch_seen_ = false;
  bool touch_recorded_ = false;  // the touch layout as the replay knows it
  bool hold_press(SDL_FingerID finger, glm::vec2 pixel);
  bool hold_release(SDL_FingerID finger);
  bool focused_ = true;
  float view_fov_ = 0.0f;  // degrees the last picture was drawn at; 0 with no camera
  bool relative_ = false;
  bool quit_ = false;
};

void Game::edge(Key k, bool down) {
  const int code = static_cast<int>(k);
  if (down == held_.contains(code)) return;  // the runtime already knows
  if (down)
    held_.insert(code);
  else
    held_.erase(code);
  next_.keys.push_back({k, down});
}

void Game::release_held() {
  std::vector<int> held(held_.begin(), held_.end());
  std::sort(held.begin(), held.end());  // a stable order, for replays
  for (int code : held) edge(static_cast<Key>(code), false);
}

void Game::key(SDL_Keycode code, bool down, bool repeat) {
  if (code == SDLK_F11) {
    if (down && !repeat) {
      settings_.fullscreen = !settings_.fullscreen;
      apply_settings();
      save_settings_now();
    }
    return;
  }
  if (code == SDLK_F9) {
    if (!down || repeat) return;
    if (!screens_.open()) {
      dump_after_ = true;
      return;
    }
    // No frame runs while a screen is up: the dump is taken now, as the player sees it.
    if (dump_.is_open()) {
      write_dump(true);
      if (recorder_) {
        ReplayFrame paused;
        paused.paused_dump = true;
        recorder_->write(paused);
      }
    }
    return;
  }
  if (code == SDLK_ESCAPE && (captured() || screens_.open())) {
    // The game never sees this Escape: it pauses play or steps back out of the screens.
    if (!down || repeat) return;
    if (!screens_.open()) {
      release_held();
      screens_.show(SettingsScreen::Page::Pause);
    } else if (screens_.back().settings_closed) {
      save_settings_now();
    }
    apply_pointer();
    return;
  }
  if (repeat || screens_.open()) return;
  if (auto k = key_of(code)) edge(*k, down);
}

glm::vec2 Game::pointer_pixels(float x, float y) const {
  // Window units to framebuffer pixels (they differ on high-DPI screens).
  int w = 1, h = 1;
  SDL_GetWindowSize(context_->window(), &w, &h);
  const glm::ivec2 px = context_->drawable_size();
  return {x * static_cast<float>(px.x) / static_cast<float>(std::max(w, 1)),
          y * static_cast<float>(px.y) / static_cast<float>(std::max(h, 1))};
}

void Game::handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      quit_ = true;
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      key(e.key.keysym.sym, e.type == SDL_KEYDOWN, e.key.repeat != 0);
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) break;
      if (relative_) {
        // Scaled here, by the zoom the player sees, so the recorded look is what the game turned.
        const float invert = settings_.invert_look ? -1.0f : 1.0f;
        const float degrees = settings_.mouse_sensitivity * look_scale(settings_, view_fov_);
        next_.look.x += static_cast<float>(e.motion.xrel) * degrees;
        next_.look.y -= static_cast<float>(e.motion.yrel) * degrees * invert;
      } else {
        pointer_ = pointer_pixels(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
      }
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (e.button.which == SDL_TOUCH_MOUSEID) break;
      const bool down = e.type == SDL_MOUSEBUTTONDOWN;
      if (relative_) {
        if (auto k = button_of(e.button.button)) edge(*k, down);
      } else if (e.button.button == SDL_BUTTON_LEFT) {
        pointer_ = pointer_pixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
        pointer_changes_.push_back(down);
      }
      break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION: {
      const glm::ivec2 size = context_->drawable_size();
      const glm::vec2 at{e.tfinger.x * static_cast<float>(size.x), e.tfinger.y * static_cast<float>(size.y)};
      if (e.type == SDL_FINGERDOWN && !touch_seen_) {
        touch_seen_ = true;
        runtime_->set_touch_controls(true);
        apply_pointer();
      }
      // A finger on a touch-layout button holds it; every other finger may be the pointer.
      if (e.type == SDL_FINGERDOWN && !screens_.open() && hold_press(e.tfinger.fingerId, at)) break;
      if (e.type == SDL_FINGERUP && hold_release(e.tfinger.fingerId)) break;
      // The first other finger is the pointer: it presses and releases on-screen buttons.
      if (e.type == SDL_FINGERDOWN && !finger_active_) {
        finger_active_ = true;
        finger_ = e.tfinger.fingerId;
      }
      if (!finger_active_ || e.tfinger.fingerId != finger_) break;
      const glm::ivec2 px = context_->drawable_size();
      pointer_ = {e.tfinger.x * static_cast<float>(px.x), e.tfinger.y * static_cast<float>(px.y)};
      if (e.type == SDL_FINGERDOWN) pointer_changes_.push_back(true);
      if (e.type == SDL_FINGERUP) {
        pointer_changes_.push_back(false);
        finger_active_ = false;
      }
      break;
    }
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        focused_ = false;
        release_held();
      } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
        focused_ = true;
      }
      break;
    default:
      break;
  }
}

bool Game::hold_press(SDL_FingerID finger, glm::vec2 pixel) {
  RunningScene* scene = runtime_->scene();
  if (!scene) return false;
  Button* button = ui::UiDrawer::button_at(*scene, pixel, context_->drawable_size());
  if (!button || !in_touch_layout(button->object())) return false;
  SceneObject& o = button->object();
  int index = 0;
  while (o.find<Button>(static_cast<std::size_t>(index)) != button) ++index;
  holds_.push_back({finger, Hold{o.ref(), index, button->key}});
  button->press();
  return true;
}

bool Game::hold_release(SDL_FingerID finger) {
  auto it = std::find_if(holds_.begin(), holds_.end(), [&](const auto& h) { return h.first == finger; });
  if (it == holds_.end()) return false;
  const Hold hold = it->second;
  holds_.erase(it);
  Button* button = nullptr;
  if (SceneObject* o = hold.object.try_get()) button = o->find<Button>(static_cast<std::size_t>(hold.index));
  if (button)
    button->release();
  else
    runtime_->queue_key(hold.key, false);  // its scene went: the key must still come up
  return true;
}

void Game::apply_pointer() {
  const bool want = captured();
  if (want == relative_) return;
  relative_ = want;
  SDL_SetRelativeMouseMode(want ? SDL_TRUE : SDL_FALSE);
  SDL_ShowCursor(want ? SDL_DISABLE : SDL_ENABLE);
  if (want) {
    pointer_ = {-1.0f, -1.0f};
    pointer_down_ = false;
    pointer_changes_.clear();
  }
}

void Game::apply_settings() {
  runtime_->audio().set_mix(settings_.master_volume, settings_.music_volume, settings_.effects_volume);
  mode_.set_fullscreen(settings_.fullscreen);
  context_->set_vsync(settings_.vsync);
  runtime_->set_touch_controls(settings_.touch_controls || touch_seen_);
  share_settings(*runtime_, settings_);
}

void Game::save_settings_now() {
  std::string error;
  if (!save_settings(settings_file_, settings_, error))
    std::fprintf(stderr, "horde: settings not saved: %s\n", error.c_str());
}

bool Game::write_dump(bool screen_up) {
  if (!dump_.is_open() || dump_failed_) return !dump_failed_;
  dump_ << dump_state(*runtime_, screen_up).dump() << '\n' << std::flush;
  if (!dump_) {
    dump_failed_ = true;
    std::fprintf(stderr, "horde: cannot write the dump file %s (frame %lld)\n", options_.dump.c_str(),
                 static_cast<long long>(runtime_->clock().frame()));
  }
  return !dump_failed_;
}

// The exit dump and the recording's last lines, once, on whichever end comes first.
int Game::finish(std::string& error) {
  if (finished_) return 0;
  finished_ = true;
  int status = write_dump() ? 0 : 1;
  if (recorder_ && !recorder_->finish()) {
    error = "the replay file " + options_.record + " could not be written completely";
    status = 1;
  }
  return status;
}

void Game::draw(float real_dt) {
  if (!pointer_changes_.empty()) {
    pointer_down_ = pointer_changes_.front();
    pointer_changes_.pop_front();
  }
  const glm::ivec2 size = context_->drawable_size();
  RunningScene* scene = runtime_->scene();
  if (scene) {
    // The player's field of view scales the game's own (a scope still zooms), for the picture
    // only: the scene, and so every dump and replay, keeps the game's value.
    const render::ViewOptions view{settings_.field_of_view / 60.0f};
    const Camera* camera = scene->view_camera();
    view_fov_ = camera ? view.shown_field_of_view(camera->field_of_view) : 0.0f;
    renderer_.draw(*scene, size, view);
  } else {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, size.x, size.y);
    glClearColor(0.05f, 0.05f, 0.06f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
  }

  // The screens over the game take the pointer first; the scene's UI gets it otherwise.
  const bool menu_button = scene && scene->build_index() == 0 && runtime_->screen_with_buttons();
  const bool screens_up = screens_.open();
  const glm::vec2 ui_pointer = relative_ || screens_up ? glm::vec2(-1.0f) : pointer_;
  if (scene) {
    ui_.set_pointer(ui_pointer, pointer_down_ && !screens_up);
    ui_.draw(*scene, size, real_dt);
  }
  const auto outcome =
      screens_.draw(settings_, size, relative_ ? glm::vec2(-1.0f) : pointer_, pointer_down_, real_dt, menu_button);
  // Escape freed the pointer; a click anywhere off the pause screen takes it back.
  const bool clicked = pointer_down_ && !pointer_was_down_;
  pointer_was_down_ = pointer_down_;
  if (screens_up && screens_.page() == SettingsScreen::Page::Pause && clicked && !outcome.pointer_over) screens_.back();
  if (outcome.settings_changed) apply_settings();
  // The quality panel's slider moved the shared brightness: the screen shows it, and it is
  // saved once the drag ends.
  if (take_shared_settings(*runtime_, settings_)) shared_unsaved_ = true;
  if (outcome.settings_closed || (shared_unsaved_ && !pointer_down_)) {
    save_settings_now();
    shared_unsaved_ = false;
  }
  if (outcome.quit) quit_ = true;
  runtime_->cover_touch_layout(screens_.open());
  context_->swap();
}

int Game::run(std::string& error) {
  if (!options_.dump.empty()) {
    dump_.open(options_.dump, std::ios::app);
    if (!dump_) {
      error = "cannot write the dump file " + options_.dump;
      return 2;
    }
  }
  if (!options_.record.empty()) {
    recorder_ = ReplayWriter::open(options_.record, {options_.scene, options_.seed}, error);
    if (!recorder_) return 2;
  }

  // Every end the game can see finishes the recording and the exit dump: a closed window or
  // a quit below, a signal read each frame, and a lost display from inside the X library.
  StopSignals signals;
  on_display_lost([this] {
    std::string error;
    finish(error);
    std::fprintf(stderr, "horde: the display went away; the game ends%s%s\n", error.empty() ? "" : ": ",
                 error.c_str());
  });
  struct Unhook {
    ~Unhook() { on_display_lost({}); }
  } unhook;
  Uint64 last = SDL_GetPerformanceCounter();
  const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
  while (!quit_ && !runtime_->quit_requested()) {
    apply_pointer();
    SDL_Event e;
    while (SDL_PollEvent(&e)) handle(e);
    if (StopSignals::caught()) quit_ = true;
    if (display_connection_gone(context_->window())) {
      const int status = finish(error);
      std::fprintf(stderr, "horde: the display went away; the game ends\n");
      std::fflush(nullptr);
      std::_Exit(status == 0 ? 1 : status);  // tearing the window down would need the display
    }
    if (quit_) break;
    runtime_->cover_touch_layout(screens_.open());
    const Uint64 now = SDL_GetPerformanceCounter();
    const float real_dt =
        std::clamp(static_cast<float>(static_cast<double>(now - last) / frequency), 1e-4f, kMaxFrameTime);
    last = now;

    if (!screens_.open()) {
      next_.dt = real_dt;
      ReplayFrame recorded;
      if (recorder_) {
        recorded.dt = next_.dt;
        recorded.keys = next_.keys;
        recorded.look = next_.look;
        recorded.ui = pending_ui_;
        recorded.dump = dump_after_ && dump_;
        if (runtime_->touch_controls() != touch_recorded_)
          recorded.touch = touch_recorded_ = runtime_->touch_controls();
      }
      recorded.settings = runtime_->take_setting_changes();
      pending_ui_.clear();
      runtime_->frame(next_);
      recorded.refused_shaders = std::move(refused_shaders_);
      refused_shaders_.clear();
      if (recorder_) recorder_->write(recorded);
      if (dump_after_) write_dump();
      dump_after_ = false;
      next_ = FrameInput();
    } else {
      // Frozen: motion made while a screen is up is not looking.
      next_.look = {0.0f, 0.0f};
      pending_ui_.clear();
    }
    draw(real_dt);
  }
  if (shared_unsaved_) save_settings_now();
  return finish(error);
}

}  // namespace

int run_windowed(const WindowOptions& options) {
  // Touches come as finger events only: SDL's mouse copies of them would click twice.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  const std::filesystem::path settings_file = options.settings.empty() ? settings_path() : options.settings;
  std::string report;
  Settings settings = load_settings(settings_file, report);
  if (!report.empty()) std::fprintf(stderr, "%s\n", report.c_str());
  if (options.fullscreen >= 0) settings.fullscreen = options.fullscreen == 1;

  // SDL falls back on its offscreen driver when there is no display: a window no one sees is
  // no game. Only a driver asked for by name (tests, screenshots) may be one without a screen.
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  auto set = [](const char* name) { return std::getenv(name) && *std::getenv(name); };
  if (!(asked && *asked) && !set("DISPLAY") && !set("WAYLAND_DISPLAY")) {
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
  graphics.api = options.gles ? render::GlApi::es : render::GlApi::desktop_core;
  graphics.vsync = settings.vsync;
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
    runtime->open_scene(options.scene);
  } catch (const SceneLoadError& e) {
    std::fprintf(stderr, "horde: %s\n", e.what());
    return 1;
  }
  int status = 0;
  try {
    Game game(options, settings, settings_file, std::move(context), std::move(runtime));
    status = game.run(error);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "horde: %s\n", e.what());
    return 1;
  }
  if (!error.empty()) std::fprintf(stderr, "horde: %s\n", error.c_str());
  return status;
}

}  // namespace horde
