#pragma once
// The state dump: one JSON object with the frame, the clock, the running scene and every
// scene object (scene/Dump.h writes each one).

#include <nlohmann/json.hpp>
#include <string>

namespace horde {

class Runtime;

/// Objects list their keys in the order written: a class's fields as it declares them.
/// `screen_up`: the window's own pause or settings screen is shown, so the pointer is free
/// whatever the game asked.
/// `screen` names that screen's page ("pause", "settings", "controls", "help") and `awaiting`
/// the action whose key the controls page waits for; both are left out when empty.
nlohmann::ordered_json dump_state(Runtime& runtime, bool screen_up = false, const std::string& screen = {},
                                  const std::string& awaiting = {});

}  // namespace horde
