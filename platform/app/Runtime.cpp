#include "app/Runtime.h"

#include <nlohmann/json.hpp>

#include "app/RuntimeQueues.h"
#include "audio/AudioDevice.h"
#include "platform/Camera.h"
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
