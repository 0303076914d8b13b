// The first level's layout on the real runtime: the crowd reaches the player wherever the player
// can stand outside the store rooms, from every spawn point; the walkway's stairs carry the
// player up with the controller's own step; no jump from the walkway leaves the arena.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "enemies/dusman.h"
#include "level/kontrol.h"
#include "platform/Navigation.h"
#include "navigation/SceneNavigation.h"
#include "scene/RunningScene.h"
#include "support/Play.h"

namespace horde {
namespace {

constexpr float kDeckTop = 1.5f;  // the walkway's floor above the yard's

class FirstLevel : public testing::PlaySession {
 public:
  FirstLevel() : PlaySession(HORDE_CONTENT_DIR) {
    runtime.open_scene(1);
    frame();
  }
  RunningScene& running() { return static_cast<RunningScene&>(*runtime.scene()); }
  std::vector<Vec3> spawn_points() {
    std::vector<Vec3> out;
    const auto& points = on<kontrol>("Controller").cikis_nokta;
    for (std::size_t i = 0; i < points.size(); ++i) out.push_back(points[i].position());
    return out;
  }
  /// Stands the player at `feet` facing `heading` (level).
  void stand(Vec3 feet, Vec3 heading) {
    obj("Player").set_position(feet + Vec3(0.0f, 1.0f, 0.0f));
    obj("Player").set_rotation(look_rotation(heading));
  }
  /// Holds W (and Space, when `jumping`) for `seconds` of game time.
  void walk(double seconds, bool jumping = false) {
    frame(jumping ? std::initializer_list<Key>{Key::W, Key::Space} : std::initializer_list<Key>{Key::W});
    const double until = now() + seconds;
    while (now() < until) frame();
    frame({}, {Key::W, Key::Space});
  }
};

// Every place a player may make a stand, or must go for a box or a pickup, is on the mesh and
// joined to every spawn point by a whole path.
TEST(FirstLevelLayout, EverySpawnPointHasAWholePathToWherePlayersGo) {
  FirstLevel level;
  struct Place {
    std::string what;
    Vec3 at;
  };
  std::vector<Place> places = {{"the start", level.obj("Player").position() - Vec3(0.0f, 1.0f, 0.0f)},
                               {"the walkway's south end", {-18.0f, kDeckTop, -10.0f}},
                               {"the walkway's north end", {-18.0f, kDeckTop, 12.0f}},
                               {"the boss's dais", {3.0f, 0.5f, 14.5f}},
                               {"behind the east ruin", {12.0f, 0.0f, 9.0f}}};
  for (const char* tag : {"mermiekle", "ultraguc"}) {
    for (const auto& o : level.runtime.scene()->objects())
      if (o->tag() == tag && o->active_in_scene()) places.push_back({o->name(), o->position()});
  }
  const auto spawns = level.spawn_points();
  ASSERT_GE(spawns.size(), 2u);
  for (const Vec3 from : spawns) {
    EXPECT_GT(glm::distance(from, places[0].at), 20.0f) << "spawn points stay away from the start";
    for (const Place& p : places) {
      SCOPED_TRACE(p.what);
      bool complete = false;
      const auto path = level.running().scene_navigation().find_path(from, p.at, complete);
      ASSERT_FALSE(path.empty());
      EXPECT_TRUE(complete);
      EXPECT_LT(glm::distance(path.back(), p.at), 1.5f) << "the path ends where the player stands";
    }
  }
}

// A zombie from each spawn point walks up the stairs to a player on the walkway.
TEST(FirstLevelLayout, ZombiesFromEverySpawnPointClimbToAPlayerOnTheWalkway) {
  FirstLevel level;
  const Vec3 deck{-18.2f, kDeckTop, 6.0f};
  level.stand(deck, {1.0f, 0.0f, 0.0f});
  level.frame();
  std::vector<SceneObject*> zombies;
  for (const Vec3 from : level.spawn_points())
  {
    zombies.push_back(&level.runtime.scene()->spawn(level.obj("ZombieWalker"), from, look_rotation({0, 0, -1})));
    zombies.back()->find<dusman>()->hedefbelirle(level.obj("Player"));
  }
  auto near_player = [&](SceneObject* z) {
    const Vec3 p = level.obj("Player").position();
    return glm::distance(Vec3(z->position().x, 0, z->position().z), Vec3(p.x, 0, p.z)) < 2.5f &&
           z->position().y > kDeckTop - 0.2f;
  };
  std::vector<bool> arrived(zombies.size(), false);
  for (int f = 0; f < 60 * 60 && !std::all_of(arrived.begin(), arrived.end(), [](bool b) { return b; }); ++f) {
    level.stand(deck, {1.0f, 0.0f, 0.0f});  // the player holds still; the crowd comes
    level.frame();
    for (std::size_t i = 0; i < zombies.size(); ++i) arrived[i] = arrived[i] || near_player(zombies[i]);
  }
  for (std::size_t i = 0; i < zombies.size(); ++i) EXPECT_TRUE(arrived[i]) << "from spawn point " << i;
}

// The stairs climb with the controller's step alone (no jump), and the parapet and the high
// wall behind the walkway keep a jumping player inside.
TEST(FirstLevelLayout, StairsCarryThePlayerUpAndNoJumpLeavesTheArena) {
  struct Stair {
    const char* name;
    Vec3 foot, heading;
  };
  for (const Stair s : {Stair{"south stairs", {-17.7f, 0.0f, -14.3f}, {0, 0, 1}},
                        Stair{"east stairs", {-12.6f, 0.0f, -0.5f}, {-1, 0, 0}}}) {
    SCOPED_TRACE(s.name);
    FirstLevel level;
    level.stand(s.foot, s.heading);
    level.frames(30);  // settle on the ground
    const float ground = level.obj("Player").position().y;
    level.walk(2.0);
    EXPECT_NEAR(level.obj("Player").position().y - ground, kDeckTop, 0.1f) << "on the deck";
  }
  // From the deck and from the parapet's top (the highest a player can get), at the walls.
  struct Start {
    Vec3 feet, heading;
  };
  for (const Start s : {Start{{-18.2f, kDeckTop, 0.0f}, {-1, 0, 0}}, Start{{-18.2f, kDeckTop, 0.0f}, {0, 0, 1}},
                        Start{{-15.9f, kDeckTop + 1.0f, -5.0f}, {-1, 0, 0}}}) {
    FirstLevel level;
    level.stand(s.feet, s.heading);
    level.frames(30);
    for (int jump = 0; jump < 6; ++jump) level.walk(0.6, true);
    const Vec3 p = level.obj("Player").position();
    EXPECT_GT(p.x, -19.75f) << "inside the west wall";
    EXPECT_LT(std::abs(p.z), 19.75f);
    EXPECT_LT(p.y, 5.0f);
  }
}

}  // namespace
}  // namespace horde
