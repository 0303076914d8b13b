#pragma once
// A running scene as behaviours see it: its objects, spawning and removal, its physics and
// navigation world. One scene runs at a time; loading another ends this one with everything in
// it. Behaviours reach the scene through Behaviour's helpers; the runtime drives it.

#include <memory>
#include <string_view>
#include <vector>

#include "platform/Math.h"
#include "platform/Ref.h"

namespace horde {

class Navigation;
class Physics;
class SceneObject;

class Scene {
 public:
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  /// The build index the scene was loaded under (0 main menu, 1 first level, 2 second level).
  virtual int build_index() const = 0;
  /// Every object that has not been removed, in creation order.
  virtual const std::vector<std::shared_ptr<SceneObject>>& objects() const = 0;
  /// The first object (in creation order) with this tag; an empty reference when none.
  virtual Ref<SceneObject> find_with_tag(std::string_view tag) const = 0;
  /// The first object (in creation order) with this name; an empty reference when none.
  virtual Ref<SceneObject> find_by_name(std::string_view name) const = 0;

  /// Copies `original` with its children, components and behaviours (designer-set fields by
  /// value; references into the copied subtree point to the copies) and places the copy at a
  /// world pose. The copy takes the original's active flag and runs its creation steps from the
  /// next frame.
  virtual SceneObject& spawn(const SceneObject& original, Vec3 position, Quat rotation) = 0;
  /// Removes an object and its children at the end of the frame, or after `delay` seconds of
  /// game time (held while the time scale is 0).
  virtual void remove(SceneObject& object, double delay = 0.0) = 0;

  virtual Physics& physics() = 0;
  virtual Navigation& navigation() = 0;

 protected:
  Scene() = default;
  ~Scene() = default;
};

}  // namespace horde
