#pragma once
// Behaviour classes that exist only in the tests of the world services (physics, navigation,
// sound, animation, effects). Their names start with "WorldTest" so they never clash with game
// classes or with other modules' test classes.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/Runtime.h"
#include "platform/Registry.h"

namespace horde::testing {

/// Records the contact-begin events its object receives, by the other object's name.
class WorldTestRecorder : public Behaviour {
  HORDE_BEHAVIOUR(WorldTestRecorder)
 public:
  int trigger_begins = 0;
  int collision_begins = 0;
  std::vector<std::string> triggers;  // the other objects, in delivery order
  std::vector<std::string> collisions;

  /// Begins of either kind with the object named `other`.
  int triggers_with(const std::string& other) const;
  int collisions_with(const std::string& other) const;

  static void describe(ClassBuilder<WorldTestRecorder>& c) {
    c.state("triggerBegins", &WorldTestRecorder::trigger_begins);
    c.state("collisionBegins", &WorldTestRecorder::collision_begins);
  }

 private:
  void on_trigger_begin(SceneObject& other) override;
  void on_collision_begin(SceneObject& other) override;
};

inline std::filesystem::path world_fixtures() { return std::filesystem::path(HORDE_FIXTURES_DIR) / "world"; }

/// A silent runtime running `file` (relative to tests/fixtures/world).
std::unique_ptr<Runtime> open_world_fixture(const std::string& file);

/// A silent runtime running a scene given as JSON text (written to a temp file `name`).
std::unique_ptr<Runtime> open_world_text(const std::string& json, const std::string& name = "world.json");

}  // namespace horde::testing
