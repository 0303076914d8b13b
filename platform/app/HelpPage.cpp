/*
 * Turns the action table and a set of bindings into display text: rows for the help page and a
 * single line for the first start. Nothing is cached, so after a rebind the caller asks again to
 * get the new keys.
 */
#include "app/HelpPage.h"

namespace horde {

namespace {

std::string bound(const KeyBindings& keys, Action action) {
  switch (action) {
    case Action::NextWeapon:
    case Action::PreviousWeapon: {
      // The wheel always steps the weapons; a key may do it too.
      std::string text = action == Action::NextWeapon ? "Wheel down" : "Wheel up";
      if (keys.key(action) != Key::None) text += " or " + key_words(keys.key(action));
      return text;
    }
    default:
      return key_words(keys.key(action));
  }
}

}  // namespace

std::vector<HelpRow> help_rows(const KeyBindings& keys) {
  std::vector<HelpRow> rows;
  for (const ActionInfo& a : action_table()) {
    std::string note = a.note;
    // An empty note becomes "first level only"; a note such as "throws" becomes "throws (first
    // level only)".
    if (a.levels == kFirstLevel) note += note.empty() ? "first level only" : " (first level only)";
    rows.push_back({a.words, bound(keys, a.action), a.touch, a.gamepad, note, a.action});
    // Looking is no action of the table, so its row is added by hand behind Jump's, with `of` left
    // empty.
    if (a.action == Action::Jump) rows.push_back({"Look", "Mouse", "Up Down < >", "Right stick", "turn and look up and down", {}});
  }
  return rows;
}

std::string first_start_hint(const KeyBindings& keys) {
  const auto k = [&](Action a) { return key_words(keys.key(a)); };
  std::string slots;
  for (Action a : {Action::Slot1, Action::Slot2, Action::Slot3, Action::Slot4, Action::Slot5, Action::Slot6}) {
    // An unbound slot is skipped, separator included, so the list shows no gap.
    if (keys.key(a) == Key::None) continue;
    if (!slots.empty()) slots += ' ';
    slots += k(a);
  }
  return k(Action::WalkForward) + " " + k(Action::StepLeft) + " " + k(Action::WalkBack) + " " +
         k(Action::StepRight) + " walk   Mouse look   " + k(Action::Fire) + ": FIRE   " + k(Action::Reload) +
         ": Reload   " + k(Action::PickUp) + ": Pick up   " + slots + " or wheel: weapons   " + k(Action::Pause) +
         ": pause, Help";
}

}  // namespace horde
