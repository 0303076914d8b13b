/*
 * Keeps a tally of the contacts a test object receives, and starts runtimes on a fixture scene or
 * on inline JSON.
 */
#include "support/WorldBehaviours.h"

#include <algorithm>

#include "support/CoreRuntime.h"

namespace horde::testing {

int WorldTestRecorder::triggers_with(const std::string& other) const {
  // Repeats count: after contacts with A, B, A, asking for "A" gives 2.
  return static_cast<int>(std::count(triggers.begin(), triggers.end(), other));
}

int WorldTestRecorder::collisions_with(const std::string& other) const {
  return static_cast<int>(std::count(collisions.begin(), collisions.end(), other));
}

void WorldTestRecorder::on_trigger_begin(SceneObject& other) {
  ++trigger_begins;
  // Keeps a copy of the name, not the object, so the record outlives `other`.
  triggers.push_back(other.name());
}

void WorldTestRecorder::on_collision_begin(SceneObject& other) {
  ++collision_begins;
  collisions.push_back(other.name());
}

std::unique_ptr<Runtime> open_world_fixture(const std::string& file) {
  auto runtime = make_runtime();
  // An absolute `file` would replace the fixture directory, as path's `/` does.
  runtime->open_scene_file(world_fixtures() / file, 0);
  return runtime;
}

std::unique_ptr<Runtime> open_world_text(const std::string& json, const std::string& name) {
  auto runtime = make_runtime();
  runtime->open_scene_file(write_temp(name, json), 0);
  return runtime;
}

}  // namespace horde::testing

namespace horde {
using testing::WorldTestRecorder;
HORDE_REGISTER(WorldTestRecorder);
}  // namespace horde
