// game/ stands on the platform's public headers and the standard library alone. Debian puts the
// libraries' headers on the default include path, so only this test keeps a stray include out.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(Layers, GameIncludesOnlyPlatformHeadersAndTheStandardLibrary) {
  const fs::path game = fs::path(HORDE_SOURCE_DIR) / "game";
  const std::regex include(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
  int files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(game)) {
    if (!entry.is_regular_file()) continue;
    const auto ext = entry.path().extension();
    if (ext != ".h" && ext != ".cpp") continue;
    ++files;
    std::ifstream in(entry.path());
    int line_number = 0;
    for (std::string line; std::getline(in, line);) {
      ++line_number;
      std::smatch m;
      if (!std::regex_search(line, m, include)) continue;
      const std::string name = m[2];
      const std::string where = entry.path().string() + ":" + std::to_string(line_number) + ": " + name;
      if (m[1] == "<") {
        // Standard headers have neither a directory nor an extension.
        EXPECT_TRUE(name.find('/') == std::string::npos && name.find('.') == std::string::npos) << where;
      } else {
        const bool platform = name.rfind("platform/", 0) == 0;
        EXPECT_TRUE(platform || fs::exists(game / name) || fs::exists(entry.path().parent_path() / name)) << where;
      }
    }
  }
  EXPECT_GT(files, 0);
}

}  // namespace
