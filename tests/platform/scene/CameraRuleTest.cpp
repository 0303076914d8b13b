// Which camera renders, as content/README.md tells scene authors: the player's, whatever the
// depths; the highest depth only when the player holds none. The words and the rule are checked
// together, so neither can drift from the other.

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "platform/Camera.h"
#include "support/CoreRuntime.h"

namespace horde::testing {
namespace {

std::string view_camera_name(Runtime& rt) {
  const Camera* camera = rt.scene()->view_camera();
  return camera ? camera->object().name() : "none";
}

// The README's text with its line breaks folded, as a reader reads it.
std::string content_readme() {
  std::ifstream in(std::string(HORDE_CONTENT_DIR) + "/README.md");
  std::stringstream text;
  text << in.rdbuf();
  return std::regex_replace(text.str(), std::regex("\\s+"), " ");
}

TEST(CameraRule, ThePlayersCameraRendersWhateverTheDepthsAsTheContentReadmeSays) {
  const std::string readme = content_readme();
  for (const char* words : {"While the object tagged \"Player\" (the first, if several) is active and holds an active "
                            "camera, in itself or its subtree, that camera renders, whatever its `depth`",
                            "Only when it holds none (the main menu, a player removed or inactive) does the active "
                            "camera with the highest `depth` render, the first in the file of equal depths."}) {
    EXPECT_NE(readme.find(words), std::string::npos) << "content/README.md no longer says: " << words;
  }

  auto rt = open_text(R"({"objects": [
    {"name": "Tower", "position": [0, 30, 0], "components": [{"type": "Camera", "depth": 9}]},
    {"name": "Player", "tag": "Player", "children": [
      {"name": "PlayerCamera", "position": [0, 1.6, 0], "components": [{"type": "Camera", "depth": -3}]}]},
    {"name": "Gate", "components": [{"type": "Camera", "depth": 9}]},
    {"name": "Low", "components": [{"type": "Camera", "depth": 1}]}]})");
  run_frames(*rt, 1);
  EXPECT_EQ(view_camera_name(*rt), "PlayerCamera") << "the player's camera, though its depth is the lowest";
  object_named(*rt, "PlayerCamera").set_active(false);
  EXPECT_EQ(view_camera_name(*rt), "Tower") << "the highest depth, the first in the file of two";
  object_named(*rt, "PlayerCamera").set_active(true);
  object_named(*rt, "Player").set_active(false);
  EXPECT_EQ(view_camera_name(*rt), "Tower") << "an inactive player holds no camera";
}

}  // namespace
}  // namespace horde::testing
