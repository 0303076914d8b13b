/*
 * Carries out what the player does to on-screen controls and answers which of them are showing.
 * Clicks, presses, releases and choices go through act, which notes a UiAction on the scene and
 * then queues the control's bindings; OperationBinding::invoke finds the named operation and calls
 * it on the target's behaviour. Controls and labels register with the scene's hooks on attach and
 * withdraw on detach, and screen_with_buttons_up walks that list of controls.
 */
#include "platform/Ui.h"

#include <algorithm>

#include "hooks/SceneHooks.h"
#include "hooks/StepGuard.h"
#include "platform/Registry.h"
#include "text/NumberText.h"
#include "ui/Screens.h"
#include "ui/UiAction.h"

namespace horde {

void HudLabel::set_text(int value) { text = std::to_string(value); }

void HudLabel::set_text(float value) {
  text = text::float_text(value);
}

// An unknown class or operation ends the guarded body quietly, while a target without a behaviour
// of that class throws into the guard. The first matching behaviour takes the call; later ones of
// the same class are left alone.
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

// Which control of its type on its object, so that a replay finds the same one.
template <class T>
int index_on_object(const T& control) {
  // The second Button on an object gives 1. The loop ends at the control itself or when find runs
  // out, which counts as 0.
  for (int i = 0;; ++i) {
    const T* found = control.object().template find<T>(static_cast<std::size_t>(i));
    if (!found || found == &control) return found ? i : 0;
  }
}

// The action is what a replay records; the calls it queues come back when the replay repeats it.
template <class T>
void act(T& control, UiAction::Kind kind, const std::vector<OperationBinding>& bindings, int value, bool use_value) {
  SceneHooks& scene = SceneHooks::of(control.object().scene());
  UiAction action;
  action.kind = kind;
  action.object = control.object().id();
  action.name = control.object().name();
  action.component = index_on_object(control);
  action.value = value;
  scene.note_ui_action(action);
  // With use_value false each binding keeps its own argument; Dropdown passes true, so the chosen
  // index replaces it.
  for (const auto& b : bindings) scene.queue_call(b, value, use_value, /*record=*/false);
}

}  // namespace

void Button::click() {
  ++clicks_;
  SceneHooks::of(object().scene()).ui_clicked(*this);
  act(*this, UiAction::Kind::Click, on_click, 0, false);
}
void Button::press() {
  act(*this, UiAction::Kind::Press, on_press, 0, false);
  SceneHooks::of(object().scene()).queue_key(key, true);
}
// Pairs with press(): this queues the up state of the key that press() queued as down.
void Button::release() {
  act(*this, UiAction::Kind::Release, on_release, 0, false);
  SceneHooks::of(object().scene()).queue_key(key, false);
}
void HudLabel::on_attach() { SceneHooks::of(object().scene()).add_ui_label(*this); }
void HudLabel::on_detach() { SceneHooks::of(object().scene()).remove_ui_label(*this); }

void Button::on_attach() { SceneHooks::of(object().scene()).add_ui_control(*this); }
void Button::on_detach() { SceneHooks::of(object().scene()).remove_ui_control(*this); }

void Dropdown::choose(int index) {
  // Choosing the current entry again makes no click, no action and no on_change call.
  if (index == selected) return;
  selected = index;
  SceneHooks::of(object().scene()).ui_clicked(*this);
  act(*this, UiAction::Kind::Choose, on_change, index, true);
}
void Dropdown::on_attach() { SceneHooks::of(object().scene()).add_ui_control(*this); }
void Dropdown::on_detach() { SceneHooks::of(object().scene()).remove_ui_control(*this); }

void Slider::move(float new_value) {
  // std::clamp needs its bounds in order, so a slider running from 10 down to 0 is clamped between
  // 0 and 10.
  value = std::clamp(new_value, std::min(minimum, maximum), std::max(minimum, maximum));
  SceneHooks::of(object().scene()).slider_moved(*this);
}
void Slider::on_attach() { SceneHooks::of(object().scene()).add_ui_control(*this); }
void Slider::on_detach() { SceneHooks::of(object().scene()).remove_ui_control(*this); }

bool in_touch_layout(const SceneObject& object) {
  for (const SceneObject* p = &object; p; p = p->parent()) {
    if (const Canvas* canvas = p->find<Canvas>(); canvas && canvas->touch_controls) return true;
  }
  return false;
}

bool shown_on_screen(const Component& control) {
  const SceneObject& o = control.object();
  if (!o.active_in_scene()) return false;
  for (const SceneObject* p = &o; p; p = p->parent()) {
    // The nearest canvas decides alone, and without one the control is not shown. UiDrawer's
    // shown_object differs: it asks each canvas on the way up.
    if (const Canvas* canvas = p->find<Canvas>()) return canvas->enabled;
  }
  return false;
}

bool screen_with_buttons_up(const SceneHooks& scene) {
  // Sliders register in this list too, so a visible one counts; labels have their own list and do
  // not.
  for (const Component* c : scene.ui_controls()) {
    if (shown_on_screen(*c) && !in_touch_layout(c->object())) return true;
  }
  return false;
}

}  // namespace horde
