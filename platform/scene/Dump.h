#pragma once
// One scene object in the state dump (app/StateDump.h): its behaviours' fields (private state
// too) and its components.

#include <nlohmann/json.hpp>

namespace horde {

class SceneObject;

/// Objects list their keys in the order written: a class's fields as it declares them.
nlohmann::ordered_json dump_object(const SceneObject& object);

}  // namespace horde
