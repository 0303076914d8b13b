#pragma once
// A gamepad through SDL's game controller API, as a player's hands on the game: its buttons
// and triggers drive the actions the keyboard and mouse drive, pressing the same keys the game
// reads (input/Actions.h), whatever the player rebound on the keyboard; its
// left stick walks and its right stick looks. Pads are plugged in and pulled out while the
// game runs: the first one drives, the next takes over when it goes, and a pad that goes lets
// go of everything it held.
//
//   left stick   walk                      right stick   look
//   right trigger  fire (left mouse button)  left trigger  aim, scope (right mouse button)
//   A  jump (Space)   B  use: pick up while held (E) and open a door (F)   X  reload, held (R)
//   Y  weapon menu (B)   D-pad up  grenade (G)   Back  scoreboard, held (Tab)
//   right / left shoulder  next / previous weapon slot (the level's slot keys)
//   Start  the pause screen, open and close
//
// On a screen of the scene with buttons (main menu, game over, winner, weapon menu) the D-pad
// and left stick move between its buttons and A chooses; the triggers and shoulders do nothing
// there, and the other buttons press their keys (Y closes the weapon menu again). On the
// window's own screens (pause, settings) the pad presses no key at all: D-pad or left stick to
// move, A to choose (held, with left and right, to move a slider), B to step back, Start to
// play on.

#include <SDL.h>

#include <cstdint>
#include <span>
#include <vector>

#include "app/KeyEdges.h"
#include "input/Actions.h"
#include "platform/Keys.h"
#include "platform/Math.h"

namespace horde {

/// A button or trigger of the pad's layout and the action it drives (the action table's
/// `gamepad` column names it the same way, for the help page).
struct PadControl {
  SDL_GameControllerButton button;  // SDL_CONTROLLER_BUTTON_INVALID for a trigger
  SDL_GameControllerAxis trigger;   // SDL_CONTROLLER_AXIS_INVALID for a button
  Action action;
  const char* name;  // as the help page shows it: "A", "Right trigger", "D-pad up"
};
/// Every button and trigger the pad uses, in the order above.
std::span<const PadControl> pad_controls();

/// Where the pad's input goes (see the top of this file).
enum class PadMode { Play, SceneScreen, WindowScreen };

class Gamepad {
 public:
  /// Starts SDL's game controller subsystem: pads already plugged in arrive as events.
  Gamepad();
  ~Gamepad();
  Gamepad(const Gamepad&) = delete;
  Gamepad& operator=(const Gamepad&) = delete;

  /// What a pad event asks of the window beyond keys.
  struct Outcome {
    bool ours = false;      // the event was a pad's (handled here)
    bool start = false;     // Start went down
    bool back = false;      // B went down (steps back out of a window screen)
    int weapon_step = 0;    // +1 next slot, -1 previous (a shoulder went down)
    bool released = false;  // the driving pad went: its keys were let go
  };

  /// Handles a pad event: plugging in and out, and the keys its buttons and triggers press and
  /// release (into `out`, through `keys`) as `mode` lets them. Every other event is not ours.
  Outcome handle(const SDL_Event& e, KeyEdges& keys, std::vector<KeyEvent>& out, PadMode mode);
  /// Lets go of every key the pad holds (the game stops listening, or the pad went).
  void release(KeyEdges& keys, std::vector<KeyEvent>& out);

  bool connected() const { return pad_ != nullptr; }
  /// The left stick past the dead zone: x right, y ahead, its length 0..1.
  glm::vec2 walk(float dead_zone) const;
  /// The right stick past the dead zone, on a curve that keeps small tilts fine: x right,
  /// y up, its length 0..1.
  glm::vec2 look(float dead_zone) const;
  /// For moving through the window's screens: true while `button` is down on the driving pad,
  /// or when it went down since the last take_pressed() (a tap between two drawn frames).
  bool held_or_tapped(SDL_GameControllerButton button) const;
  /// Forgets the taps, once a drawn frame has seen them.
  void take_pressed() { tapped_ = 0; }
  /// The left stick's direction on the window's screens, past a generous dead zone.
  glm::vec2 menu_stick() const;

  /// A stick's reading past a radial dead zone of `dead_zone` (0..1 of its travel), rescaled
  /// so that motion starts from 0 at its edge and reaches 1 at full tilt.
  static glm::vec2 past_dead_zone(glm::vec2 stick, float dead_zone);

 private:
  void open(int device_index);
  void close(KeyEdges& keys, std::vector<KeyEvent>& out);
  glm::vec2 stick(SDL_GameControllerAxis x, SDL_GameControllerAxis y) const;

  SDL_GameController* pad_ = nullptr;
  SDL_JoystickID id_ = -1;
  bool trigger_down_[2] = {false, false};  // left, right
  std::uint32_t tapped_ = 0;  // buttons that went down since take_pressed(), by bit
  bool initialised_ = false;
};

}  // namespace horde
