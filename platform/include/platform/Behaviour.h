#pragma once
// Behaviours: the game's classes attached to scene objects. The runtime calls
//   on_create         once, the first time the object is active, before its first per-frame step
//   on_update         every frame while the object is active
//   on_trigger_begin  when a trigger contact of the object with another begins
//   on_collision_begin when a collision of the object with another begins
//   on_disable        when the object stops running (deactivated, removed, scene ended)
// and catches MissingReference around each of them: the step ends, the next frame runs.

#include <string_view>

#include "platform/Input.h"
#include "platform/Random.h"
#include "platform/Records.h"
#include "platform/Ref.h"
#include "platform/Routine.h"
#include "platform/SceneObject.h"
#include "platform/Time.h"

namespace horde {

class Physics;
class QualitySettings;
class Scene;

class Behaviour {
 public:
  virtual ~Behaviour() = default;
  Behaviour() = default;
  Behaviour(const Behaviour&) = delete;
  Behaviour& operator=(const Behaviour&) = delete;

  /// The registered class name.
  virtual std::string_view class_name() const = 0;
  SceneObject& object() const { return *object_; }
  /// True once the creation step has run.
  bool created() const { return created_; }
  /// A disabled behaviour gets no creation or per-frame step (nor image calls) until enabled.
  bool enabled() const { return enabled_; }
  /// Disabling a running, created behaviour calls its disable step at once. Setting the value
  /// it already has does nothing.
  void set_enabled(bool enabled);

 protected:
  // Services of the running scene and the application, for the steps of a behaviour.
  Scene& scene() const;
  Clock& time() const;
  const Input& input() const;
  Random& random() const;
  Physics& physics() const;
  /// The graphics quality levels; one per application, kept across scene loads.
  QualitySettings& quality() const;

  /// The first object of the running scene with this tag (empty reference when none).
  Ref<SceneObject> find_with_tag(std::string_view tag) const;
  /// A copy of `original` with its children, components and behaviours, at a world pose. The
  /// copy takes the original's active flag and runs its creation steps from the next frame.
  SceneObject& spawn(const SceneObject& original, Vec3 position, Quat rotation) const;
  /// Removes an object (with its children) at the end of this frame, or `delay` seconds of game
  /// time later.
  void remove(SceneObject& target, double delay = 0.0) const;
  /// Starts a timed routine owned by this behaviour's object: its first step runs now.
  void start_routine(Routine routine);

  // Scene management and application control ---------------------------------------------------
  /// Asks for scene `build_index` (0 main menu, 1 first level, 2 second level); it replaces the
  /// running scene at the end of this frame. A file that cannot be loaded leaves this scene
  /// running and is reported.
  void load_scene(int build_index) const;
  /// Asks for a fresh copy of the running scene at the end of this frame.
  void reload_scene() const;
  /// Build index of the running scene.
  int active_scene_index() const;
  /// Ends the application after this frame.
  void quit() const;
  /// Shows or hides the mouse pointer (the window captures a hidden pointer for looking).
  void set_pointer_visible(bool visible) const;

  // The player's records and settings -----------------------------------------------------------
  /// Enters a finished run of the running level (its score, the seconds survived) into the
  /// player's records, which are saved at once. Returns the level's records as they stood
  /// before this run.
  LevelRecord record_run(std::int32_t score, float seconds) const;
  /// The difficulty the player chose in the settings (Normal when none was chosen).
  Difficulty difficulty() const;

  // The player's body ----------------------------------------------------------------------------
  /// Walks `body` (the player) by `displacement`, in metres along the world axes, as the keys
  /// walk it: its upright capsule collider is swept through the world, so walls, props and
  /// closed doors stop it and it slides along them; it climbs steps and keeps to the ground.
  /// Only the level part is walked (up and down are gravity's, which pulls the player every
  /// frame from then on). A body without a capsule collider moves plainly. Returns how far it
  /// moved.
  Vec3 walk(SceneObject& body, Vec3 displacement) const;

 private:
  friend class RunningScene;
  friend class SceneObject;
  virtual void on_create() {}
  virtual void on_update() {}
  virtual void on_trigger_begin(SceneObject& other) {}
  virtual void on_collision_begin(SceneObject& other) {}
  virtual void on_disable() {}

  SceneObject* object_ = nullptr;
  bool created_ = false;
  bool enabled_ = true;
};

}  // namespace horde
