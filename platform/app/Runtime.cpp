#include "app/Runtime.h"

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "app/RuntimeQueues.h"
#include "audio/AudioDevice.h"
#include "platform/Camera.h"
#include "platform/Registry.h"
#include "platform/SceneObject.h"
#include "scene/Fields.h"
#include "scene/JsonFile.h"
#include "scene/RunningScene.h"

namespace horde {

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

Vec3 Runtime::walk(SceneObject& body, Vec3 displacement) {
  if (!scene_ || &body.scene() != scene_.get()) return Vec3(0.0f);
  return controller_.walk(*scene_, body, displacement);
}

LevelRecord Runtime::record_run(int build_index, std::int32_t score, float seconds) {
  if (!keep_records_) return records_.of(build_index);
  std::string error;
  const LevelRecord before = records_.enter(build_index, score, seconds, error);
  if (!error.empty()) std::fprintf(stderr, "horde: records not saved: %s\n", error.c_str());
  return before;
}

Difficulty Runtime::difficulty() const {
  const auto value = setting("difficulty");
  if (!value || !(*value >= 0.0f)) return Difficulty::Normal;
  return *value < 0.5f ? Difficulty::Easy : *value < 1.5f ? Difficulty::Normal : Difficulty::Hard;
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

void Runtime::step_weapon_slot(int steps) {
  if (!scene_ || steps == 0) return;
  SceneObject* holder = scene_->find_with_tag("Anakontrolcu").try_get();
  if (!holder) return;
  for (const auto& b : holder->behaviours()) {
    const ClassInfo& info = ClassRegistry::instance().info_of(*b);
    if (info.slot_keys.empty() || !info.selected_slot) continue;
    const auto& keys = info.slot_keys;
    const int count = static_cast<int>(keys.size());
    const auto at = std::find(keys.begin(), keys.end(), info.selected_slot(*b));
    // With no slot selected yet, the first step forward is the first slot, back the last.
    const int from = at == keys.end() ? (steps > 0 ? -1 : 0) : static_cast<int>(at - keys.begin());
    const int to = ((from + steps) % count + count) % count;
    const Key key = keys[static_cast<std::size_t>(to)];
    // A slot key the player holds is pressed already; a release would cut their hold short.
    if (input_.held(key)) return;
    input_.key_down(key);
    input_.key_up(key);
    return;
  }
}

void Runtime::frame(const FrameInput& in) {
  in_frame_ = true;
  enter(FramePhase::Input);
  input_.begin_frame();
  const auto feed = [this](const std::vector<KeyEvent>& keys) {
    for (const KeyEvent& k : keys) k.down ? input_.key_down(k.key) : input_.key_up(k.key);
  };
  feed(in.keys);
  step_weapon_slot(in.weapon_steps);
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
    if (!pointer_visible()) controller_.update(s, input_, in.look, in.walk, clock_.delta(), clock_.scale());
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
