// libFuzzer target: bytes as a scene file, loaded by the runtime over the build of the real
// content (the game's classes registered, its build.json read), then started and stepped two
// frames. A refusal is the expected outcome; a crash, a sanitizer report, an allocation past the
// memory limit or an exception other than SceneLoadError is a finding.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>

#include "app/Runtime.h"

namespace {

horde::Runtime& runtime() {
  static const auto instance = std::make_unique<horde::Runtime>(horde::RuntimeOptions{HORDE_CONTENT_DIR, 1, false});
  return *instance;
}

// One file per process, rewritten for each input (the loader reads scene files by path), and
// removed when the process ends.
struct SceneFile {
  std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("horde-fuzz-scene-" + std::to_string(::getpid()) + ".json");
  ~SceneFile() {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
  }
};

const std::filesystem::path& scene_file() {
  static const SceneFile file;
  return file.path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  {
    std::ofstream out(scene_file(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  horde::Runtime& rt = runtime();
  try {
    rt.open_scene_file(scene_file(), 1);
  } catch (const horde::SceneLoadError&) {
    return 0;
  }
  for (int i = 0; i < 2; ++i) rt.frame(horde::FrameInput{1.0f / 60.0f});
  return 0;
}
