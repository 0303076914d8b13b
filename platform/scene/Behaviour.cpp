/*
 * Forwards a behaviour's requests to the scene its object is in, or to the host running that
 * scene. The path starts at object_, so a behaviour must be on an object before it asks for
 * anything; set_enabled() alone copes without one. Physics, tag lookup, spawning and removal go to
 * the scene, while the clock, input, random numbers and scene changes go through RunningScene to
 * the host.
 */
#include "platform/Behaviour.h"

#include "hooks/StepGuard.h"
#include "platform/Graphics.h"
#include "scene/RunningScene.h"
#include "scene/SceneHost.h"
#include "time/RoutineScheduler.h"

namespace horde {

Scene& Behaviour::scene() const { return object_->scene(); }
namespace {
SceneHost& runtime_of(const SceneObject& o) { return RunningScene::of(o.scene()).host(); }
}  // namespace

Clock& Behaviour::time() const { return runtime_of(*object_).clock(); }
const Input& Behaviour::input() const { return runtime_of(*object_).game_input(); }
Random& Behaviour::random() const { return runtime_of(*object_).random(); }
Physics& Behaviour::physics() const { return scene().physics(); }
QualitySettings& Behaviour::quality() const { return runtime_of(*object_).quality(); }

// Setting the value it already has does nothing. on_disable() runs only for a behaviour already
// created on an object active in the scene, and enabled_ changes first so that the hook sees the
// new value.
void Behaviour::set_enabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  if (!enabled && created_ && object_ && object_->active_in_scene()) guarded([this] { on_disable(); });
}

Ref<SceneObject> Behaviour::find_with_tag(std::string_view tag) const { return scene().find_with_tag(tag); }

SceneObject& Behaviour::spawn(const SceneObject& original, Vec3 position, Quat rotation) const {
  return scene().spawn(original, position, rotation);
}

void Behaviour::remove(SceneObject& target, double delay) const { scene().remove(target, delay); }

void Behaviour::start_routine(Routine routine) {
  RunningScene::of(scene()).routines().start(std::move(routine), *object_);
}

void Behaviour::load_scene(int build_index) const { runtime_of(*object_).load_scene(build_index); }
void Behaviour::reload_scene() const { runtime_of(*object_).reload_scene(); }
int Behaviour::active_scene_index() const { return runtime_of(*object_).active_scene_index(); }
void Behaviour::quit() const { runtime_of(*object_).quit(); }
void Behaviour::set_pointer_visible(bool visible) const { runtime_of(*object_).set_pointer_visible(visible); }
// The run is filed under the scene active at the moment of the call.
LevelRecord Behaviour::record_run(std::int32_t score, float seconds) const {
  return runtime_of(*object_).record_run(active_scene_index(), score, seconds);
}
Difficulty Behaviour::difficulty() const { return runtime_of(*object_).difficulty(); }
Vec3 Behaviour::walk(SceneObject& body, Vec3 displacement) const { return runtime_of(*object_).walk(body, displacement); }

}  // namespace horde
