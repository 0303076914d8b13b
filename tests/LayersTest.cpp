// game/ stands on the platform's public headers and the standard library alone. Debian puts the
// libraries' headers on the default include path, so only this test keeps a stray include out.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Include {
  char opener;  // '<' or '"'
  std::string name;
};

// The header an #include line names, if the line is one.
std::optional<Include> parse_include(const std::string& line) {
  std::size_t i = line.find_first_not_of(" \t");
  if (i == std::string::npos || line[i] != '#') return std::nullopt;
  i = line.find_first_not_of(" \t", i + 1);
  if (i == std::string::npos || line.compare(i, 7, "include") != 0) return std::nullopt;
  i = line.find_first_of("<\"", i + 7);
  if (i == std::string::npos) return std::nullopt;
  const std::size_t end = line.find(line[i] == '<' ? '>' : '"', i + 1);
  if (end == std::string::npos) return std::nullopt;
  return Include{line[i], line.substr(i + 1, end - i - 1)};
}

TEST(Layers, GameIncludesOnlyPlatformHeadersAndTheStandardLibrary) {
  const fs::path game = fs::path(HORDE_SOURCE_DIR) / "game";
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
      const auto include = parse_include(line);
      if (!include) continue;
      const std::string& name = include->name;
      const std::string where = entry.path().string() + ":" + std::to_string(line_number) + ": " + name;
      if (include->opener == '<') {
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

// The public headers are the contract: they name each other, the standard library and glm
// (the contract's vectors and rotations), never a private header of the platform or a library
// the platform hides.
TEST(Layers, PublicHeadersIncludeOnlyTheContract) {
  const fs::path include_dir = fs::path(HORDE_SOURCE_DIR) / "platform" / "include";
  int files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(include_dir / "platform")) {
    if (!entry.is_regular_file()) continue;
    ++files;
    std::ifstream in(entry.path());
    int line_number = 0;
    for (std::string line; std::getline(in, line);) {
      ++line_number;
      const auto include = parse_include(line);
      if (!include) continue;
      const std::string& name = include->name;
      const std::string where = entry.path().string() + ":" + std::to_string(line_number) + ": " + name;
      if (include->opener == '<') {
        const bool standard = name.find('/') == std::string::npos && name.find('.') == std::string::npos;
        EXPECT_TRUE(standard || name.rfind("glm/", 0) == 0) << where;
      } else {
        EXPECT_TRUE(name.rfind("platform/", 0) == 0 && fs::exists(include_dir / name)) << where;
      }
    }
  }
  EXPECT_GT(files, 0);
}

// The folders of game/ depend on each other one way only: a loop (level on enemies and enemies
// on level) would tie them into one idea.
TEST(Layers, GameFoldersDependOnEachOtherWithoutALoop) {
  const fs::path game = fs::path(HORDE_SOURCE_DIR) / "game";
  std::map<std::string, std::set<std::string>> uses;
  for (const auto& entry : fs::recursive_directory_iterator(game)) {
    if (!entry.is_regular_file()) continue;
    const std::string folder = fs::relative(entry.path(), game).begin()->string();
    std::ifstream in(entry.path());
    for (std::string line; std::getline(in, line);) {
      const auto include = parse_include(line);
      if (!include || include->opener != '"') continue;
      const std::string other = include->name.substr(0, include->name.find('/'));
      if (other != folder && other != "platform" && fs::is_directory(game / other)) uses[folder].insert(other);
    }
  }
  std::map<std::string, int> state;  // 1 on the path, 2 done
  std::vector<std::string> path;
  std::function<void(const std::string&)> visit = [&](const std::string& f) {
    state[f] = 1;
    path.push_back(f);
    for (const auto& next : uses[f]) {
      if (state[next] == 1) {
        std::string loop;
        for (const auto& p : path) loop += p + " -> ";
        ADD_FAILURE() << "folder loop: " << loop << next;
      } else if (state[next] == 0) {
        visit(next);
      }
    }
    path.pop_back();
    state[f] = 2;
  };
  for (const auto& [folder, _] : uses) {
    if (state[folder] == 0) visit(folder);
  }
}

}  // namespace
