#pragma once
// The state dump: one JSON object with the frame, the clock, the running scene and every
// scene object (scene/Dump.h writes each one).

#include <nlohmann/json.hpp>

namespace horde {

class Runtime;

/// Objects list their keys in the order written: a class's fields as it declares them.
/// `screen_up`: the window's own pause or settings screen is shown, so the pointer is free
/// whatever the game asked.
nlohmann::ordered_json dump_state(Runtime& runtime, bool screen_up = false);

}  // namespace horde
