#include "app/Runtime.h"

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "audio/AudioDevice.h"
#include "hooks/StepGuard.h"
#include "platform/Camera.h"
#include "platform/SceneObject.h"
#include "platform/Ui.h"
#include "render/GraphicsAccess.h"
#include "scene/Fields.h"
#include "scene/JsonFile.h"
#include "scene/RunningScene.h"
#include "scene/SceneLoader.h"
#include "ui/Screens.h"

namespace horde {

struct Runtime::SliderWrite {
  Ref<SceneObject> target;
  std::string class_name;
  std::string field;
  float value;
};

struct Runtime::QueuedCall {
  OperationBinding binding;
  int argument;
  bool use_argument;
};

Runtime::Runtime(RuntimeOptions options)
    : options_(std::move(options)),
      random_(options_.seed),
      numbering_(options_.seed) {
  audio_ = audio::AudioDevice::open(options_.audio_device);
  const auto build = options_.content_dir / "build.json";
  LoadContext context;
  context.file = build.string();
  const nlohmann::json j = read_json_file(build, context);
  if (!j.is_object() || !j.contains("scenes") || !j["scenes"].is_array()) {
    context.fail("needs a \"scenes\" list of files, one per build index");
  }
  for (auto it = j.begin(); it != j.end(); ++it) {
    if (it.key() != "scenes") context.fail("unknown build field '" + it.key() + "' (scenes)");
  }
  context.field = "scenes";
  if (j["scenes"].empty()) context.fail("the list of scenes is empty; build index 0 is the first scene");
  for (const auto& s : j["scenes"]) {
    if (!s.is_string() || s.get<std::string>().empty()) context.fail("must list scene file names");
    scene_files_.push_back(options_.content_dir / s.get<std::string>());
  }
}

Runtime::~Runtime() { scene_.reset(); }

std::filesystem::path Runtime::scene_file(int build_index) const {
  if (build_index < 0 || build_index >= scene_count()) return {};
  return scene_files_[static_cast<std::size_t>(build_index)];
}

int Runtime::active_scene_index() const { return scene_ ? scene_->build_index() : -1; }

void Runtime::load_scene(int build_index) { pending_load_ = build_index; }

void Runtime::reload_scene() { pending_load_ = active_scene_index(); }

void Runtime::open_scene(int build_index) {
  const auto file = scene_file(build_index);
  if (file.empty()) {
    throw SceneLoadError("no scene with build index " + std::to_string(build_index) + " (the build has " +
                         std::to_string(scene_count()) + ")");
  }
  open_scene_file(file, build_index);
}

void Runtime::open_scene_file(const std::filesystem::path& file, int build_index) {
  // Build the new scene completely before the old one ends, so a refused file changes nothing.
  auto next = load_scene_file(*this, file, build_index);
  queued_calls_.clear();
  scene_.reset();
  scene_ = std::move(next);
  controller_.reset();
  // A pointer the last scene asked for would stay free over play that never asked for it.
  if (!pointer_requested_this_frame_) pointer_requested_ = false;
  QualityAccess::apply_pending(quality_);
  slider_writes_.clear();
  scene_->start();
  apply_settings_to_sliders();
  refresh_pointer();
  apply_touch_layout(true);
  update_listener();
}

void Runtime::update_listener() {
  listener_ = {};
  if (!scene_) return;
  // The player hears from where the picture is seen.
  const Camera* camera = scene_->view_camera();
  if (!camera) return;
  listener_.present = true;
  listener_.position = camera->object().position();
  listener_.rotation = camera->object().rotation();
}

void Runtime::set_pointer_visible(bool visible) {
  pointer_requested_ = visible;
  pointer_requested_this_frame_ = in_frame_;
}

Vec3 Runtime::walk(SceneObject& body, Vec3 displacement) {
  if (!scene_ || &body.scene() != scene_.get()) return Vec3(0.0f);
  return controller_.walk(*scene_, body, displacement);
}

void Runtime::refresh_pointer() {
  screen_with_buttons_ = scene_ && screen_with_buttons_up(*scene_);
  apply_touch_layout(false);
}

void Runtime::apply_pending_load() {
  if (!pending_load_) return;
  const int index = *pending_load_;
  pending_load_.reset();
  try {
    open_scene(index);
    last_load_error_.reset();
  } catch (const SceneLoadError& e) {
    last_load_error_ = e.what();
    std::fprintf(stderr, "horde: scene load refused, the running scene stays: %s\n", e.what());
  }
}

void Runtime::queue_call(const OperationBinding& binding, int argument, bool use_argument, bool record) {
  queued_calls_.push_back({binding, argument, use_argument});
  if (!record || in_frame_ || !ui_listener_) return;
  UiAction action;
  action.kind = UiAction::Kind::Call;
  if (SceneObject* target = binding.target.try_get()) {
    action.object = target->id();
    action.name = target->name();
  }
  action.class_name = binding.class_name;
  action.operation = binding.operation;
  action.value = use_argument ? argument : binding.argument;
  action.use_value = true;
  ui_listener_(action);
}

void Runtime::note_ui_action(const UiAction& action) {
  if (!in_frame_ && ui_listener_) ui_listener_(action);
}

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
      if (a.value < 0 || a.value >= static_cast<int>(dropdown->entries.size()))
        return "dropdown '" + a.name + "' has no entry " + std::to_string(a.value);
      dropdown->choose(a.value);
      return {};
    }
    case UiAction::Kind::Call: {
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

void Runtime::deliver_calls() {
  std::vector<SliderWrite> writes;
  writes.swap(slider_writes_);
  for (const auto& w : writes) {
    guarded([&] {
      SceneObject* object = w.target.get();
      for (const auto& b : object->behaviours()) {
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
  if (!scene_ || (!always && shown == touch_layout_shown_)) return;
  touch_layout_shown_ = shown;
  for (const auto& o : scene_->objects()) {
    if (Canvas* c = o->find<Canvas>(); c && c->touch_controls) c->enabled = shown;
  }
}

void Runtime::queue_key(Key key, bool down) {
  if (key == Key::None) return;
  queued_keys_.push_back({key, down});
  if (down) {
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
  queue_slider(slider);
}

void Runtime::frame(const FrameInput& in) {
  in_frame_ = true;
  enter(FramePhase::Input);
  input_.begin_frame();
  const auto feed = [this](const std::vector<KeyEvent>& keys) {
    for (const KeyEvent& k : keys) k.down ? input_.key_down(k.key) : input_.key_up(k.key);
  };
  feed(in.keys);
  if (in.before) in.before(*this);
  // On-screen buttons' keys, after the frame's own: the window pressed them before the frame.
  feed(queued_keys_);
  queued_keys_.clear();
  enter(FramePhase::Calls);
  deliver_calls();
  clock_.advance(in.dt);
  if (scene_) {
    RunningScene& s = *scene_;
    // A screen with buttons has the pointer: the player neither walks nor looks meanwhile.
    if (!pointer_visible()) controller_.update(s, input_, in.look, clock_.delta(), clock_.scale());
    enter(FramePhase::Physics);
    s.run_physics(clock_.delta());
    enter(FramePhase::Behaviours);
    s.run_behaviours();
    enter(FramePhase::Routines);
    s.run_routines();
    // The view camera is looked up afresh once the frame's game code has run.
    s.forget_view_camera();
    update_listener();
    enter(FramePhase::LateUpdate);
    s.run_late_update(clock_.delta(), clock_.unscaled_delta());
    // What the camera's image effects will draw, with the window or without.
    s.run_image_effects();
    enter(FramePhase::EndFrame);
    s.end_frame();
  }
  enter(FramePhase::SceneLoad);
  apply_pending_load();
  refresh_pointer();
  pointer_requested_this_frame_ = false;
  in_frame_ = false;
  enter(FramePhase::Done);
}

}  // namespace horde
