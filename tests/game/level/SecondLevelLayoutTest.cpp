// The second level's streets as shipped, on the real navigation mesh and character controller:
// every spawn point, box and pickup is a walk from the start, zombies from each spawn point
// reach a player who stands at the start, and the terrace is climbed by its steps.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "enemies/dusman.h"
#include "navigation/SceneNavigation.h"
#include "platform/Navigation.h"
#include "support/Play.h"

namespace horde {
namespace {

float flat_distance(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

class StreetLevel : public ::testing::Test {
 protected:
  StreetLevel() : play(HORDE_CONTENT_DIR) {
    play.runtime.open_scene(2);
    play.frame();
  }
  SceneNavigation& navigation() { return SceneNavigation::of(play.runtime.scene()->navigation()); }
  Vec3 start_feet() { return play.obj("Player").position() - Vec3(0, 1, 0); }

  testing::PlaySession play;
};

TEST_F(StreetLevel, EverySpawnPointBoxAndPickupIsAWalkFromTheStart) {
  std::vector<std::string> goals = {"SpawnPoint1", "SpawnPoint2"};
  for (const auto& o : play.runtime.scene()->objects()) {
    for (const char* tag : {"mermiekle", "fullsaglik", "saglikikiyekatla", "ultraguc"})
      if (o->has_tag(tag) && o->parent() == nullptr) goals.push_back(o->name());
  }
  ASSERT_GE(goals.size(), 8u) << "two spawn points, three boxes, three pickups";
  for (const std::string& name : goals) {
    const Vec3 at = play.obj(name).position();
    bool complete = false;
    const auto path = navigation().find_path(start_feet(), at, complete);
    ASSERT_FALSE(path.empty()) << name;
    EXPECT_TRUE(complete) << name;
    // Within the reach of the pickup ray (4 units from the eye) of where the walk ends.
    EXPECT_LT(flat_distance(path.back(), at), 1.5f) << name;
    EXPECT_LT(std::abs(path.back().y - at.y), 1.5f) << name;
  }
  // The spawn points lie at the far end, away from the start.
  for (const char* spawn : {"SpawnPoint1", "SpawnPoint2"})
    EXPECT_GT(flat_distance(play.obj(spawn).position(), start_feet()), 40.0f) << spawn;
}

TEST_F(StreetLevel, ZombiesFromEverySpawnPointReachAPlayerStandingAtTheStart) {
  // No waves: one walker at a time, with no crowd round the player to stop it short.
  play.obj("Director").set_active(false);
  play.obj("Controller").set_active(false);
  for (const auto& o : play.runtime.scene()->objects())
    if (o->has_tag("Dusman") && o->parent() == nullptr) play.runtime.scene()->remove(*o);
  play.frame();
  SceneObject& player = play.obj("Player");
  for (const char* spawn : {"SpawnPoint1", "SpawnPoint2"}) {
    for (const char* kind : {"ZombieWalker", "ZombieRunner", "ZombieBrute"}) {
      SceneObject& zombie = play.runtime.scene()->spawn(play.obj(kind), play.obj(spawn).position(), identity_rotation());
      zombie.find<dusman>()->hedefbelirle(player);  // as the spawning routine aims each copy
      const double until = play.now() + 120.0;
      while (play.now() < until && flat_distance(zombie.position(), player.position()) > 2.0f) play.frame();
      EXPECT_LE(flat_distance(zombie.position(), player.position()), 2.0f)
          << kind << " from " << spawn << " stopped at " << zombie.position().x << ", " << zombie.position().z;
      play.runtime.scene()->remove(zombie);
      play.frame();
    }
  }
}

TEST_F(StreetLevel, TheTerraceIsClimbedByItsStepsWithoutAJump) {
  SceneObject& player = play.obj("Player");
  player.set_position({4.6f, 1.0f, -12.3f});  // at the foot of the west flight, facing east as at the start
  play.frame();
  const float floor_y = player.position().y;
  play.frame({Key::W});
  play.wait(1.6);
  play.frame({}, {Key::W});
  play.frames(30);
  EXPECT_GT(player.position().x, 8.5f) << "on the terrace";
  EXPECT_NEAR(player.position().y - floor_y, 1.2f, 0.1f) << "stood on its top, 1.2 m up";
}

}  // namespace
}  // namespace horde
