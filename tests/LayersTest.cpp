// The layers of the tree, read off the #include lines. game/ stands on the platform's public
// headers and the standard library alone; Debian puts the libraries' headers on the default
// include path, so only these tests keep a stray include out.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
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

// Calls `visit(file, line_number, include)` for every #include of every .h and .cpp file under
// `dir`; returns how many files it read.
int for_each_include(const fs::path& dir, const std::function<void(const fs::path&, int, const Include&)>& visit) {
  int files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    const auto ext = entry.path().extension();
    if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
    ++files;
    std::ifstream in(entry.path());
    int line_number = 0;
    for (std::string line; std::getline(in, line);) {
      ++line_number;
      if (const auto include = parse_include(line)) visit(entry.path(), line_number, *include);
    }
  }
  return files;
}

std::string where(const fs::path& file, int line_number, const Include& include) {
  return file.string() + ":" + std::to_string(line_number) + ": " + include.name;
}

// Standard headers have neither a directory nor an extension.
bool standard_header(const std::string& name) {
  // <experimental/...>: the standard library's own older names (coroutines on libc++ 13).
  const bool folder = name.find('/') != std::string::npos && name.rfind("experimental/", 0) != 0;
  return !folder && name.find('.') == std::string::npos;
}

TEST(Layers, GameIncludesOnlyPlatformHeadersAndTheStandardLibrary) {
  const fs::path game = fs::path(HORDE_SOURCE_DIR) / "game";
  const int files = for_each_include(game, [&](const fs::path& file, int line, const Include& include) {
    const std::string& name = include.name;
    if (include.opener == '<') {
      EXPECT_TRUE(standard_header(name)) << where(file, line, include);
    } else {
      const bool platform = name.rfind("platform/", 0) == 0;
      EXPECT_TRUE(platform || fs::exists(game / name) || fs::exists(file.parent_path() / name))
          << where(file, line, include);
    }
  });
  EXPECT_GT(files, 0);
}

// The public headers are the contract: they name each other, the standard library and glm
// (the contract's vectors and rotations), never a private header of the platform or a library
// the platform hides.
TEST(Layers, PublicHeadersIncludeOnlyTheContract) {
  const fs::path include_dir = fs::path(HORDE_SOURCE_DIR) / "platform" / "include";
  const int files =
      for_each_include(include_dir / "platform", [&](const fs::path& file, int line, const Include& include) {
        const std::string& name = include.name;
        if (include.opener == '<') {
          EXPECT_TRUE(standard_header(name) || name.rfind("glm/", 0) == 0) << where(file, line, include);
        } else {
          EXPECT_TRUE(name.rfind("platform/", 0) == 0 && fs::exists(include_dir / name)) << where(file, line, include);
        }
      });
  EXPECT_GT(files, 0);
}

// The JSON library and the scene loader's reading stay inside platform/scene/: the services
// reach their components' fields only through the declarations, and never the app's internals.
TEST(Layers, ServicesIncludeNeitherTheJsonLibraryNorTheLoaderNorTheApp) {
  const fs::path platform = fs::path(HORDE_SOURCE_DIR) / "platform";
  const char* services[] = {"physics", "navigation", "audio", "effects", "animation", "render", "ui", "input", "time"};
  const std::set<std::string> loader = {"scene/JsonReader.h", "scene/Fields.h", "scene/SceneLoader.h", "scene/Dump.h"};
  int files = 0;
  for (const char* service : services) {
    if (!fs::exists(platform / service)) continue;
    files += for_each_include(platform / service, [&](const fs::path& file, int line, const Include& include) {
      const std::string& name = include.name;
      EXPECT_EQ(name.rfind("nlohmann/", 0), std::string::npos) << where(file, line, include);
      EXPECT_EQ(loader.count(name), 0u) << where(file, line, include);
      EXPECT_FALSE(include.opener == '"' && name.rfind("app/", 0) == 0) << where(file, line, include);
    });
  }
  EXPECT_GT(files, 0);
}

// The platform is a stack that points one way: math and the scene's hooks at the bottom, the services on
// them, the scene on the services, the app on top. A folder includes its own headers, the
// contract, and folders below it; services include each other only where listed here. A folder
// missing from the table fails too, so a new one has to take its place in the stack.
struct PlatformLayers {
  std::map<std::string, int> level;
  std::set<std::pair<std::string, std::string>> service_uses;  // service -> service it may include
};

PlatformLayers platform_layers() {
  PlatformLayers layers;
  layers.level["hooks"] = 0;
  layers.level["math"] = 0;
  layers.level["text"] = 0;
  for (const char* service :
       {"time", "input", "physics", "navigation", "audio", "animation", "effects", "render", "ui"})
    layers.level[service] = 1;
  layers.level["scene"] = 2;
  layers.level["app"] = 3;
  layers.service_uses = {{"render", "effects"}, {"ui", "render"}};  // particles drawn; ImGui on the GL context
  return layers;
}

// Every include of `root` (a tree laid out like platform/) that breaks the stack, one line each.
std::vector<std::string> layer_violations(const fs::path& root, const PlatformLayers& layers) {
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator(root)) {
    if (!entry.is_directory()) continue;
    const std::string folder = entry.path().filename().string();
    if (folder == "include") continue;  // the contract, which every layer may include
    const auto own = layers.level.find(folder);
    if (own == layers.level.end()) {
      found.push_back(entry.path().string() + ": a platform folder with no place in the stack");
      continue;
    }
    for_each_include(entry.path(), [&](const fs::path& file, int line, const Include& include) {
      if (include.opener != '"') return;
      const std::string other = include.name.substr(0, include.name.find('/'));
      const auto below = layers.level.find(other);
      if (other == folder || below == layers.level.end()) return;  // own header, contract or library
      const bool down = below->second < own->second;
      const bool allowed = down || layers.service_uses.count({folder, other}) > 0;
      if (!allowed) found.push_back(where(file, line, include) + " (" + folder + " may not include " + other + ")");
    });
  }
  return found;
}

TEST(Layers, EveryPlatformFolderIncludesOnlyTheLayersBelowIt) {
  const fs::path platform = fs::path(HORDE_SOURCE_DIR) / "platform";
  const PlatformLayers layers = platform_layers();
  for (const std::string& v : layer_violations(platform, layers)) ADD_FAILURE() << v;
  for (const auto& [folder, _] : layers.level) EXPECT_TRUE(fs::is_directory(platform / folder)) << folder;
}

// The rule itself, on a small tree with an include planted upward in each way the stack forbids.
TEST(Layers, TheStackRuleCatchesUpwardIncludesAndUnplacedFolders) {
  const fs::path root = fs::path(::testing::TempDir()) / ("horde_layers_" + std::to_string(::getpid()));
  fs::remove_all(root);
  const auto write = [&](const std::string& file, const std::string& text) {
    fs::create_directories((root / file).parent_path());
    std::ofstream(root / file) << text;
  };
  write("app/Runtime.h", "#include \"scene/RunningScene.h\"\n#include \"platform/Scene.h\"\n");
  write("scene/RunningScene.h", "#include \"hooks/SceneHooks.h\"\n#include <vector>\n");
  write("scene/Loader.cpp", "#include \"scene/RunningScene.h\"\n  #  include \"app/Runtime.h\"\n");
  write("hooks/SceneHooks.h", "#include \"platform/Scene.h\"\n");
  write("physics/Physics.cpp", "#include \"scene/RunningScene.h\"\n");
  write("audio/Audio.cpp", "#include \"render/Renderer.h\"\n");
  write("render/Renderer.cpp", "#include \"effects/ParticleState.h\"\n");
  write("include/platform/Scene.h", "#include \"app/Runtime.h\"\n");
  write("extra/Thing.h", "\n");

  std::vector<std::string> found = layer_violations(root, platform_layers());
  fs::remove_all(root);
  std::sort(found.begin(), found.end());
  const std::vector<std::string> expected_ends = {
      "Audio.cpp:1: render/Renderer.h (audio may not include render)",
      "Loader.cpp:2: app/Runtime.h (scene may not include app)",
      "Physics.cpp:1: scene/RunningScene.h (physics may not include scene)",
      "extra: a platform folder with no place in the stack",
  };
  ASSERT_EQ(found.size(), expected_ends.size()) << ::testing::PrintToString(found);
  for (const std::string& end : expected_ends) {
    EXPECT_TRUE(std::any_of(found.begin(), found.end(), [&](const std::string& f) { return f.ends_with(end); })) << end;
  }
}

// The folders of game/ depend on each other one way only: a loop (level on enemies and enemies
// on level) would tie them into one idea.
TEST(Layers, GameFoldersDependOnEachOtherWithoutALoop) {
  const fs::path game = fs::path(HORDE_SOURCE_DIR) / "game";
  std::map<std::string, std::set<std::string>> uses;
  for_each_include(game, [&](const fs::path& file, int, const Include& include) {
    if (include.opener != '"') return;
    const std::string folder = fs::relative(file, game).begin()->string();
    const std::string other = include.name.substr(0, include.name.find('/'));
    if (other != folder && other != "platform" && fs::is_directory(game / other)) uses[folder].insert(other);
  });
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
