#include "app/Game.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "app/HelpPage.h"
#include "app/SdlKeys.h"
#include "app/SharedSettings.h"
#include "app/Window.h"
#include "platform/Camera.h"
#include "platform/Registry.h"
#include "platform/SceneObject.h"
#include "scene/RunningScene.h"
#include "scene/InterfaceSounds.h"

namespace horde {

namespace {

// The longest frame the game is told about: after a stall (a window drag, a debugger) the game
// moves on by this much rather than by the whole stall.
constexpr float kMaxFrameTime = 0.25f;
// How long the first-start hint stays over play, in seconds of play.
constexpr float kHintSeconds = 20.0f;

// The pause screen's Restart and Main menu are the level's own operations of these names.
constexpr const char* kRestart = "Restartla";
constexpr const char* kMainMenu = "AnaMenu";

}  // namespace

Game::Game(const WindowOptions& options, SettingsStore settings, std::unique_ptr<render::GraphicsContext> context,
           std::unique_ptr<Runtime> runtime)
    : settings_(std::move(settings)),
      context_(std::move(context)),
      runtime_(std::move(runtime)),
      renderer_(*context_),
      ui_(*context_),
      screens_(*context_),
      mode_(context_->window()),
      recorder_(options, *runtime_),
      virtual_pad_(VirtualGamepad::from_environment()),
      attract_after_(options.attract_after),
      attract_seed_(options.seed) {
  renderer_.set_quality(&runtime_->quality());
  apply_settings();
}

int Game::start(std::string& error) {
  if (const int status = recorder_.open(error)) return status;
  last_ = SDL_GetPerformanceCounter();
  return 0;
}

int Game::end(std::string& error) {
  if (shared_unsaved_) settings_.save();
  return finish(error);
}

void Game::key(SDL_Keycode code, bool down, bool repeat) {
  if (auto k = key_of(code)) press(*k, down, repeat);
}

// A physical key or mouse button: the player's bindings say which action it drives.
void Game::press(Key physical, bool down, bool repeat) {
  const auto action = settings_.settings().keys.action_of(physical);
  // The controls page waits for a key: this one is it, whatever it drives now. The dump key
  // still dumps (it could only be refused), so a report can show the page as it waits.
  if (screens_.capturing() && !(action == Action::Dump && std::string_view(screens_.awaiting()) != "dump")) {
    if (down && !repeat && screens_.capture(settings_.settings().keys, physical)) settings_.save();
    return;
  }
  if (!action) return;
  switch (*action) {
    case Action::Fullscreen:
      if (down && !repeat) {
        settings_.settings().fullscreen = !settings_.settings().fullscreen;
        apply_settings();
        settings_.save();
      }
      return;
    case Action::Dump:
      if (!down || repeat) return;
      if (!screens_.open()) {
        recorder_.ask_dump();
        return;
      }
      // No frame runs while a screen is up: the dump is taken now, as the player sees it.
      recorder_.dump_now(SettingsScreen::page_name(screens_.page()), screens_.awaiting());
      return;
    case Action::Pause:
      // The game never sees this key: it pauses play or steps back out of the screens.
      if (!down || repeat || !(captured() || screens_.open())) return;
      if (!screens_.open())
        pause();
      else
        screen_back();
      return;
    case Action::NextWeapon:
    case Action::PreviousWeapon:
      if (down && !repeat && !screens_.open()) next_.weapon_steps += *action == Action::NextWeapon ? 1 : -1;
      return;
    default:
      break;
  }
  if (repeat || screens_.open()) return;
  const Key game = action_info(*action).game_key;
  if (game != Key::None) keys_.edge(game, down, next_.keys);
}

void Game::pause() {
  keys_.release_held(next_.keys);
  screens_.show(SettingsScreen::Page::Pause);
  apply_pointer();
}

void Game::screen_back() {
  if (screens_.back().settings_closed) settings_.save();
  apply_pointer();
}

void Game::pad(const Gamepad::Outcome& o) {
  if (o.start) {
    // Start opens the pause screen where Escape would, and closes whatever screen is up.
    if (screens_.open()) {
      while (screens_.open()) screen_back();
    } else if (captured()) {
      pause();
    }
  } else if (o.back && screens_.open()) {
    screen_back();
  }
  // The shoulders step through the level's slots as the wheel does.
  next_.weapon_steps += o.weapon_step;
}

void Game::take_events() {
  if (virtual_pad_) virtual_pad_->poll();
  apply_pointer();
  SDL_Event e;
  while (SDL_PollEvent(&e)) handle(e);
}

bool Game::player_input(const SDL_Event& e) {
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEWHEEL:
    case SDL_FINGERDOWN:
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_JOYBUTTONDOWN:
      return true;
    case SDL_CONTROLLERAXISMOTION:
      // A resting stick drifts a little; a push is input.
      return std::abs(static_cast<int>(e.caxis.value)) > 16000;
    case SDL_JOYAXISMOTION:
      return std::abs(static_cast<int>(e.jaxis.value)) > 16000;
    default:
      return false;
  }
}

void Game::handle(const SDL_Event& e) {
  if (player_input(e) || (e.type == SDL_MOUSEMOTION && e.motion.which != SDL_TOUCH_MOUSEID)) input_seen_ = true;
  if (attract_) {
    // The autopilot has the controls: the player's first input takes them back, and does
    // nothing else; their releases and motion meanwhile are nobody's.
    if (player_input(e)) {
      end_attract();
      return;
    }
    // A pad plugged in or pulled out meanwhile is still opened or closed.
    const bool plugging = e.type == SDL_CONTROLLERDEVICEADDED || e.type == SDL_CONTROLLERDEVICEREMOVED;
    if (e.type != SDL_QUIT && e.type != SDL_WINDOWEVENT && !plugging) return;
  }
  if (const Gamepad::Outcome o = pad_.handle(e, keys_, next_.keys, pad_mode()); o.ours) {
    pad(o);
    return;
  }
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
      if (pointer_.captured()) {
        // Scaled here, by the zoom the player sees, so the recorded look is what the game turned.
        const Settings& s = settings_.settings();
        const float invert = s.invert_look ? -1.0f : 1.0f;
        const float degrees = s.mouse_sensitivity * look_scale(s, view_fov_);
        next_.look.x += static_cast<float>(e.motion.xrel) * degrees;
        next_.look.y -= static_cast<float>(e.motion.yrel) * degrees * invert;
      } else {
        pointer_.move_to(PointerCapture::to_pixels(context_->window(), context_->drawable_size(),
                                                   static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
      }
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (e.button.which == SDL_TOUCH_MOUSEID) break;
      const bool down = e.type == SDL_MOUSEBUTTONDOWN;
      if (screens_.capturing()) {
        // A mouse button is a key like any other for the action awaiting one.
        if (auto k = button_of(e.button.button); k && down) press(*k, down, false);
        break;
      }
      if (pointer_.captured()) {
        if (auto k = button_of(e.button.button)) press(*k, down, false);
      } else if (e.button.button == SDL_BUTTON_LEFT) {
        pointer_.move_to(PointerCapture::to_pixels(context_->window(), context_->drawable_size(),
                                                   static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
        pointer_.change(down);
      }
      break;
    }
    case SDL_MOUSEWHEEL: {
      if (e.wheel.which == SDL_TOUCH_MOUSEID || !pointer_.captured()) break;
      // Away from the player (up) is the previous weapon, towards (down) the next.
      const int notches = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? e.wheel.y : -e.wheel.y;
      next_.weapon_steps += notches;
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
      if (e.type == SDL_FINGERDOWN && !screens_.open() && holds_.press(*runtime_, e.tfinger.fingerId, at, size)) break;
      if (e.type == SDL_FINGERUP && holds_.release(*runtime_, e.tfinger.fingerId)) break;
      // The first other finger is the pointer: it presses and releases on-screen buttons.
      pointer_.finger(e.type, e.tfinger.fingerId, at);
      break;
    }
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        focused_ = false;
        keys_.release_held(next_.keys);
      } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
        focused_ = true;
      }
      break;
    default:
      break;
  }
}

void Game::step() {
  runtime_->cover_touch_layout(screens_.open());
  const Uint64 now = SDL_GetPerformanceCounter();
  const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
  const float real_dt =
      std::clamp(static_cast<float>(static_cast<double>(now - last_) / frequency), 1e-4f, kMaxFrameTime);
  last_ = now;

  if (!screens_.open()) {
    next_.dt = real_dt;
    attract(real_dt);
    if (pad_.connected() && pad_mode() == PadMode::Play && !attract_) {
      // The sticks are read once a frame: the right one turns by time, as the mouse by motion.
      const Settings& s = settings_.settings();
      next_.walk = pad_.walk(s.gamepad_dead_zone);
      const glm::vec2 turn =
          pad_.look(s.gamepad_dead_zone) * (s.gamepad_look_speed * real_dt * look_scale(s, view_fov_));
      next_.look.x += turn.x;
      next_.look.y += s.invert_look ? -turn.y : turn.y;
    }
    recorder_.play(next_);
    next_ = FrameInput();
  } else {
    // Frozen: motion made while a screen is up is not looking.
    next_.look = {0.0f, 0.0f};
    recorder_.drop_ui();
  }
  draw(real_dt);
}

// The first level played on this installation shows the keys that matter most for a while,
// once: it is remembered as shown the moment it first appears.
void Game::show_hint(const RunningScene* scene, float real_dt) {
  // Not while the autopilot plays the attract show: nobody may be watching.
  const bool playing = scene && scene->build_index() != 0 && !screens_.open() && !runtime_->screen_with_buttons() &&
                       !runtime_->touch_controls() && !attract_;
  if (playing && !settings_.settings().hint_shown) {
    settings_.settings().hint_shown = true;
    settings_.save();
    hint_left_ = kHintSeconds;
  }
  if (playing && hint_left_ > 0.0f) hint_left_ -= real_dt;
  screens_.set_hint(playing && hint_left_ > 0.0f ? first_start_hint(settings_.settings().keys) : std::string());
}

void Game::attract(float real_dt) {
  const RunningScene* scene = runtime_->scene();
  const bool at_menu = scene && scene->build_index() == 0 && focused_;
  if (attract_ || !at_menu || input_seen_)
    idle_ = 0.0;
  else
    idle_ += real_dt;
  input_seen_ = false;
  if (!attract_ && idle_ >= attract_after_) {
    // A seed of its own each time, so the show differs from one idle spell to the next.
    attract_ = std::make_unique<Autopilot>(Autopilot::Options{attract_seed_++, true});
    runtime_->keep_records(false);
  }
  if (attract_) attract_->drive(*runtime_, next_);
}

void Game::end_attract() {
  attract_->release(next_);
  attract_.reset();
  runtime_->keep_records(true);
  idle_ = 0.0;
  RunningScene* scene = runtime_->scene();
  if (!scene || scene->build_index() == 0) return;
  // Back to the menu through the level's own Main menu operation, as its button would call it,
  // so that the recording holds it and a replay goes back too.
  if (SceneObject* controller = scene->find_with_tag("Anakontrolcu").try_get()) {
    for (const auto& b : controller->behaviours()) {
      const ClassInfo* info = ClassRegistry::instance().find(b->class_name());
      if (!info || !info->operation("AnaMenu")) continue;
      UiAction call;
      call.kind = UiAction::Kind::Call;
      call.object = controller->id();
      call.name = controller->name();
      call.class_name = std::string(b->class_name());
      call.operation = "AnaMenu";
      runtime_->apply_ui_action(call);
      runtime_->note_ui_action(call);
      return;
    }
  }
  runtime_->load_scene(0);
}

void Game::draw(float real_dt) {
  pointer_.next_frame();
  const glm::ivec2 size = context_->drawable_size();
  RunningScene* scene = runtime_->scene();
  if (scene) {
    // The player's field of view scales the game's own (a scope still zooms), for the picture
    // only: the scene, and so every dump and replay, keeps the game's value.
    const render::ViewOptions view{settings_.settings().field_of_view / 60.0f};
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
  show_hint(scene, real_dt);
  const bool screens_up = screens_.open();
  std::uint64_t scene_hovered = 0;
  const bool relative = pointer_.captured();
  const glm::vec2 ui_pointer = relative || screens_up ? glm::vec2(-1.0f) : pointer_.position();
  const bool level = runtime_->level_offers(kRestart) && runtime_->level_offers(kMainMenu);
  // The pad moves through whichever screen is on top: the window's own, else the scene's.
  ui::PadNavigation nav;
  if (pad_.connected()) {
    const glm::vec2 stick = pad_.menu_stick();
    nav.connected = true;
    nav.up = pad_.held_or_tapped(SDL_CONTROLLER_BUTTON_DPAD_UP) || stick.y > 0.0f;
    nav.down = pad_.held_or_tapped(SDL_CONTROLLER_BUTTON_DPAD_DOWN) || stick.y < 0.0f;
    nav.left = pad_.held_or_tapped(SDL_CONTROLLER_BUTTON_DPAD_LEFT) || stick.x < 0.0f;
    nav.right = pad_.held_or_tapped(SDL_CONTROLLER_BUTTON_DPAD_RIGHT) || stick.x > 0.0f;
    nav.choose = pad_.held_or_tapped(SDL_CONTROLLER_BUTTON_A);
  }
  screens_.set_pad_navigation(screens_up ? nav : ui::PadNavigation{});
  if (scene) {
    ui_.set_pad_navigation(screens_up ? ui::PadNavigation{} : nav);
    ui_.set_pointer(ui_pointer, pointer_.down() && !screens_up);
    scene_hovered = ui_.draw(*scene, size, real_dt).hovered;
  }
  pad_.take_pressed();
  const auto outcome = screens_.draw(settings_.settings(), size, relative ? glm::vec2(-1.0f) : pointer_.position(),
                                     pointer_.down(), real_dt, menu_button, level);
  if (InterfaceSounds* sounds = scene ? scene->interface_sounds() : nullptr) {
    // The two UIs number their controls apart; the top bit keeps the screens' ids from the scene's.
    sounds->hovered(outcome.hovered ? (outcome.hovered | (1ull << 63)) : scene_hovered);
    // The scene's own buttons click through Button::click; the screens over it click here.
    if (outcome.pressed) sounds->clicked(false);
  }
  write_screen_layout();
  // Escape freed the pointer; a click anywhere off the pause screen takes it back.
  const bool clicked = pointer_.take_click();
  if (screens_up && screens_.page() == SettingsScreen::Page::Pause && clicked && !outcome.pointer_over) screens_.back();
  if (outcome.settings_changed) apply_settings();
  if (outcome.keys_changed) settings_.save();
  // The quality panel's slider moved the shared brightness: the screen shows it, and it is
  // saved once the drag ends.
  if (take_shared_settings(*runtime_, settings_.settings())) shared_unsaved_ = true;
  if (outcome.settings_closed || (shared_unsaved_ && !pointer_.down())) {
    settings_.save();
    shared_unsaved_ = false;
  }
  if (outcome.quit) quit_ = true;
  // Queued as the level's own buttons queue them, so a replay repeats them; the next frame runs
  // them, and their time scale of 1 unfreezes a level paused at game over.
  if (outcome.restart) runtime_->call_level_operation(kRestart);
  if (outcome.main_menu) runtime_->call_level_operation(kMainMenu);
  runtime_->cover_touch_layout(screens_.open());
  context_->swap();
}

// For window tests: where the pause screen's buttons are and whether the pointer is over one,
// a line each ("label\tx\ty\tw\th\thovered", framebuffer pixels), written afresh (beside, then
// renamed) whenever it changes.
void Game::write_screen_layout() {
  static const char* const file = std::getenv("HORDE_SCREEN_LAYOUT");
  if (!file || !*file) return;
  std::string text;
  for (const auto& b : screens_.shown_buttons()) {
    text += b.label + '\t' + std::to_string(static_cast<int>(b.position.x)) + '\t' +
            std::to_string(static_cast<int>(b.position.y)) + '\t' + std::to_string(static_cast<int>(b.size.x)) + '\t' +
            std::to_string(static_cast<int>(b.size.y)) + '\t' + (b.hovered ? "1" : "0") + '\n';
  }
  if (text == screen_layout_) return;
  screen_layout_ = text;
  const std::string temporary = std::string(file) + ".new";
  std::ofstream(temporary) << text;
  std::rename(temporary.c_str(), file);
}

}  // namespace horde
