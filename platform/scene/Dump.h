#pragma once
// The state dump: one JSON object with the frame, the clock, the running scene and every
// scene object with its behaviours' fields (private state too) and its components.

#include <nlohmann/json.hpp>

namespace horde {

class Runtime;
class SceneObject;

/// Objects list their keys in the order written: a class's fields as it declares them.
nlohmann::ordered_json dump_state(Runtime& runtime);
nlohmann::ordered_json dump_object(const SceneObject& object);

}  // namespace horde
