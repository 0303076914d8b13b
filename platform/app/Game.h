#pragma once
// The windowed game between its main loop and the runtime: the window's events turned into
// the next frame's input, the frame run (or held while a screen of the window's own is up),
// and the picture drawn. A main loop drives it: take_events(), then step(), until it ends.

#include <SDL.h>

#include <memory>
#include <string>

#include "app/Autopilot.h"
#include "app/FrameRecorder.h"
#include "app/Gamepad.h"
#include "app/KeyEdges.h"
#include "app/PointerCapture.h"
#include "app/Runtime.h"
#include "app/SettingsScreen.h"
#include "app/SettingsStore.h"
#include "app/TouchHolds.h"
#include "app/VirtualGamepad.h"
#include "app/WindowMode.h"
#include "render/GraphicsContext.h"
#include "render/Renderer.h"
#include "ui/UiDrawer.h"

namespace horde {

class RunningScene;
struct WindowOptions;

class Game {
 public:
  Game(const WindowOptions& options, SettingsStore settings, std::unique_ptr<render::GraphicsContext> context,
       std::unique_ptr<Runtime> runtime);

  /// Opens the dump and the replay the options ask for: 0, or 2 with `error` set.
  int start(std::string& error);
  /// False once the window closed, the game quit, or quit() was called.
  bool running() const { return !quit_ && !runtime_->quit_requested(); }
  /// True once the window closed or quit() was called (the game's own quit is seen by running()).
  bool quitting() const { return quit_; }
  void quit() { quit_ = true; }
  /// Captures or frees the pointer as the game now wants, then handles every waiting event.
  void take_events();
  /// One frame: its real time measured, the runtime's frame run unless a screen of the
  /// window's own is up, and the picture drawn and shown.
  void step();
  /// The exit dump and the recording's last lines, once (FrameRecorder::finish).
  int finish(std::string& error) { return recorder_.finish(error); }
  /// The end of play: a setting a slider changed is saved, then finish().
  int end(std::string& error);
  SDL_Window* window() const { return context_->window(); }

 private:
  void handle(const SDL_Event& e);
  void key(SDL_Keycode code, bool down, bool repeat);
  void pad(const Gamepad::Outcome& outcome);
  /// Start and Escape on play: the keys let go, the pause screen up.
  void pause();
  /// Escape or B on the window's screens: one step back, the settings saved as they close.
  void screen_back();
  void press(Key physical, bool down, bool repeat);
  bool captured() const {
    // The touch layout takes fingers only: the mouse still looks and fires meanwhile.
    return focused_ && !screens_.open() && !runtime_->pointer_visible();
  }
  void apply_pointer() { pointer_.capture(captured()); }
  PadMode pad_mode() const {
    if (!focused_ || screens_.open()) return PadMode::WindowScreen;
    return runtime_->pointer_visible() ? PadMode::SceneScreen : PadMode::Play;
  }
  void apply_settings() { settings_.apply(*runtime_, mode_, *context_, touch_seen_); }
  void draw(float real_dt);
  void write_screen_layout();
  void show_hint(const RunningScene* scene, float real_dt);
  /// Attract mode: after a spell of no input at the main menu the autopilot plays; the first
  /// input stops it and goes back to the menu.
  void attract(float real_dt);
  /// True when `e` is the player's doing: a key, click, wheel, touch or pad input.
  static bool player_input(const SDL_Event& e);
  void end_attract();

  SettingsStore settings_;
  std::unique_ptr<render::GraphicsContext> context_;
  std::unique_ptr<Runtime> runtime_;
  render::Renderer renderer_;
  ui::UiDrawer ui_;
  SettingsScreen screens_;  // after ui_: its ImGui context goes first
  WindowMode mode_;
  FrameRecorder recorder_;

  FrameInput next_;  // what the next frame gets
  KeyEdges keys_;
  PointerCapture pointer_;
  TouchHolds holds_;
  Gamepad pad_;
  std::unique_ptr<VirtualGamepad> virtual_pad_;  // after pad_: SDL's controllers must be up
  bool touch_seen_ = false;
  bool focused_ = true;
  float view_fov_ = 0.0f;  // degrees the last picture was drawn at; 0 with no camera
  Uint64 last_ = 0;        // performance counter at the last frame
  float hint_left_ = 0.0f;  // seconds of play the first-start hint has left
  bool shared_unsaved_ = false;  // a scene slider changed a setting not yet saved
  bool quit_ = false;
  std::string screen_layout_;  // as last written for HORDE_SCREEN_LAYOUT
  std::unique_ptr<Autopilot> attract_;  // playing while set
  double attract_after_;                 // seconds of idle at the menu
  std::uint64_t attract_seed_;
  double idle_ = 0.0;          // real seconds at the menu with no input
  bool input_seen_ = false;    // since the last frame
};

}  // namespace horde
