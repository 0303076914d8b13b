// Damaged scene and build files, one row per kind of damage that used to abort or crash the
// game: each ends in a refusal that names the file, the object and the field (or the bound),
// and a refused load asked for in the middle of play leaves the running scene playing.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/Navigation.h"
#include "support/CoreRuntime.h"
#include "support/TempDir.h"

namespace horde::testing {
namespace {

constexpr const char* kBuild = R"({"scenes": ["scene.json"]})";

struct BadInput {
  const char* kind;
  std::string scene;                  // content/scene.json, build index 0
  std::vector<std::string> expected;  // the file's name, then parts of the message
  std::string build = kBuild;         // content/build.json; "" leaves it out
  std::vector<std::string> folders;   // made in content/ before the runtime starts
};

std::string one(const std::string& object) { return R"({"objects": [)" + object + "]}"; }

std::string nested(int depth, const std::string& inner) {
  return std::string(static_cast<std::size_t>(depth), '[') + inner + std::string(static_cast<std::size_t>(depth), ']');
}

std::string hierarchy(int depth) {
  std::string s = R"({"name": "Level)" + std::to_string(depth) + "\"}";
  for (int i = depth - 1; i >= 1; --i) s = R"({"name": "Level)" + std::to_string(i) + R"(", "children": [)" + s + "]}";
  return one(s);
}

std::string collider(const std::string& name, const std::string& fields) {
  return R"({"name": ")" + name + R"(", "components": [{"type": "Collider", )" + fields + "}]}";
}

std::string effect(const std::string& fields) {
  return R"({"name": "Sparks", "components": [{"type": "ParticleEffect", )" + fields + "}]}";
}

std::string navigation(const std::string& settings, const std::string& objects = R"({"name": "Anchor"})") {
  return R"({"settings": {"navigation": {"bake": true, )" + settings + R"(}}, "objects": [)" + objects + "]}";
}

std::vector<BadInput> cases() {
  return {
      // JSON the library cannot hold, or would take silently.
      {"number-too-large",
       one(R"({"name": "Crate", "position": [1e400, 0, 0]})"),
       {"scene.json", "object 'Crate'", "field 'position[0]'", "too large"}},
      {"duplicate-key",
       one(R"({"name": "Crate", "active": true, "active": false})"),
       {"scene.json", "object 'Crate'", "field 'active'", "appears twice"}},
      {"deep-nesting-in-a-field",
       one(R"({"name": "Crate", "scale": )" + nested(5000, "1") + "}"),
       {"scene.json", "object 'Crate'", "field 'scale", "nested more than 128"}},
      {"deep-hierarchy", hierarchy(40), {"scene.json", "object 'Level32'", "field 'children'", "deeper than 32"}},
      // The build file and its entries.
      {"build-entry-is-a-folder", "", {"level", "is a directory"}, R"({"scenes": ["level"]})", {"level"}},
      {"build-file-is-a-folder", "", {"build.json", "is a directory"}, "", {"build.json"}},
      {"build-unknown-key",
       one(R"({"name": "Crate"})"),
       {"build.json", "unknown build field 'scene'"},
       R"({"scenes": ["scene.json"], "scene": 1})"},
      {"build-empty-list", "", {"build.json", "field 'scenes'", "empty"}, R"({"scenes": []})"},
      // Values of the wrong type, or past a float's range, inside arrays.
      {"wrong-type-in-vertices",
       one(collider("Ground", R"("shape": "mesh", "vertices": [[0, 0, 0], "up", [1, 0, 0]], "triangles": [0, 1, 2])")),
       {"scene.json", "object 'Ground'", "components[0] (Collider).vertices[1]", "expected [x, y, z]"}},
      {"float-past-range",
       one(collider("Crate", R"("size": [1e39, 1, 1])")),
       {"scene.json", "object 'Crate'", "components[0] (Collider).size", "past a 32-bit float's range"}},
      {"nan-note",
       R"({"clips": {"tune": {"tempo": 120, "tracks": [{"notes": "A4:nan"}]}}, "objects": []})",
       {"scene.json", "field 'clips.tune.tracks[0].notes'", "bad length in 'A4:nan'"}},
      // Sizes that would allocate without bound: the message names the bound.
      {"max-particles",
       one(effect(R"("maxParticles": 100000000)")),
       {"scene.json", "object 'Sparks'", "components[0] (ParticleEffect).maxParticles", "at most 10000"}},
      {"scene-particles",
       [] {
         std::string objects = R"({"name": "E0", "components": [{"type": "ParticleEffect", "maxParticles": 10000}]})";
         for (int i = 1; i < 60; ++i) {
           objects += R"(, {"name": "E)" + std::to_string(i) +
                      R"(", "components": [{"type": "ParticleEffect", "maxParticles": 10000}]})";
         }
         return one(objects);
       }(),
       {"scene.json", "object 'E50'", "500000 maxParticles together"}},
      {"max-agents",
       navigation(R"("maxAgents": 100000000)"),
       {"scene.json", "field 'settings.navigation.maxAgents'", "1 to 4096"}},
      {"height-field-side",
       one(collider("Hills", R"("shape": "heightField", "rows": 100000, "columns": 100000)")),
       {"scene.json", "object 'Hills'", "components[0] (Collider).rows", "at most 1024"}},
      {"tiny-navigation-cell",
       navigation(R"("cellSize": 0.0001)"),
       {"scene.json", "field 'settings.navigation.cellSize'", "0.05 to 10"}},
      {"navigation-grid-budget",
       navigation(R"("cellSize": 0.1)", collider("Floor", R"("size": [900, 1, 900])")),
       {"scene.json", "field 'settings.navigation.cellSize'", "budget of 1048576 cells"}},
      {"navigation-voxel-budget",
       navigation(R"("cellSize": 0.3)",
                  collider("Floor", R"("size": [100, 1, 100])") + ", " +
                      R"({"name": "Roof", "position": [0, 200, 0], "components": [{"type": "Collider"}]})"),
       {"scene.json", "field 'settings.navigation.cellSize'", "budget of 16777216 voxels"}},
      {"long-collider",
       one(collider("Wall", R"("size": [50000, 3, 1])")),
       {"scene.json", "object 'Wall'", "components[0] (Collider).size", "each at most 1000 units"}},
      {"too-many-objects",
       [] {
         std::string objects = R"({"name": "O0"})";
         for (int i = 1; i <= 10000; ++i) objects += R"(, {"name": "O)" + std::to_string(i) + "\"}";
         return one(objects);
       }(),
       {"scene.json", "object 'O10000'", "more than 10000 objects"}},
      {"file-too-large",
       one(R"({"name": "Crate", "tag": ")" + std::string(9u << 20, 'x') + "\"}"),
       {"scene.json", "8388608 bytes"}},
      // Values that would reach an assertion inside a library.
      {"agent-radius",
       one(R"({"name": "Walker", "components": [{"type": "NavigationAgent", "radius": 5}]})"),
       {"scene.json", "object 'Walker'", "components[0] (NavigationAgent).radius", "at most 2 units"}},
      // Integers that wrap.
      {"layer-wraps",
       one(collider("Crate", R"("layer": 4294967304)")),
       {"scene.json", "object 'Crate'", "components[0] (Collider).layer", "out of range"}},
      {"layer-pair-wraps",
       R"({"settings": {"physics": {"ignoreLayerPairs": [[4294967304, 0]]}}, "objects": []})",
       {"scene.json", "field 'settings.physics.ignoreLayerPairs'", "layers 0 to 31"}},
      {"height-field-product",
       one(collider("Hills", R"("shape": "heightField", "rows": 65536, "columns": 65536)")),
       {"scene.json", "object 'Hills'", "components[0] (Collider).rows", "at most 1024"}},
      // Refused as the rest of the loader already refuses.
      {"animation-target",
       one(R"({"name": "Door", "components": [{"type": "AnimationComponent",
             "states": {"open": {"length": 1, "tracks": [{"target": "Ghost"}]}}}]})"),
       {"scene.json", "object 'Door'", "states.open.tracks[0].target", "no object named 'Ghost'"}},
      {"reference-unknown-key",
       one(R"({"name": "Crate", "behaviours": [{"class": "CoreProbe", "fields": {"other": {"object": "Crate", "indx": 0}}}]})"),
       {"scene.json", "object 'Crate'", "field 'CoreProbe.other'", "unknown reference key 'indx'"}},
      {"particle-colour",
       one(effect(R"("startColour": [2, 0, 0, 1])")),
       {"scene.json", "object 'Sparks'", "components[0] (ParticleEffect).startColour", "between 0 and 1"}},
  };
}

TEST(BadInput, EveryKindIsRefusedWithTheFileTheObjectAndTheFieldNamed) {
  for (const BadInput& c : cases()) {
    SCOPED_TRACE(c.kind);
    const TempDir content("horde-bad-input");
    for (const auto& folder : c.folders) std::filesystem::create_directory(content.file(folder));
    if (!c.build.empty()) content.write("build.json", c.build);
    if (!c.scene.empty()) content.write("scene.json", c.scene);
    try {
      Runtime runtime(RuntimeOptions{content.path(), 1, false});
      runtime.open_scene(0);
      ADD_FAILURE() << "loaded";
    } catch (const SceneLoadError& e) {
      const std::string message = e.what();
      EXPECT_LT(message.size(), 600u) << "a message quotes at most a little of the file";
      for (const auto& part : c.expected) EXPECT_NE(message.find(part), std::string::npos) << message;
    }
  }
}

// The largest values the bounds allow still load: the bounds refuse damage, not designs.
TEST(BadInput, TheBoundsThemselvesAreAccepted) {
  std::string heights;
  for (int i = 0; i < 1024 * 1024; ++i) heights += i ? ",0" : "0";
  auto rt = open_text(
      navigation(R"("maxAgents": 4096)", collider("Floor", R"("size": [1000, 1, 20])") + ", " +
                                             collider("Hills", R"("shape": "heightField", "rows": 1024, "columns": 1024,
                                         "cellSize": 0.5, "navigationStatic": false, "heights": [)" +
                                                                   heights + "]") +
                                             ", " + effect(R"("maxParticles": 10000, "startColour": [1, 1, 1, 1])")),
      "bounds.json");
  run_frames(*rt, 1);
  EXPECT_TRUE(rt->scene()->navigation().has_mesh());
}

TEST(BadInput, ARefusedLevelLoadInTheMiddleOfPlayLeavesTheSceneRunning) {
  const TempDir content("horde-bad-input");
  content.write("build.json", R"({"scenes": ["running.json", "damaged.json"]})");
  std::filesystem::copy_file(core_fixtures() / "lifecycle.json", content.file("running.json"));
  content.write("damaged.json", one(R"({"name": "Crate", "position": [1e400, 0, 0]})"));
  Runtime runtime(RuntimeOptions{content.path(), 1, false});
  journal().clear();
  runtime.open_scene(0);
  Scene* running = runtime.scene();
  run_frames(runtime, 2);
  const int before = behaviour_on<CoreProbe>(runtime, "Root").updates;

  // As a menu button or the level controller asks: applied at the end of the frame.
  runtime.load_scene(1);
  run_frames(runtime, 1);
  ASSERT_TRUE(runtime.last_load_error());
  EXPECT_NE(runtime.last_load_error()->find("damaged.json"), std::string::npos);
  EXPECT_EQ(runtime.scene(), running);
  EXPECT_EQ(runtime.active_scene_index(), 0);
  run_frames(runtime, 3);
  EXPECT_EQ(behaviour_on<CoreProbe>(runtime, "Root").updates, before + 4);
}

}  // namespace
}  // namespace horde::testing
