// Bad values of the world components are refused at load, naming the file, the object and the
// field. (Negative collider radius, unknown clip and unknown start state are in the scene
// loader's own table.)

#include <gtest/gtest.h>

#include "support/CoreRuntime.h"
#include "support/WorldBehaviours.h"

namespace horde::testing {
namespace {

// Each row must make the load throw SceneLoadError, whose text is then searched for substrings, so
// the wording around the expected parts can change freely. An exception of another type passes the
// catch and ends the test before the remaining rows run.
TEST(WorldSceneErrors, BadValuesNameTheObjectAndTheField) {
  struct Case {
    const char* name;
    const char* object_json;  // one object, named Thing
    // Usually the component type in parentheses and then the member, as in (Camera).fieldOfView.
    // The keys-backwards row gives just the key, so it does not pin which component the message
    // names.
    const char* field;
    const char* message;
  };
  const Case cases[] = {
      {"capsule-height", R"({"type": "Collider", "shape": "capsule", "height": -2})", "(Collider).height",
       "must not be negative"},
      {"box-size", R"({"type": "Collider", "size": [1, -1, 1]})", "(Collider).size", "must not be negative"},
      {"shape", R"({"type": "Collider", "shape": "cone"})", "(Collider).shape", "unknown shape 'cone'"},
      {"mass", R"({"type": "RigidBody", "mass": 0})", "(RigidBody).mass", ""},
      {"agent-speed", R"({"type": "NavigationAgent", "speed": -1})", "(NavigationAgent).speed", "must not be negative"},
      {"agent-radius", R"({"type": "NavigationAgent", "radius": 0})", "(NavigationAgent).radius", ""},
      {"volume", R"({"type": "SoundSource", "volume": -0.5})", "(SoundSource).volume", "must not be negative"},
      {"fov", R"({"type": "Camera", "fieldOfView": 190})", "(Camera).fieldOfView", "between 0 and 180"},
      {"mesh-shape", R"({"type": "Mesh", "shape": "torus"})", "(Mesh).shape", "unknown shape 'torus'"},
      {"mesh-colour", R"({"type": "Mesh", "colour": [1.5, 0, 0]})", "(Mesh).colour", "between 0 and 1"},
      {"keys-backwards",
       R"({"type": "AnimationComponent", "states": {"a": {"tracks": [{"keys": [{"time": 1}, {"time": 0.5}]}]}}})",
       "keys", "must not go backwards"},
      {"effect-lifetime", R"({"type": "ParticleEffect", "lifetimeMin": -1})", "(ParticleEffect).lifetimeMin",
       "must not be negative"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Differs per row, such as world-bad-fov.json, so finding it in the message shows that the
    // error names the file of this very load.
    const std::string file = std::string("world-bad-") + c.name + ".json";
    // Wraps the bare component into a whole scene: the suffix closes the component list, the
    // object, the object list and the root, in that order.
    const std::string text = std::string(R"({"objects": [{"name": "Thing", "components": [)") + c.object_json + "]}]}";
    try {
      open_world_text(text, file);
      // Reached only when the load returns without throwing. The failure is not fatal, so the loop
      // goes on to the next row.
      ADD_FAILURE() << "loaded a bad file";
    } catch (const SceneLoadError& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find(file), std::string::npos) << message;
      EXPECT_NE(message.find("object 'Thing'"), std::string::npos) << message;
      EXPECT_NE(message.find(c.field), std::string::npos) << message;
      EXPECT_NE(message.find(c.message), std::string::npos) << message;
    }
  }

  // Physics and navigation settings sit in the scene's settings.
  const std::pair<const char*, const char*> bad_settings[] = {
      {R"({"navigation": {"avoidanceQuality": 4}})", "avoidanceQuality"},
      {R"({"physics": {"ignoreLayerPairs": [[8, 32]]}})", "ignoreLayerPairs"},
      {R"({"physics": {"ignoreLayerPairs": [8, 8]}})", "ignoreLayerPairs"},
  };
  for (const auto& [settings, field] : bad_settings) {
    SCOPED_TRACE(settings);
    try {
      open_world_text(std::string(R"({"settings": )") + settings + R"(, "objects": []})", "world-bad-settings.json");
      ADD_FAILURE() << "loaded a bad file";
    } catch (const SceneLoadError& e) {
      // Only the key is checked, so the rows can share one file name. Two rows expect
      // ignoreLayerPairs; the settings text in the trace tells them apart.
      EXPECT_NE(std::string(e.what()).find(field), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace horde::testing
