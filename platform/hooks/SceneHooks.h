#pragma once
// The scene as its services see it: the hooks through which components report back and reach
// the program's output. It sits below the services and the scene implements it, so a service
// never includes the scene's internals; behaviours see only the Scene interface.

#include <cstdint>
#include <vector>

#include "hooks/DrawRegistry.h"
#include "hooks/FeedbackState.h"
#include "platform/Keys.h"
#include "platform/Scene.h"

namespace horde {

class Camera;
class Component;
class Slider;
class SoundSource;
struct OperationBinding;
struct UiAction;
namespace audio {
class AudioDevice;
struct Listener;
}  // namespace audio
namespace render {
struct ImagePass;
}

class SceneHooks : public Scene {
 public:
  /// The hooks of a scene a component holds. Every scene is a running scene, which has them.
  static SceneHooks& of(Scene& scene) { return static_cast<SceneHooks&>(scene); }
  static const SceneHooks& of(const Scene& scene) { return static_cast<const SceneHooks&>(scene); }

  // Sound -----------------------------------------------------------------------------------------
  virtual audio::AudioDevice& audio() = 0;
  /// Where the player hears from this frame.
  virtual const audio::Listener& listener() const = 0;
  /// A source started playing: told to the scene's watchers (platform/SceneWatcher.h).
  virtual void sound_played(const SoundSource& source) = 0;

  // Buttons, dropdowns, sliders and on-screen keys ------------------------------------------------
  /// Queues a button or dropdown operation for the start of the next frame. Called from outside
  /// a frame it is also told to the UI listener, unless `record` is false because the control's
  /// own action already was.
  virtual void queue_call(const OperationBinding& binding, int argument, bool use_argument, bool record = true) = 0;
  /// Tells a replay what the player did to a control.
  virtual void note_ui_action(const UiAction& action) = 0;
  /// An on-screen button's key edge; it reaches the next frame's input after that frame's own.
  virtual void queue_key(Key key, bool down) = 0;
  /// A slider moved: its shared setting and, next frame, its field.
  virtual void slider_moved(const Slider& slider) = 0;
  /// A button was clicked or a dropdown's entry chosen (its sound).
  virtual void ui_clicked(const Component& control) = 0;
  /// Buttons, dropdowns and sliders, so the runtime can tell when a screen with buttons is up.
  virtual void add_ui_control(Component& c) = 0;
  virtual void remove_ui_control(Component& c) = 0;
  virtual const std::vector<Component*>& ui_controls() const = 0;
  /// HUD labels, so the UI drawer finds what it draws without looking through every object.
  virtual void add_ui_label(Component& c) = 0;
  virtual void remove_ui_label(Component& c) = 0;
  virtual const std::vector<Component*>& ui_labels() const = 0;

  // Components that want a late update each frame (animation, effects, sound bookkeeping) -------
  virtual void add_late_update(Component& c) = 0;
  virtual void remove_late_update(Component& c) = 0;

  // Physics ---------------------------------------------------------------------------------------
  /// Grows whenever any object's pose changes; lets physics skip syncing an unchanged world.
  virtual std::uint64_t pose_epoch() const = 0;
  virtual void deliver_trigger_begin(SceneObject& a, SceneObject& b) = 0;
  virtual void deliver_collision_begin(SceneObject& a, SceneObject& b) = 0;
  /// A ray cast of this frame met `object` (the player's feedback watches what shots hit).
  virtual void ray_met(SceneObject& object) = 0;

  // Effects ---------------------------------------------------------------------------------------
  /// An effect on `object` started playing.
  virtual void effect_played(const SceneObject& object) = 0;

  // The picture -----------------------------------------------------------------------------------
  /// The camera the picture is drawn and heard from: the first active Camera breadth-first
  /// under the active object tagged "Player", else the active camera of highest depth; null
  /// when there is none. Looked up once a frame, and again only after the scene changed what
  /// it may find.
  virtual const Camera* view_camera() const = 0;
  /// The full-screen passes the view camera's image effects drew this frame.
  virtual const std::vector<render::ImagePass>& image_passes() const = 0;
  /// What the renderer draws: the components that listed themselves as they attached.
  virtual DrawRegistry& drawables() = 0;
  virtual const DrawRegistry& drawables() const = 0;
  /// What the player is shown about the fight (hit marker, hurt, kick); null when the scene has
  /// no feedback.
  virtual const FeedbackState* feedback() const = 0;
};

}  // namespace horde
