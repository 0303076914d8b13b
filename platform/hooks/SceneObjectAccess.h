#pragma once
// What the runtime does to a scene object that a behaviour never does: build it from a file or a
// spawn template, remap references into a copy, and tell when its pose changed.

#include <cstdint>
#include <memory>

#include "platform/Behaviour.h"
#include "platform/SceneObject.h"

namespace horde {

struct SceneObjectAccess {
  static Component& add_component(SceneObject& o, std::unique_ptr<Component> c) {
    return o.add_component(std::move(c));
  }
  static Behaviour& add_behaviour(SceneObject& o, std::unique_ptr<Behaviour> b) {
    return o.add_behaviour(std::move(b));
  }
  /// Position of a target among the object's components and behaviours (for spawn copies):
  /// -2 for the object itself, -1 for none of them.
  static int index_of(const SceneObject& o, const void* target) { return o.index_of(target); }
  static void* target_at(const SceneObject& o, int index) { return o.target_at(index); }
  /// Grows whenever the object's own local pose changes (not its parent's).
  static std::uint64_t pose_version(const SceneObject& o) { return o.pose_version_; }
};

}  // namespace horde
