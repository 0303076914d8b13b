#pragma once
// What the help page and the first-start hint say, built from the action table and the
// player's bindings, so both show the keys as they are bound now.

#include <optional>
#include <string>
#include <vector>

#include "input/Actions.h"

namespace horde {

struct HelpRow {
  std::string action;   // the action's words
  std::string keys;     // keyboard and mouse, as bound now
  std::string touch;    // the touch layout's button, or ""
  std::string gamepad;  // the gamepad's control, or ""
  std::string note;     // what it does; where it is only on one level, which
  std::optional<Action> of;  // none for the look, which no key drives
};

/// One row per action of the table, in its order, with the look after the walking.
std::vector<HelpRow> help_rows(const KeyBindings& keys);

/// The first-start hint line: walking, looking, firing, reloading, picking up, the weapons and
/// the way to the help page.
std::string first_start_hint(const KeyBindings& keys);

}  // namespace horde
