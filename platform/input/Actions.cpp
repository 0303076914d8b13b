/*
 * Ties each action to its game key, default key and display words in one constant table, and keeps
 * the player's own physical keys in an array beside it. Both are indexed by the enum value, so a
 * row's position is its identity and lookups by action need no search. Lookups the other way, from
 * a settings name or a physical key, scan in order. A KeyBindings starts from the table's defaults
 * and afterwards changes through bind, which consults the table for what may be rebound and the
 * array for who holds a key.
 */
#include "input/Actions.h"

#include <algorithm>
#include <cctype>

namespace horde {

namespace {

constexpr std::uint8_t kAll = kBothLevels;

// The touch layout's labels are the HUD's words for these actions, so the help page uses them.
constexpr std::array<ActionInfo, kActionCount> kActions{{
    {Action::WalkForward, "walkForward", "Walk forward", Key::W, Key::W, "W", kAll, true, "", "Left stick"},
    {Action::WalkBack, "walkBack", "Walk back", Key::S, Key::S, "S", kAll, true, "", "Left stick"},
    {Action::StepLeft, "stepLeft", "Step left", Key::A, Key::A, "A", kAll, true, "", "Left stick"},
    {Action::StepRight, "stepRight", "Step right", Key::D, Key::D, "D", kAll, true, "", "Left stick"},
    {Action::Jump, "jump", "Jump", Key::Space, Key::Space, "", kAll, true, "", "A"},
    {Action::Fire, "fire", "FIRE", Key::Mouse0, Key::Mouse0, "FIRE", kAll, true,
     "shoot, or attack with the Knife or Club", "Right trigger"},
    {Action::Aim, "aim", "AIM", Key::Mouse1, Key::Mouse1, "AIM", kAll, true, "sniper scope; Knife slash; Club swing",
     "Left trigger"},
    {Action::Reload, "reload", "Reload", Key::R, Key::R, "R", kAll, true, "hold", "X"},
    {Action::PickUp, "pickUp", "Pick up", Key::E, Key::E, "E", kAll, true, "hold: Ammo, Health, power-ups", "B"},
    {Action::Grenade, "grenade", "Grenade", Key::G, Key::G, "G", kAll, true, "once the power-up is taken", "D-pad up"},
    {Action::Door, "door", "Open door", Key::F, Key::F, "F", kFirstLevel, true, "within 4 m", "B"},
    {Action::Scoreboard, "scoreboard", "Scoreboard", Key::Tab, Key::Tab, "TAB", kAll, true, "hold", "Back"},
    {Action::Slot1, "slot1", "Weapon 1", Key::Alpha1, Key::Alpha1, "1", kAll, true,
     "Assault rifle (both levels)"},
    {Action::Slot2, "slot2", "Weapon 2", Key::Alpha2, Key::Alpha2, "2", kAll, true,
     "Alien gun; automatic rifle (second level)"},
    {Action::Slot3, "slot3", "Weapon 3", Key::Alpha3, Key::Alpha3, "3", kAll, true,
     "Laser gun; shotgun (second level)"},
    {Action::Slot4, "slot4", "Weapon 4", Key::Q, Key::Q, "Q", kAll, true, "Shotgun; sniper rifle (second level)"},
    {Action::Slot5, "slot5", "Weapon 5", Key::Alpha4, Key::Alpha4, "4", kAll, true, "Sniper rifle; Club (second level)"},
    {Action::Slot6, "slot6", "Weapon 6", Key::Alpha5, Key::Alpha5, "5", kFirstLevel, true, "Knife"},
    {Action::NextWeapon, "nextWeapon", "Next weapon", Key::None, Key::None, "", kAll, true, "the next slot of the level's weapon slots, round to the first",
     "Right shoulder"},
    {Action::PreviousWeapon, "previousWeapon", "Previous weapon", Key::None, Key::None, "", kAll, true,
     "the previous slot, round to the last", "Left shoulder"},
    {Action::WinnerScreen, "winnerScreen", "YOU WIN screen", Key::Alpha0, Key::Alpha0, "", kAll, true, "pauses"},
    {Action::WeaponMenu, "weaponMenu", "Weapon menu", Key::B, Key::B, "B", kFirstLevel, true, "pauses", "Y"},
    {Action::GraphicsPanel, "graphicsPanel", "Graphics", Key::O, Key::O, "GFX", kAll, true,
     "quality, look, brightness"},
    {Action::Pause, "pause", "Pause", Key::None, Key::Escape, "", kAll, false, "settings, help, quit", "Start"},
    {Action::Fullscreen, "fullscreen", "Fullscreen", Key::None, Key::F11, "", kAll, true, ""},
    {Action::Dump, "dump", "Write a dump", Key::None, Key::F9, "", kAll, true, "with --dump-on-exit"},
}};

// Compares each row's action with its index. A forgotten row fails too: the rows after it shift,
// and the array's last element is value-initialised to action 0, WalkForward, which does not match
// index 25.
constexpr bool table_in_order() {
  for (std::size_t i = 0; i < kActions.size(); ++i) {
    if (static_cast<std::size_t>(kActions[i].action) != i) return false;
  }
  return true;
}
static_assert(table_in_order(), "one row per action, in the order of the enum");

}  // namespace

// The span views static storage, so callers may keep it.
std::span<const ActionInfo> action_table() { return kActions; }

// Indexes directly, relying on the order asserted above; the action must be one of the
// enumerators, as no range check is made.
const ActionInfo& action_info(Action action) { return kActions[static_cast<std::size_t>(action)]; }

// Matches the whole id, case included: "reload" finds Reload, "Reload" finds nothing.
std::optional<Action> action_named(std::string_view id) {
  for (const ActionInfo& a : kActions) {
    if (id == a.id) return a.action;
  }
  return std::nullopt;
}

// Spells out the keys whose key_name would read poorly to a player, such as "Mouse0" or
// "LeftControl"; the others fall through to key_name.
std::string key_words(Key key) {
  switch (key) {
    case Key::None:
      return "-";
    case Key::Mouse0:
      return "Left button";
    case Key::Mouse1:
      return "Right button";
    case Key::Mouse2:
      return "Middle button";
    case Key::UpArrow:
      return "Up arrow";
    case Key::DownArrow:
      return "Down arrow";
    case Key::LeftArrow:
      return "Left arrow";
    case Key::RightArrow:
      return "Right arrow";
    case Key::LeftShift:
      return "Left Shift";
    case Key::RightShift:
      return "Right Shift";
    case Key::LeftControl:
      return "Left Ctrl";
    case Key::RightControl:
      return "Right Ctrl";
    case Key::LeftAlt:
      return "Left Alt";
    case Key::RightAlt:
      return "Right Alt";
    default:
      break;
  }
  std::string name = key_name(key);
  // Letters are named in lower case, so "r" becomes "R"; digits stay as they are and longer names
  // such as "Space" are left alone. The cast to unsigned char matters because toupper is undefined
  // for negative values other than EOF.
  if (name.size() == 1) name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
  return name;
}

// Copies the defaults without checking for duplicates, so two rows must not share a default key
// other than Key::None.
KeyBindings::KeyBindings() {
  for (const ActionInfo& a : kActions) keys_[static_cast<std::size_t>(a.action)] = a.default_key;
}

std::optional<Action> KeyBindings::action_of(Key physical) const {
  // Several actions may be unbound at once. Without this test the search would report the first of
  // them, by default NextWeapon, as driven by no key.
  if (physical == Key::None) return std::nullopt;
  const auto it = std::find(keys_.begin(), keys_.end(), physical);
  if (it == keys_.end()) return std::nullopt;
  // The offset in the array is the action's enum value.
  return static_cast<Action>(it - keys_.begin());
}

// An empty result means the key was set. With the defaults, bind(Reload, Key::E) returns PickUp as
// holder and Reload stays on R; to swap the two, unbind one first with Key::None.
std::optional<KeyBindings::Refusal> KeyBindings::bind(Action action, Key physical) {
  // Comes first, so even unbinding Pause or giving it the key it already has is refused.
  if (!action_info(action).rebindable) return Refusal{action};
  // Giving an action its own key again succeeds, and Key::None finds no holder, so unbinding
  // passes.
  if (const auto holder = action_of(physical); holder && *holder != action) return Refusal{*holder};
  keys_[static_cast<std::size_t>(action)] = physical;
  return std::nullopt;
}

}  // namespace horde
