// The UI actions: the pointer's owner, the touch layout, and UI actions recorded and repeated.

#include "app/Runtime.h"

#include "platform/Registry.h"
#include "platform/SceneObject.h"
#include "platform/Ui.h"
#include "scene/RunningScene.h"
#include "ui/Screens.h"

namespace horde {

// The request is stamped with whether it came inside a frame: open_scene_file() keeps a request
// made in the running frame when it changes scenes, and drops any other.
void Runtime::set_pointer_visible(bool visible) {
  pointer_requested_ = visible;
  pointer_requested_this_frame_ = in_frame_;
}

// Without a scene no screen counts as up. The flag is an input of the touch layout, so the layout
// is worked out again right after it.
void Runtime::refresh_pointer() {
  screen_with_buttons_ = scene_ && screen_with_buttons_up(*scene_);
  apply_touch_layout(false);
}

// An action raised while a frame runs is not passed on; the listener hears only those from outside
// one.
void Runtime::note_ui_action(const UiAction& action) {
  if (!in_frame_ && ui_listener_) ui_listener_(action);
}

// Returns an empty string when the action was applied, otherwise the reason it was refused. The
// object must match by id and by name, so an id that now belongs to something else is refused.
std::string Runtime::apply_ui_action(const UiAction& a) {
  if (!scene_) return "no scene is running";
  SceneObject* object = nullptr;
  for (const auto& o : scene_->objects()) {
    if (o->id() == a.object && !o->removed()) object = o.get();
  }
  if (!object || object->name() != a.name) {
    return "no object " + std::to_string(a.object) + " named '" + a.name + "' in the running scene";
  }
  const auto index = static_cast<std::size_t>(a.component);
  switch (a.kind) {
    case UiAction::Kind::Click:
    case UiAction::Kind::Press:
    case UiAction::Kind::Release: {
      Button* button = object->find<Button>(index);
      if (!button) return "object '" + a.name + "' has no button " + std::to_string(a.component);
      if (a.kind == UiAction::Kind::Click)
        button->click();
      else if (a.kind == UiAction::Kind::Press)
        button->press();
      else
        button->release();
      return {};
    }
    case UiAction::Kind::Choose: {
      Dropdown* dropdown = object->find<Dropdown>(index);
      if (!dropdown) return "object '" + a.name + "' has no dropdown " + std::to_string(a.component);
      // With three entries 0 to 2 pass; -1 and 3 are refused before choose() sees them.
      if (a.value < 0 || a.value >= static_cast<int>(dropdown->entries.size()))
        return "dropdown '" + a.name + "' has no entry " + std::to_string(a.value);
      dropdown->choose(a.value);
      return {};
    }
    case UiAction::Kind::Call: {
      // Neither the class nor the operation is looked up here, so an empty result says only that
      // the call was handed to queue_call().
      OperationBinding binding;
      binding.target = object->ref();
      binding.class_name = a.class_name;
      binding.operation = a.operation;
      queue_call(binding, a.value, a.use_value, false);
      return {};
    }
  }
  return {};
}

namespace {

// The behaviour on the level controller's object with that public operation, or none.
const Behaviour* level_behaviour(RunningScene* scene, std::string_view operation, SceneObject** holder) {
  if (!scene) return nullptr;
  SceneObject* object = scene->find_with_tag("Anakontrolcu").try_get();
  if (!object) return nullptr;
  for (const auto& b : object->behaviours()) {
    // An operation that takes an int is passed over, since call_level_operation() has no argument
    // to give it. The first behaviour that matches wins, and `holder` is written only then.
    const OperationInfo* op = ClassRegistry::instance().info_of(*b).operation(operation);
    if (op && !op->takes_int) {
      *holder = object;
      return b.get();
    }
  }
  return nullptr;
}

}  // namespace

// Runs the same search as call_level_operation(), so the two agree as long as the scene does not
// change between them.
bool Runtime::level_offers(std::string_view operation) const {
  SceneObject* holder = nullptr;
  return level_behaviour(scene_.get(), operation, &holder) != nullptr;
}

bool Runtime::call_level_operation(std::string_view operation) {
  SceneObject* holder = nullptr;
  const Behaviour* b = level_behaviour(scene_.get(), operation, &holder);
  if (!b) return false;
  OperationBinding binding;
  binding.target = holder->ref();
  binding.class_name = std::string(b->class_name());
  binding.operation = std::string(operation);
  queue_call(binding, 0, false);
  return true;
}

void Runtime::set_touch_controls(bool on) {
  touch_controls_ = on;
  refresh_pointer();
}

void Runtime::cover_touch_layout(bool covered) {
  touch_covered_ = covered;
  apply_touch_layout(false);
}

void Runtime::apply_touch_layout(bool always) {
  // Hidden under any screen with buttons, or its FIRE and AIM would lie over Restart and Quit.
  const bool shown = touch_controls_ && !touch_covered_ && !screen_with_buttons_;
  // `always` is for a scene just opened: touch_layout_shown_ describes the last scene's canvases,
  // so an unchanged value says nothing about the new ones.
  if (!scene_ || (!always && shown == touch_layout_shown_)) return;
  touch_layout_shown_ = shown;
  for (const auto& o : scene_->objects()) {
    if (Canvas* c = o->find<Canvas>(); c && c->touch_controls) c->enabled = shown;
  }
}

}  // namespace horde
