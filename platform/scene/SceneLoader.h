#pragma once
// Scene files: JSON, one per build index. See content/README.md for the format.

#include <filesystem>
#include <memory>

#include "scene/RunningScene.h"

namespace horde {

class SceneHost;

/// Builds a scene from a file, not yet started. Throws SceneLoadError naming the file, the
/// object and the field of the first fault; nothing of a refused file reaches the game.
std::unique_ptr<RunningScene> load_scene_file(SceneHost& runtime, const std::filesystem::path& file, int build_index);

}  // namespace horde
