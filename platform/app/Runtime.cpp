#include "app/Runtime.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "audio/AudioDevice.h"
#include "scene/RunningScene.h"
#include "platform/Ui.h"
#include "platform/Camera.h"
#include "platform/SceneObject.h"
#include "scene/JsonFile.h"
#include "scene/SceneLoader.h"
#include "ui/Screens.h"

namespace horde {

struct Runtime::QueuedCall {
  OperationBinding binding;
  int argument;
  bool use_argument;
};

Runtime::Runtime(RuntimeOptions options)
    : options_(std::move(options)),
      random_(options_.seed),
      // Seed 1 keeps the stream the effects have always had; other seeds move it.
      effect_seed_(0x9e3779b97f4a7c15ull ^ ((options_.seed - 1) * 0xbf58476d1ce4e5b9ull)) {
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
  scene_->start();
  refresh_pointer();
  update_listener();
}

namespace {
const Camera* camera_under(const SceneObject& o) {
  if (o.active_in_scene()) {
    if (const Camera* c = o.find<Camera>()) return c;
  }
  for (const SceneObject* child : o.children()) {
    if (const Camera* c = camera_under(*child)) return c;
  }
  return nullptr;
}
}  // namespace

void Runtime::update_listener() {
  listener_ = {};
  if (!scene_) return;
  const Camera* camera = nullptr;
  if (const SceneObject* player = scene_->find_with_tag("Player").try_get()) camera = camera_under(*player);
  if (!camera) {
    for (const auto& o : scene_->objects()) {
      const Camera* c = o->active_in_scene() ? o->find<Camera>() : nullptr;
      if (c && (!camera || c->depth > camera->depth)) camera = c;
    }
  }
  if (!camera) return;
  listener_.present = true;
  listener_.position = camera->object().position();
  listener_.rotation = camera->object().rotation();
}

void Runtime::refresh_pointer() { screen_with_buttons_ = scene_ && screen_with_buttons_up(*scene_); }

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
      if (a.kind == UiAction::Kind::Click) button->click();
      else if (a.kind == UiAction::Kind::Press) button->press();
      else button->release();
      return {};
    }
    case UiAction::Kind::Choose: {
      Dropdown* dropdown = object->find<Dropdown>(index);
      if (!dropdown) return "object '" + a.name + "' has no dropdown " + std::to_string(a.component);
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
  std::vector<QueuedCall> calls;
  calls.swap(queued_calls_);
  for (const auto& c : calls) c.binding.invoke(c.argument, c.use_argument);
}

std::uint64_t Runtime::next_effect_seed() {
  // Each effect copy gets its own stream, so that spawned effects do not look identical.
  effect_seed_ = effect_seed_ * 6364136223846793005ull + 1442695040888963407ull;
  return effect_seed_;
}

void Runtime::frame(const FrameInput& in) {
  in_frame_ = true;
  enter(FramePhase::Input);
  input_.begin_frame();
  for (const KeyEvent& k : in.keys) {
    if (k.down) input_.key_down(k.key);
    else input_.key_up(k.key);
  }
  if (in.before) in.before(*this);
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
    update_listener();
    enter(FramePhase::LateUpdate);
    s.run_late_update(clock_.delta(), clock_.unscaled_delta());
    enter(FramePhase::EndFrame);
    s.end_frame();
  }
  enter(FramePhase::SceneLoad);
  apply_pending_load();
  refresh_pointer();
  in_frame_ = false;
  enter(FramePhase::Done);
}

}  // namespace horde
