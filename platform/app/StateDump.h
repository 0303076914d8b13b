#pragma once
// The state dump: one JSON object with the frame, the clock, the running scene and every
// scene object (scene/Dump.h writes each one).

#include <nlohmann/json.hpp>

namespace horde {

class Runtime;

/// Objects list their keys in the order written: a class's fields as it declares them.
nlohmann::ordered_json dump_state(Runtime& runtime);

}  // namespace horde
