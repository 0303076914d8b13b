// What a run gives depends on its seed and its input alone, not on what ran before it in the
// process: object ids and the effects' random streams belong to each runtime.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/StateDump.h"
#include "support/Play.h"

namespace horde::testing {
namespace {

// The first level for a few seconds with the rifle firing at the floor and walls, which spawns
// impact effects whose particle counts come from the effects' streams.
nlohmann::json play(std::uint64_t seed) {
  PlaySession level(HORDE_CONTENT_DIR, seed);
  level.runtime.open_scene(1);
  level.frames(5);
  SceneObject& camera = level.obj("PlayerCamera");
  camera.set_rotation(look_rotation(Vec3(0.3f, -0.4f, 1.0f)));
  for (int shot = 0; shot < 6; ++shot) {
    level.tap(Key::Mouse0);
    level.frames(8);
  }
  return dump_state(level.runtime);
}

TEST(Seed, SameSeedAndInputGiveTheSameDumpWhateverRanBefore) {
  const nlohmann::json first = play(4);
  play(9);  // another run in between, with its own objects and effects
  const nlohmann::json again = play(4);
  EXPECT_EQ(first, again);
  // The run did make effects whose particles are in the dump.
  EXPECT_NE(first.dump().find("\"particles\""), std::string::npos);
}

}  // namespace
}  // namespace horde::testing
