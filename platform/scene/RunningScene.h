#pragma once
// The runtime's side of a scene: what the loader builds, the frame phases the runtime drives,
// and the hooks through which objects, components and physics report back. Behaviours see only
// the Scene interface.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Keys.h"
#include "platform/Scene.h"
#include "render/DrawRegistry.h"
#include "render/ImageEffectBackend.h"
#include "scene/StepGuard.h"

namespace horde {

class Behaviour;
class Component;
struct OperationBinding;
class Slider;
struct UiAction;
namespace audio {
class AudioDevice;
struct Listener;
}  // namespace audio
class Runtime;
class RoutineScheduler;
class SceneNavigation;
class ScenePhysics;
struct SceneSettings;

class RunningScene final : public Scene {
 public:
  RunningScene(Runtime& runtime, int build_index, const SceneSettings& settings);
  ~RunningScene();

  /// The runtime's view of a scene a behaviour or component holds. Every scene is one.
  static RunningScene& of(Scene& scene) { return static_cast<RunningScene&>(scene); }
  static const RunningScene& of(const Scene& scene) { return static_cast<const RunningScene&>(scene); }

  // The contract ---------------------------------------------------------------------------------
  int build_index() const override { return build_index_; }
  const std::vector<std::shared_ptr<SceneObject>>& objects() const override { return objects_; }
  Ref<SceneObject> find_with_tag(std::string_view tag) const override;
  Ref<SceneObject> find_by_name(std::string_view name) const override;
  SceneObject& spawn(const SceneObject& original, Vec3 position, Quat rotation) override;
  void remove(SceneObject& object, double delay = 0.0) override;
  Physics& physics() override;
  Navigation& navigation() override;

  // Building, by the loader and tests ------------------------------------------------------------
  Runtime& runtime() const { return *runtime_; }
  /// A new, active, empty object at the root.
  SceneObject& create_object(std::string name);
  /// Called once the loader has built every object: attaches and activates the roots.
  void start();
  RoutineScheduler& routines() { return *routines_; }
  ScenePhysics& scene_physics() { return *physics_; }
  SceneNavigation& scene_navigation() { return *navigation_; }

  // The frame, in order, driven by the runtime ---------------------------------------------------
  void run_physics(double game_dt);
  void run_behaviours();
  void run_routines();
  void run_late_update(float game_dt, float real_dt);
  void end_frame();

  // The runtime's services, as components reach them through their scene -------------------------
  audio::AudioDevice& audio();
  /// Where the player hears from this frame.
  const audio::Listener& listener() const;
  /// Queues a button or dropdown operation for the start of the next frame; see Runtime::queue_call.
  void queue_call(const OperationBinding& binding, int argument, bool use_argument, bool record = true);
  /// Runs the image effects of the view camera for this frame and keeps the passes they drew
  /// for the renderer (headless too, so their state is the same with or without a window).
  void run_image_effects();
  const std::vector<render::ImagePass>& image_passes() const { return image_passes_; }
  /// What the renderer draws: the components that listed themselves as they attached.
  render::DrawRegistry& drawables() { return drawables_; }
  const render::DrawRegistry& drawables() const { return drawables_; }
  /// An on-screen button's key edge; see Runtime::queue_key.
  void queue_key(Key key, bool down);
  /// A slider moved: its shared setting and its field write; see Runtime::set_setting.
  void slider_moved(const Slider& slider);
  /// Tells a replay what the player did to a control; see Runtime::note_ui_action.
  void note_ui_action(const UiAction& action);

  // Hooks of objects, components and physics -----------------------------------------------------
  void on_active_changed(SceneObject& object, bool active);
  void attach_behaviour(Behaviour& behaviour);
  void deliver_trigger_begin(SceneObject& a, SceneObject& b);
  void deliver_collision_begin(SceneObject& a, SceneObject& b);
  /// Components that want a late update each frame (animation, effects, sound bookkeeping).
  void add_late_update(Component& c);
  void remove_late_update(Component& c);
  /// Buttons and dropdowns, so the runtime can tell when a screen with buttons is up.
  void add_ui_control(Component& c) { ui_controls_.push_back(&c); }
  void remove_ui_control(Component& c) { std::erase(ui_controls_, &c); }
  const std::vector<Component*>& ui_controls() const { return ui_controls_; }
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
  std::vector<Component*> ui_controls_;
  std::vector<render::ImagePass> image_passes_;
  render::DrawRegistry drawables_;
  std::vector<SceneObject*> pending_removals_;
  struct DelayedRemoval {
    double due;
    std::weak_ptr<SceneObject> target;
  };
  std::vector<DelayedRemoval> delayed_removals_;  // kept as a min-heap on `due`
  std::unique_ptr<RoutineScheduler> routines_;
  std::unique_ptr<ScenePhysics> physics_;
  std::unique_ptr<SceneNavigation> navigation_;
  bool behaviours_dirty_ = false;
  std::uint64_t pose_epoch_ = 0;
};

}  // namespace horde
