#include "platform/Behaviour.h"

#include "platform/Runtime.h"
#include "platform/Scene.h"
#include "time/RoutineScheduler.h"

namespace horde {

Scene& Behaviour::scene() const { return object_->scene(); }
Runtime& Behaviour::runtime() const { return scene().runtime(); }
Clock& Behaviour::time() const { return runtime().clock(); }
const Input& Behaviour::input() const { return runtime().input(); }
Random& Behaviour::random() const { return runtime().random(); }
Physics& Behaviour::physics() const { return scene().physics(); }

Ref<SceneObject> Behaviour::find_with_tag(std::string_view tag) const { return scene().find_with_tag(tag); }

SceneObject& Behaviour::spawn(const SceneObject& original, Vec3 position, Quat rotation) const {
  return scene().spawn(original, position, rotation);
}

void Behaviour::remove(SceneObject& target, double delay) const { scene().remove(target, delay); }

void Behaviour::start_routine(Routine routine) { scene().routines().start(std::move(routine), *object_); }

}  // namespace horde
