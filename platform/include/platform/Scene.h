#pragma once
// A running scene: its objects, its timed routines, its physics and navigation world. One
// scene runs at a time; loading another ends this one with everything in it.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Math.h"
#include "platform/Ref.h"

namespace horde {

class Behaviour;
class Component;
class Physics;
class Navigation;
class Runtime;
class RoutineScheduler;
class SceneObject;
struct SceneSettings;

class Scene {
 public:
  Scene(Runtime& runtime, int build_index, const SceneSettings& settings);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  Runtime& runtime() const { return *runtime_; }
  int build_index() const { return build_index_; }

  /// A new, active, empty object at the root. For loaders and tests.
  SceneObject& create_object(std::string name);
  /// Every object that has not been removed, in creation order.
  const std::vector<std::shared_ptr<SceneObject>>& objects() const { return objects_; }
  /// The first object (in creation order) with this tag; an empty reference when none.
  Ref<SceneObject> find_with_tag(std::string_view tag) const;
  /// The first object (in creation order) with this name; an empty reference when none.
  Ref<SceneObject> find_by_name(std::string_view name) const;

  /// Copies `original` with its children, components and behaviours (designer-set fields by
  /// value; references into the copied subtree point to the copies) and places the copy at a
  /// world pose. The copy takes the original's active flag.
  SceneObject& spawn(const SceneObject& original, Vec3 position, Quat rotation);
  /// Removes an object and its children at the end of the frame, or after `delay` seconds of
  /// game time (held while the time scale is 0).
  void remove(SceneObject& object, double delay = 0.0);

  Physics& physics() { return *physics_; }
  Navigation& navigation() { return *navigation_; }
  RoutineScheduler& routines() { return *routines_; }

  // The frame, in order, driven by the runtime -------------------------------------------------
  void run_physics(double game_dt);
  void run_behaviours();
  void run_routines();
  void run_late_update(float game_dt, float real_dt);
  void end_frame();

  /// Calls a behaviour hook inside the step guard: a MissingReference ends it quietly.
  /// Returns false when the step ended on a missing reference.
  template <class F>
  static bool guarded(F&& step);

  // Internal hooks -----------------------------------------------------------------------------
  void on_active_changed(SceneObject& object, bool active);
  void attach_component(Component& component);
  void attach_behaviour(Behaviour& behaviour);
  /// Called once the loader has built every object: attaches and activates the roots.
  void start();
  void deliver_trigger_begin(SceneObject& a, SceneObject& b);
  void deliver_collision_begin(SceneObject& a, SceneObject& b);
  /// Components that want a late update each frame (animation, effects, sound bookkeeping).
  void add_late_update(Component& c);
  void remove_late_update(Component& c);
  std::uint32_t next_id();
  /// Grows whenever any object's pose changes; lets physics skip syncing an unchanged world.
  std::uint64_t pose_epoch() const { return pose_epoch_; }
  void touch_poses() { ++pose_epoch_; }

 private:
  SceneObject& clone_tree(const SceneObject& original, SceneObject* parent,
                          std::vector<std::pair<const SceneObject*, SceneObject*>>& map);
  void destroy(SceneObject& object);
  void apply_due_removals();

  Runtime* runtime_;
  int build_index_;
  bool started_ = false;
  std::vector<std::shared_ptr<SceneObject>> objects_;
  std::vector<Behaviour*> behaviours_;
  std::vector<Component*> late_update_;
  std::vector<SceneObject*> pending_removals_;
  struct DelayedRemoval {
    double due;
    std::weak_ptr<SceneObject> target;
  };
  std::vector<DelayedRemoval> delayed_removals_;  // kept as a min-heap on `due`
  std::unique_ptr<RoutineScheduler> routines_;
  std::unique_ptr<Physics> physics_;
  std::unique_ptr<Navigation> navigation_;
  bool behaviours_dirty_ = false;
  std::uint64_t pose_epoch_ = 0;
};

}  // namespace horde

#include "platform/detail/SceneGuard.h"
