#include "platform/Ui.h"

#include <charconv>

#include "platform/Registry.h"
#include "scene/RunningScene.h"

namespace horde {

void HudLabel::set_text(int value) { text = std::to_string(value); }

void HudLabel::set_text(float value) {
  char buffer[32];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  text.assign(buffer, end);
}

bool OperationBinding::invoke(int argument_override, bool use_override) const {
  return guarded([&] {
    SceneObject* object = target.get();
    const ClassInfo* info = ClassRegistry::instance().find(class_name);
    if (!info) return;
    const OperationInfo* op = info->operation(operation);
    if (!op) return;
    for (const auto& b : object->behaviours()) {
      if (b->class_name() == class_name) {
        op->call(*b, use_override ? argument_override : argument);
        return;
      }
    }
    throw MissingReference("object '" + object->name() + "' has no behaviour " + class_name);
  });
}

namespace {
void queue(Component& c, const std::vector<OperationBinding>& bindings, int argument, bool use_argument) {
  RunningScene& scene = RunningScene::of(c.object().scene());
  for (const auto& b : bindings) scene.queue_call(b, argument, use_argument);
}
}  // namespace

void Button::click() {
  ++clicks_;
  queue(*this, on_click, 0, false);
}
void Button::press() { queue(*this, on_press, 0, false); }
void Button::release() { queue(*this, on_release, 0, false); }

void Dropdown::choose(int index) {
  selected = index;
  queue(*this, on_change, index, true);
}

}  // namespace horde
