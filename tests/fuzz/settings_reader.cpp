// libFuzzer target: bytes as the player's settings file, read by load_settings as the game
// reads it at start (a damaged file is kept aside as FILE.bad), and as text by parse_settings.
// Every input must end in settings or a one-line report; settings that read back must survive
// a save and a load unchanged.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "app/Settings.h"

namespace {

namespace fs = std::filesystem;

// A folder of the process's own, emptied after each input and removed when the process ends.
struct Folder {
  fs::path dir;
  Folder() {
    std::string pattern = (fs::temp_directory_path() / "horde-fuzz-settings-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    dir = pattern;
  }
  ~Folder() {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
  void clear() const {
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(dir, ignored)) fs::remove_all(entry.path(), ignored);
  }
};

const Folder& folder() {
  static const Folder f;
  return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const fs::path file = folder().dir / "settings.json";
  std::ofstream(file, std::ios::binary).write(text.data(), static_cast<std::streamsize>(size));

  std::string report;
  const horde::Settings loaded = horde::load_settings(file, report);
  if (report.find('\n') != std::string::npos && report.find('\n') + 1 != report.size()) __builtin_trap();

  std::string why;
  if (const auto parsed = horde::parse_settings(text, why)) {
    if (!(loaded == *parsed)) __builtin_trap();  // the file and its text read alike
    std::string error;
    const fs::path again = folder().dir / "again.json";
    if (!horde::save_settings(again, *parsed, error)) __builtin_trap();
    std::string second;
    if (!(horde::load_settings(again, second) == *parsed) || !second.empty()) __builtin_trap();
  }
  folder().clear();
  return 0;
}
