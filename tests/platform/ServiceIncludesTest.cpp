// The JSON library and the scene loader's reading stay inside platform/scene/: the services
// reach their components' fields only through the declarations, and never the app's internals.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(Layers, ServicesIncludeNeitherTheJsonLibraryNorTheLoaderNorTheApp) {
  const fs::path platform = fs::path(HORDE_SOURCE_DIR) / "platform";
  const char* services[] = {"physics", "navigation", "audio", "effects", "animation", "render", "ui", "input", "time"};
  const char* forbidden[] = {"nlohmann/",           "scene/JsonReader.h", "scene/Fields.h",
                             "scene/SceneLoader.h", "scene/Dump.h",       "\"app/"};
  int files = 0;
  for (const char* service : services) {
    if (!fs::exists(platform / service)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(platform / service)) {
      const auto ext = entry.path().extension();
      if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
      ++files;
      std::ifstream in(entry.path());
      int line_number = 0;
      for (std::string line; std::getline(in, line);) {
        ++line_number;
        if (line.rfind("#include", 0) != 0) continue;
        for (const char* name : forbidden) {
          EXPECT_EQ(line.find(name), std::string::npos) << entry.path().string() << ":" << line_number << ": " << line;
        }
      }
    }
  }
  EXPECT_GT(files, 0);
}

}  // namespace
