// The call queue: operations, key edges, slider writes and shared settings handed to the
// start of the next frame.

#include "app/Runtime.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "app/RuntimeQueues.h"
#include "hooks/StepGuard.h"
#include "platform/SceneObject.h"
#include "platform/Ui.h"
#include "scene/Fields.h"
#include "scene/RunningScene.h"

namespace horde {

void Runtime::queue_call(const OperationBinding& binding, int argument, bool use_argument, bool record) {
  queued_calls_.push_back({binding, argument, use_argument});
  // Only calls from outside a frame are told to the listener; a replay that runs the same frames
  // makes the in-frame ones again by itself.
  if (!record || in_frame_ || !ui_listener_) return;
  UiAction action;
  action.kind = UiAction::Kind::Call;
  if (SceneObject* target = binding.target.try_get()) {
    action.object = target->id();
    action.name = target->name();
  }
  action.class_name = binding.class_name;
  action.operation = binding.operation;
  // The argument that will really be used is recorded, so repeating the action needs no look at
  // the binding's own default.
  action.value = use_argument ? argument : binding.argument;
  action.use_value = true;
  ui_listener_(action);
}

void Runtime::deliver_calls() {
  std::vector<SliderWrite> writes;
  // Swapping empties the queue first, so a write queued while these run waits for the next frame.
  // Slider writes go before the calls, which therefore see the new field values.
  writes.swap(slider_writes_);
  for (const auto& w : writes) {
    guarded([&] {
      SceneObject* object = w.target.get();
      for (const auto& b : object->behaviours()) {
        // The first behaviour of the class takes the write; a second one of the same class on the
        // object is left alone.
        if (b->class_name() != w.class_name) continue;
        const FieldInfo* f = ClassRegistry::instance().info_of(*b).field(w.field);
        if (!f) return;
        // Through the field's own codec, as a scene file would set it.
        const nlohmann::json value = w.value;
        LoadContext context{"slider", object->name(), w.field, {}, {}, {}};
        detail::FieldIn in(value, context);
        f->load(f->address(*b), in);
        return;
      }
      throw MissingReference("object '" + object->name() + "' has no behaviour " + w.class_name);
    });
  }
  std::vector<QueuedCall> calls;
  calls.swap(queued_calls_);
  for (const auto& c : calls) c.binding.invoke(c.argument, c.use_argument);
}

void Runtime::queue_key(Key key, bool down) {
  if (key == Key::None) return;
  queued_keys_.push_back({key, down});
  if (down) {
    // One entry per press: a key pressed by two buttons is listed twice, and each release removes
    // one, so it stays listed until both let go.
    button_keys_.push_back(key);
  } else if (auto it = std::find(button_keys_.begin(), button_keys_.end(), key); it != button_keys_.end()) {
    button_keys_.erase(it);
  }
}

void Runtime::set_setting(const std::string& name, float value) {
  settings_[name] = value;
  if (!in_frame_) setting_changes_.emplace_back(name, value);
  apply_settings_to_sliders();
}

std::vector<std::pair<std::string, float>> Runtime::take_setting_changes() {
  std::vector<std::pair<std::string, float>> out;
  out.swap(setting_changes_);
  return out;
}

std::optional<float> Runtime::setting(const std::string& name) const {
  if (auto it = settings_.find(name); it != settings_.end()) return it->second;
  return std::nullopt;
}

void Runtime::apply_settings_to_sliders() {
  if (!scene_) return;
  for (Component* c : scene_->ui_controls()) {
    auto* slider = dynamic_cast<Slider*>(c);
    if (!slider || slider->setting.empty()) continue;
    // Sliders already at the value are skipped, so no needless write is queued for them.
    if (auto v = setting(slider->setting); v && *v != slider->value) {
      slider->value = *v;
      queue_slider(*slider);
    }
  }
}

void Runtime::queue_slider(const Slider& slider) {
  slider_writes_.push_back({slider.target, slider.class_name, slider.field, slider.value});
}

void Runtime::slider_moved(const Slider& slider) {
  if (!slider.setting.empty()) set_setting(slider.setting, slider.value);  // moves its twins too
  // The moved slider already holds its value, so set_setting passed over it. Moved to 0.8 with a
  // twin at 0.5, the twin's write is queued there and its own here.
  queue_slider(slider);
}

}  // namespace horde
