// The controller's endless waves on the headless runtime: timing in game time, the two draws
// from the shared generator, the target every zombie walks to, and a long run of the first
// level that wears the player down to game over.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <vector>

#include "game/enemies/Arena.h"
#include "hooks/SceneObjectAccess.h"

namespace horde {
namespace {

using testing::Arena;
using testing::field_of;

/// Steps frames and notes the game time of every spawn.
struct SpawnLog {
  explicit SpawnLog(Arena& a) : arena(a) {}
  Arena& arena;
  std::vector<double> times;
  std::size_t count = 0;

  void run(int frames) {
    for (int i = 0; i < frames; ++i) {
      arena.frame();
      const std::size_t now = arena.spawned().size();
      ASSERT_LE(now, count + 1) << "more than one spawn in a frame";
      if (now != count) times.push_back(arena.now());
      count = now;
    }
  }
};

// Timing ---------------------------------------------------------------------------------------

TEST(Dusmancikar, FirstSpawnOneIntervalAfterTheStartThenOnePerIntervalFrozenAtScaleZero) {
  Arena arena;  // interval 5 s
  SpawnLog log(arena);
  log.run(1);
  const double start = arena.now();  // the creation step ran in the first frame
  EXPECT_EQ(log.count, 0u);
  log.run(60 * 16 - 1);
  ASSERT_EQ(log.times.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    const double due = start + 5.0 * static_cast<double>(i + 1);
    EXPECT_GE(log.times[i], due - 1e-4) << i;
    EXPECT_LT(log.times[i], due + Arena::kDt + 1e-4) << i;
  }

  arena.runtime.clock().set_scale(0.0f);  // game over, winner screen or weapon menu
  log.run(600);
  EXPECT_EQ(log.count, 3u);
  arena.runtime.clock().set_scale(1.0f);
  log.run(60 * 5);
  ASSERT_EQ(log.times.size(), 4u);
  EXPECT_NEAR(log.times[3], start + 20.0, Arena::kDt + 1e-4);
}

TEST(Dusmancikar, AChangedIntervalTakesEffectWithTheNextWait) {
  Arena arena;
  SpawnLog log(arena);
  log.run(1);
  const double start = arena.now();
  log.run(60 * 6);  // one spawn at 5 s; the wait for the next began with 5
  arena.k().Dusmancikmasuresi = 2.0f;
  log.run(60 * 9);
  const double expected[] = {5.0, 10.0, 12.0, 14.0};
  ASSERT_EQ(log.times.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(log.times[i], start + expected[i], Arena::kDt + 1e-4) << i;
}

TEST(Dusmancikar, AnIntervalOfZeroOrLessSpawnsOneZombieEveryFrame) {
  for (float interval : {0.0f, -1.0f}) {
    SCOPED_TRACE(interval);
    Arena arena;
    arena.k().Dusmancikmasuresi = interval;
    arena.frame();
    EXPECT_EQ(arena.spawned().size(), 0u);  // not in the frame that started the routine
    for (int f = 1; f <= 30; ++f) {
      arena.frame();
      ASSERT_EQ(arena.spawned().size(), static_cast<std::size_t>(f));
    }
  }
}

// Draws and placement ------------------------------------------------------------------------

TEST(Dusmancikar, TemplateThenPointFromTheSharedGeneratorOnlyFirstThreeAndFirstTwo) {
  constexpr std::uint64_t kSeed = 7;
  Arena arena(kSeed);
  arena.k().Dusmancikmasuresi = 0.25f;
  Random mirror(kSeed);
  const Vec3 points[] = {arena.obj("SP0").position(), arena.obj("SP1").position()};
  std::size_t seen = 0;
  std::set<std::string> templates;
  for (int f = 0; f < 60 * 10; ++f) {
    arena.frame();
    const auto zombies = arena.spawned();
    if (zombies.size() == seen) continue;
    ASSERT_EQ(zombies.size(), seen + 1);
    seen = zombies.size();
    const SceneObject& z = *zombies.back();
    const int t = mirror.range(0, 3);
    const int p = mirror.range(0, 2);
    SCOPED_TRACE(std::string("spawn ").append(std::to_string(seen)));
    EXPECT_EQ(z.name(), std::string("Z").append(std::to_string(t)));
    // Within a frame of the spawn the crowd may already have pushed it a little off the point;
    // the points are 4 units apart.
    const Vec3 at = z.position();
    EXPECT_LT(glm::distance(Vec3(at.x, 0.0f, at.z), Vec3(points[p].x, 0.0f, points[p].z)), 1.0f);
    // The spawn point's own rotation is ignored.
    EXPECT_NEAR(std::abs(glm::dot(z.rotation(), identity_rotation())), 1.0f, 1e-4f);
    templates.insert(z.name());
  }
  EXPECT_EQ(seen, 39u);
  EXPECT_EQ(templates, (std::set<std::string>{"Z0", "Z1", "Z2"}));
}

TEST(Dusmancikar, EveryZombieWalksRoundTheWallToTheOneTargetAndFollowsIt) {
  Arena arena;
  arena.k().Dusmancikmasuresi = 1.0f;
  SceneObject& lone = arena.obj("Lone");
  const Vec3 lone_start = lone.position();
  arena.seconds(3.5);
  arena.k().Dusmancikmasuresi = 1000.0f;  // the wait begun at 3 s still spawns a fourth at 4 s
  std::map<std::uint32_t, float> widest;  // largest |x| each zombie reached
  for (int f = 0; f < 60 * 22; ++f) {
    arena.frame();
    for (SceneObject* z : arena.spawned()) {
      const Vec3 p = z->position();
      widest[z->id()] = std::max(widest[z->id()], std::abs(p.x));
      ASSERT_FALSE(std::abs(p.x) < 6.0f && std::abs(p.z) < 0.25f) << "inside the wall at " << p.x << ", " << p.z;
    }
  }
  const Vec3 target = arena.obj("Target").position();
  const auto zombies = arena.spawned();
  ASSERT_EQ(zombies.size(), 4u);
  for (SceneObject* z : zombies) {
    SCOPED_TRACE(z->name());
    EXPECT_EQ(field_of<Ref<SceneObject>>(*z->find<dusman>(), "hedef").try_get(), &arena.obj("Target"));
    ASSERT_TRUE(z->find<NavigationAgent>()->destination().has_value());
    EXPECT_NEAR(glm::distance(*z->find<NavigationAgent>()->destination(), target), 0.0f, 1e-4f);
    EXPECT_LT(glm::distance(Vec3(z->position().x, 0, z->position().z), Vec3(target.x, 0, target.z)), 2.0f);
    EXPECT_GT(widest[z->id()], 6.0f);  // round the end of the wall
  }

  // The destination follows the target as it moves.
  const Vec3 moved{9.0f, 0.0f, -11.0f};
  arena.obj("Target").set_position(moved);
  arena.frame();
  for (SceneObject* z : zombies)
    EXPECT_NEAR(glm::distance(*z->find<NavigationAgent>()->destination(), moved), 0.0f, 1e-4f);
  arena.seconds(6.0);
  for (SceneObject* z : zombies) EXPECT_LT(glm::distance(Vec3(z->position().x, 0, z->position().z), moved), 2.0f);

  // A zombie placed in the scene was never given a target: it stands.
  EXPECT_FALSE(lone.find<NavigationAgent>()->destination().has_value());
  EXPECT_NEAR(glm::distance(lone.position(), lone_start), 0.0f, 0.05f);
}

// A long game ---------------------------------------------------------------------------------

/// Notes every zombie whose trigger contact with the player begins, seen from the player.
class PlayerContactProbe : public Behaviour {
  HORDE_BEHAVIOUR(PlayerContactProbe)
 public:
  struct Contact {
    std::uint32_t zombie;
    float distance;  // horizontal, between the zombie and the player when the contact began
  };
  std::vector<Contact> contacts;
  static void describe(ClassBuilder<PlayerContactProbe>&) {}

 private:
  void on_trigger_begin(SceneObject& other) override {
    if (!other.has_tag("Dusman")) return;
    const Vec3 d = other.position() - object().position();
    contacts.push_back({other.id(), std::hypot(d.x, d.z)});
  }
};
HORDE_REGISTER(PlayerContactProbe);

// The zombies come for the player wherever it stays, not for a point of the arena.
TEST(DusmancikarFirstLevel, ZombiesComeForAPlayerWhoStaysInACorner) {
  Arena level(1, 3);
  kontrol& k = level.k();
  k.Dusmancikmasuresi = 1.0f;
  SceneObject& player = level.obj("Player");
  const Vec3 corner{-16.0f, 1.0f, -16.0f};
  player.set_position(corner);
  level.seconds(30.0);
  ASSERT_FALSE(level.spawned().empty());
  for (SceneObject* z : level.spawned()) {
    const auto destination = z->find<NavigationAgent>()->destination();
    ASSERT_TRUE(destination.has_value()) << z->name();
    EXPECT_LT(std::hypot(destination->x - corner.x, destination->z - corner.z), 0.5f) << z->name();
  }
  EXPECT_LT(k.saglik, 100.0f) << "no zombie reached the player in the corner";
}

TEST(DusmancikarFirstLevel, FiveMinutesAtTheTargetEndInGameOverByTheZombiesThatReachedThePlayer) {
  Arena level(1, 3);
  kontrol& k = level.k();
  k.Dusmancikmasuresi = 1.0f;
  SceneObject& player = level.obj("Player");
  ASSERT_EQ(k.hedef_nokta.try_get(), &player);
  player.set_position({0.0f, 1.0f, 0.0f});  // the middle of the arena
  auto& probe = static_cast<PlayerContactProbe&>(
      SceneObjectAccess::add_behaviour(player, std::make_unique<PlayerContactProbe>()));

  // Five minutes of frames at 60 Hz: game time stands still once game over sets the scale to 0.
  double game_over_at = -1.0;
  for (int f = 0; f < 60 * 60 * 5; ++f) {
    level.frame();
    if (game_over_at < 0.0 && level.obj("GameOverCanvas").active_self()) game_over_at = level.now();
  }
  ASSERT_GT(game_over_at, 0.0) << "no game over in five minutes";

  const int hits = static_cast<int>(probe.contacts.size());
  EXPECT_GE(hits, 5);
  EXPECT_FLOAT_EQ(k.saglik, 100.0f - 20.0f * static_cast<float>(hits));
  HudLabel expected;
  expected.set_text(k.saglik);
  EXPECT_EQ(level.label("HealthLabel"), expected.text);
  EXPECT_EQ(level.obj("Hasaral").find<SoundSource>()->play_count(), hits);
  EXPECT_FLOAT_EQ(level.runtime.clock().scale(), 0.0f);
  EXPECT_FALSE(level.obj("GameMusic").find<SoundSource>()->is_playing());
  EXPECT_NEAR(level.now(), game_over_at, 1e-9);  // the clock stood still from then on

  // Every hit came from a zombie touching the player; the others never hurt it.
  std::set<std::uint32_t> hurt;
  for (const auto& c : probe.contacts) {
    EXPECT_LT(c.distance, 0.6f * 1.3f + 0.4f + 0.3f) << "zombie " << c.zombie;
    hurt.insert(c.zombie);
  }
  // The zombies that never hurt it are out of reach of the smallest trigger (less one frame of
  // walking: the crowd still moves in the frame that ends the game).
  const auto zombies = level.spawned();
  EXPECT_GT(zombies.size(), hurt.size());
  for (SceneObject* z : zombies) {
    if (hurt.count(z->id())) continue;
    const Vec3 d = z->position() - player.position();
    EXPECT_GT(std::hypot(d.x, d.z), 0.6f * 0.95f + 0.4f - 0.1f) << z->name() << " " << z->id();
  }
}

}  // namespace
}  // namespace horde
