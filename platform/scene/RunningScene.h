#pragma once
// The runtime's side of a scene: what the loader builds, the frame phases the runtime drives,
// and the hooks through which objects, components and physics report back (hooks/SceneHooks.h,
// as the services see them). Behaviours see only the Scene interface.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hooks/SceneHooks.h"
#include "hooks/StepGuard.h"
#include "platform/Keys.h"
#include "platform/Scene.h"
#include "render/ImageEffectBackend.h"
#include "scene/BackgroundWork.h"

namespace horde {

class Behaviour;
class Camera;
class Component;
class Feedback;
class InterfaceSounds;
struct OperationBinding;
class SceneWatcher;
class Slider;
class SoundSource;
struct UiAction;
namespace audio {
class AudioDevice;
struct Listener;
}  // namespace audio
class SceneHost;
class RoutineScheduler;
class SceneNavigation;
class ScenePhysics;
struct SceneSettings;

class RunningScene final : public SceneHooks {
 public:
  RunningScene(SceneHost& host, int build_index, const SceneSettings& settings);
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
  /// The program that runs the scene.
  SceneHost& host() const { return *host_; }
  /// A new, active, empty object at the root.
  SceneObject& create_object(std::string name);
  /// Called once the loader has built every object: attaches and activates the roots.
  void start();
  /// Keeps the load's background work (the clips' samples, scene/BackgroundWork.h) going beside
  /// the start and the first frames, for as long as the scene lives; nothing more is added to it.
  void keep_background_work(std::unique_ptr<BackgroundWork> work) {
    background_ = std::move(work);
    background_->close();
  }
  RoutineScheduler& routines() { return *routines_; }
  ScenePhysics& scene_physics() { return *physics_; }
  SceneNavigation& scene_navigation() { return *navigation_; }

  // The frame, in order, driven by the runtime ---------------------------------------------------
  void run_physics(double game_dt);
  void run_behaviours();
  void run_routines();
  void run_late_update(float game_dt, float real_dt);
  void end_frame();

  // The hooks, as components reach them through their scene --------------------------------------
  audio::AudioDevice& audio() override;
  const audio::Listener& listener() const override;
  void sound_played(const SoundSource& source) override;
  void queue_call(const OperationBinding& binding, int argument, bool use_argument, bool record = true) override;
  /// Runs the image effects of the view camera for this frame and keeps the passes they drew
  /// for the renderer (headless too, so their state is the same with or without a window).
  void run_image_effects();
  const std::vector<render::ImagePass>& image_passes() const override { return image_passes_; }
  DrawRegistry& drawables() override { return drawables_; }
  const DrawRegistry& drawables() const override { return drawables_; }
  const Camera* view_camera() const override;
  /// The view camera is looked up again at the next ask: the runtime calls it once a frame,
  /// after the frame's game code has run, and objects when what the rule finds may change
  /// (activation, parent, a component added, removal).
  void forget_view_camera() { view_camera_stale_ = true; }
  void queue_key(Key key, bool down) override;
  void slider_moved(const Slider& slider) override;
  void note_ui_action(const UiAction& action) override;

  // Hooks of objects, components and physics -----------------------------------------------------
  void on_active_changed(SceneObject& object, bool active);
  void attach_behaviour(Behaviour& behaviour);
  void deliver_trigger_begin(SceneObject& a, SceneObject& b) override;
  void deliver_collision_begin(SceneObject& a, SceneObject& b) override;
  void add_late_update(Component& c) override;
  void remove_late_update(Component& c) override;
  void add_ui_control(Component& c) override { ui_controls_.push_back(&c); }
  void remove_ui_control(Component& c) override { std::erase(ui_controls_, &c); }
  const std::vector<Component*>& ui_controls() const override { return ui_controls_; }
  void add_ui_label(Component& c) override { ui_labels_.push_back(&c); }
  void remove_ui_label(Component& c) override { std::erase(ui_labels_, &c); }
  const std::vector<Component*>& ui_labels() const override { return ui_labels_; }
  std::uint64_t pose_epoch() const override { return pose_epoch_; }
  void ray_met(SceneObject& object) override;
  void effect_played(const SceneObject& object) override;
  const FeedbackState* feedback() const override;
  /// The first Feedback to attach is the scene's; a later one is heeded once it goes.
  void attach_feedback(Feedback& feedback);
  /// The same rule for the screens' sounds.
  void attach_interface_sounds(InterfaceSounds& sounds);
  void detach_interface_sounds(InterfaceSounds& sounds);
  InterfaceSounds* interface_sounds() const { return interface_sounds_.empty() ? nullptr : interface_sounds_.front(); }
  void ui_clicked(const Component& control) override;
  void detach_feedback(Feedback& feedback);
  void touch_poses() { ++pose_epoch_; }

 private:
  SceneObject& clone_tree(const SceneObject& original, SceneObject* parent,
                          std::vector<std::pair<const SceneObject*, SceneObject*>>& map);
  void destroy(SceneObject& object);
  /// Calls `hook` on every running watcher, each in its own guard; not again from inside one.
  template <class F>
  void tell_watchers(F&& hook);
  void apply_due_removals();

  SceneHost* host_;
  int build_index_;
  bool started_ = false;
  std::vector<std::shared_ptr<SceneObject>> objects_;
  std::vector<Behaviour*> behaviours_;
  std::vector<SceneWatcher*> watchers_;  // the behaviours among them that watch the scene
  bool telling_watchers_ = false;
  std::vector<Component*> late_update_;
  std::vector<Component*> ui_controls_;
  std::vector<Component*> ui_labels_;
  std::vector<render::ImagePass> image_passes_;
  DrawRegistry drawables_;
  std::vector<Feedback*> feedbacks_;
  std::vector<InterfaceSounds*> interface_sounds_;
  std::vector<SceneObject*> pending_removals_;
  struct DelayedRemoval {
    double due;
    std::weak_ptr<SceneObject> target;
  };
  std::vector<DelayedRemoval> delayed_removals_;  // kept as a min-heap on `due`
  std::unique_ptr<BackgroundWork> background_;
  std::unique_ptr<RoutineScheduler> routines_;
  std::unique_ptr<ScenePhysics> physics_;
  std::unique_ptr<SceneNavigation> navigation_;
  bool behaviours_dirty_ = false;
  std::uint64_t pose_epoch_ = 0;
  mutable const Camera* view_camera_ = nullptr;
  mutable bool view_camera_stale_ = true;
};

}  // namespace horde
