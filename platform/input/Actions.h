#pragma once
// The actions the player's keys and buttons drive, and which physical key drives each.
//
// Behaviours read the keys their rules name (R reloads, 1 selects the first slot); an action
// is one of those keys, or one of the window's own (pause, fullscreen, dump, next weapon). The
// window looks a physical key up in the player's bindings and feeds the action's game key, so
// rebinding changes which physical key produces R, never what R does. Input scripts and
// replays carry game keys, so they play the same whatever the bindings.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/Keys.h"

namespace horde {

enum class Action : std::uint8_t {
  WalkForward,
  WalkBack,
  StepLeft,
  StepRight,
  Jump,
  Fire,
  Aim,
  Reload,
  PickUp,
  Grenade,
  Door,
  Scoreboard,
  Slot1,
  Slot2,
  Slot3,
  Slot4,
  Slot5,
  Slot6,
  NextWeapon,
  PreviousWeapon,
  WinnerScreen,
  WeaponMenu,
  GraphicsPanel,
  Pause,
  Fullscreen,
  Dump,
};
inline constexpr std::size_t kActionCount = static_cast<std::size_t>(Action::Dump) + 1;

/// Which levels read an action's key: the window's own actions serve everywhere.
enum LevelMask : std::uint8_t { kFirstLevel = 1, kSecondLevel = 2, kBothLevels = 3 };

struct ActionInfo {
  Action action;
  const char* id;     // its name in the settings file ("reload")
  const char* words;  // what the help page and the rebinding screen call it
  Key game_key;       // the key the behaviours read; None for the window's own actions
  Key default_key;    // None: no key by default (the wheel still steps the weapons)
  const char* touch;  // the touch layout's button for it, "" for none
  std::uint8_t levels;
  bool rebindable;    // Pause stays on Escape: the way back out of every screen
  const char* note;   // what it does, in a few words; per level for the weapon slots
  const char* gamepad = "";  // the gamepad's control for it, as the help page names it
};

/// Every action, in the order the help page and the rebinding screen list them.
std::span<const ActionInfo> action_table();
const ActionInfo& action_info(Action action);
/// The action of a settings-file name, if any.
std::optional<Action> action_named(std::string_view id);

/// How the help page and the rebinding screen name a physical key: "W", "Space", "Left button".
std::string key_words(Key key);

/// One physical key per action, and at most one action per key.
class KeyBindings {
 public:
  KeyBindings();  // the defaults

  Key key(Action action) const { return keys_[static_cast<std::size_t>(action)]; }
  /// The action a physical key drives, if any.
  std::optional<Action> action_of(Key physical) const;

  struct Refusal {
    Action holder;  // the action that has the key; the binding was left as it was
  };
  /// Gives `action` the physical key; a key another action holds is refused and nothing
  /// changes. Key::None unbinds. An action that is not rebindable keeps its key (refused as
  /// held by itself).
  std::optional<Refusal> bind(Action action, Key physical);
  void reset() { *this = KeyBindings(); }

  bool operator==(const KeyBindings&) const = default;

 private:
  std::array<Key, kActionCount> keys_{};
};

}  // namespace horde
