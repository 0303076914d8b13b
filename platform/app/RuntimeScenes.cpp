// Scene loading: the build's scenes, opened at once or at the end of the frame that asked.

#include "app/Runtime.h"

#include <cstdio>

#include "app/RuntimeQueues.h"
#include "render/GraphicsAccess.h"
#include "scene/RunningScene.h"
#include "scene/SceneLoader.h"

namespace horde {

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

}  // namespace horde
