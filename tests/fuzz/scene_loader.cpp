// libFuzzer target: bytes as a scene file, loaded by the runtime over the build of the real
// content (the game's classes registered, its build.json read), then started and stepped two
// frames. A refusal is the expected outcome; a crash, a sanitizer report, a hang, an allocation
// past the memory limit or an exception other than SceneLoadError is a finding.
//
// The scene sits in a content folder of its own, so that the paths it names reach real files:
// a clip's WAV file, an includable file, a shader, and the kinds a path must not open (a folder,
// a FIFO, a loop of symbolic links, /dev/zero by its absolute name).

#include <sys/stat.h>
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

namespace fs = std::filesystem;

horde::Runtime& runtime() {
  static const auto instance = std::make_unique<horde::Runtime>(horde::RuntimeOptions{HORDE_CONTENT_DIR, 1, false});
  return *instance;
}

void write(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A tenth of a second of a 440 Hz square wave at 22050 Hz, mono: a clip that loads and resamples.
std::string small_wav() {
  std::string data;
  for (int i = 0; i < 2205; ++i) {
    const std::uint16_t v = (i / 25) % 2 ? 0x2000 : 0xE000;
    data += static_cast<char>(v & 0xFF), data += static_cast<char>(v >> 8);
  }
  auto u32 = [](std::uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
  auto u16 = [](std::uint16_t v) { return std::string{char(v), char(v >> 8)}; };
  return "RIFF" + u32(36 + static_cast<std::uint32_t>(data.size())) + "WAVEfmt " + u32(16) + u16(1) + u16(1) +
         u32(22050) + u32(44100) + u16(2) + u16(16) + "data" + u32(static_cast<std::uint32_t>(data.size())) + data;
}

// The folder, made once per process and removed when it ends.
struct ContentFolder {
  fs::path dir;
  ContentFolder() {
    std::string pattern = (fs::temp_directory_path() / "horde-fuzz-scene-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    dir = pattern;
    write(dir / "clip.wav", small_wav());
    write(dir / "part.json",
          R"({"clips": {"thud": {"layers": [{"wave": "noise", "freq": 300, "duration": 0.1}]}},
              "object": {"name": "Part", "components": [{"type": "SoundSource", "clip": "thud"},
                                                        {"type": "Collider", "size": [1, 1, 1]}],
                         "children": [{"name": "PartChild", "components": [{"type": "RigidBody"}]}]}})");
    write(dir / "shader.frag", "void main() { o_colour = texture(u_image, v_uv); }\n");
    std::error_code ignored;
    fs::create_directory(dir / "dir", ignored);
    fs::create_symlink("loop.json", dir / "loop.json", ignored);
    ::mkfifo((dir / "pipe.wav").c_str(), 0600);
  }
  ~ContentFolder() {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
};

const fs::path& scene_file() {
  static const ContentFolder folder;
  static const fs::path file = folder.dir / "scene.json";
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  write(scene_file(), std::string(reinterpret_cast<const char*>(data), size));
  horde::Runtime& rt = runtime();
  try {
    rt.open_scene_file(scene_file(), 1);
  } catch (const horde::SceneLoadError& e) {
    // A refusal is one short line: whatever the file holds, it is escaped and cut.
    const std::string message = e.what();
    if (message.find('\n') != std::string::npos || message.size() > 2048) __builtin_trap();
    return 0;
  }
  for (int i = 0; i < 2; ++i) rt.frame(horde::FrameInput{1.0f / 60.0f});
  return 0;
}
