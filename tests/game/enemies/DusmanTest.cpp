// The zombie, the boss and the walker on the headless runtime (real physics and navigation):
// damage and death, hits while dying, the timed removal, contacts with the player, the death
// states of the first level's templates.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "game/enemies/Arena.h"
#include "platform/Mesh.h"

namespace horde {
namespace {

using testing::Arena;
using testing::field_of;

// Damage --------------------------------------------------------------------------------------

TEST(DusmanDamage, DiesOnTheHitThatBringsHealthToZeroOrBelow) {
  struct Case {
    std::vector<float> hits;
    bool dies;
    float health;
  };
  const Case cases[] = {
      {{100.0f}, true, 0.0f},        {{99.5f}, false, 0.5f},         {{60.0f, 40.0f}, true, 0.0f},
      {{50.0f, 49.5f}, false, 0.5f}, {{-20.0f, 120.0f}, true, 0.0f}, {{250.0f}, true, -150.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.hits));
    Arena arena;
    arena.k().Dusmancikmasuresi = 1000.0f;
    arena.frame();
    SceneObject& lone = arena.obj("Lone");
    for (float h : c.hits) arena.zombie("Lone").DarbeVur(h);
    arena.frame();
    EXPECT_FLOAT_EQ(arena.zombie("Lone").health, c.health);
    EXPECT_EQ(arena.k().skor, c.dies ? 1 : 0);
    EXPECT_EQ(arena.label("ScoreLabel"), c.dies ? "1" : "0");
    EXPECT_EQ(arena.sound(lone, 1).play_count(), c.dies ? 1 : 0);  // olme
    EXPECT_EQ(arena.sound(lone, 0).is_playing(), !c.dies);         // ZombiSes, started at creation
    EXPECT_EQ(arena.animation(lone).request_count(), c.dies ? 6 : 0);
  }
}

TEST(DusmanDeath, RequestsAllSixStatesAndShowsTheLastOneItsSetHolds) {
  Arena arena;
  arena.k().Dusmancikmasuresi = 0.0f;  // a zombie every frame: enough of both templates soon
  arena.frames(40);
  std::set<std::string> seen;
  for (SceneObject* z : arena.spawned()) {
    if (z->name() == "Z0" || z->name() == "Z1") z->find<dusman>()->oldun();
  }
  arena.frame();
  for (SceneObject* z : arena.spawned()) {
    const AnimationComponent& a = arena.animation(*z);
    if (z->name() != "Z0" && z->name() != "Z1") continue;
    EXPECT_EQ(a.request_count(), 6);
    EXPECT_EQ(a.last_requested(), "geberme");
    // Z0 holds only "hoppala"; Z1 holds "yesilol" and "geberme".
    EXPECT_EQ(a.state(), z->name() == "Z0" ? "hoppala" : "geberme") << z->name();
    seen.insert(z->name());
  }
  EXPECT_EQ(seen.size(), 2u);
}

TEST(DusmanDeath, HitsWhileDyingDieAndScoreAgainButTheFirstRemovalStands) {
  Arena arena;
  arena.k().Dusmancikmasuresi = 1000.0f;
  arena.frame();
  SceneObject& lone = arena.obj("Lone");
  const std::uint32_t id = lone.id();
  dusman& z = arena.zombie("Lone");

  z.DarbeVur(100.0f);
  arena.seconds(1.0);
  z.DarbeVur(10.0f);  // already at 0: another kill
  arena.frame();
  EXPECT_EQ(arena.k().skor, 2);
  EXPECT_EQ(arena.sound(lone, 1).play_count(), 2);
  EXPECT_EQ(arena.animation(lone).request_count(), 12);
  EXPECT_EQ(lone.tag(), "Dusman");  // still a target for the weapons
  EXPECT_TRUE(lone.active_in_scene());

  arena.frames(60 * 2 - 4);  // 3 s after the first death, less a few frames
  ASSERT_TRUE(arena.alive(id));
  arena.frames(6);
  EXPECT_FALSE(arena.alive(id));
  EXPECT_EQ(arena.k().skor, 2);
}

TEST(DusmanDeath, DirectDeathScoresNothingAndLaterHitsCountOnlyAtZero) {
  Arena arena;
  arena.k().Dusmancikmasuresi = 1000.0f;
  arena.frame();
  SceneObject& lone = arena.obj("Lone");
  const std::uint32_t id = lone.id();
  dusman& z = arena.zombie("Lone");

  z.oldun();  // as the grenade does
  arena.frame();
  EXPECT_FLOAT_EQ(z.health, 100.0f);
  EXPECT_EQ(arena.k().skor, 0);
  EXPECT_EQ(arena.sound(lone, 1).play_count(), 1);

  z.DarbeVur(50.0f);  // not a kill: no death sequence, no point
  arena.frame();
  EXPECT_EQ(arena.k().skor, 0);
  EXPECT_EQ(arena.sound(lone, 1).play_count(), 1);
  z.DarbeVur(50.0f);
  arena.frame();
  EXPECT_EQ(arena.k().skor, 1);
  EXPECT_EQ(arena.sound(lone, 1).play_count(), 2);

  arena.frames(180);
  EXPECT_FALSE(arena.alive(id));
}

TEST(DusmanDeath, TimeScaleZeroHoldsTheRemoval) {
  Arena arena;
  arena.k().Dusmancikmasuresi = 1000.0f;
  arena.frame();
  const std::uint32_t id = arena.obj("Lone").id();
  arena.zombie("Lone").oldun();
  arena.seconds(2.0);
  arena.runtime.clock().set_scale(0.0f);
  arena.frames(600);
  EXPECT_TRUE(arena.alive(id));
  arena.runtime.clock().set_scale(1.0f);
  arena.seconds(1.1);
  EXPECT_FALSE(arena.alive(id));
}

// Contacts with the player ------------------------------------------------------------------------

TEST(DusmanContact, EveryContactWithThePlayerThatBeginsCostsTwentyAlsoWhileDying) {
  Arena arena;
  arena.k().Dusmancikmasuresi = 1000.0f;
  arena.frame();
  SceneObject& player = arena.obj("Player");
  SceneObject& prop = arena.obj("Prop");
  const Vec3 zombie = arena.obj("Lone").position();
  const Vec3 touching = zombie + Vec3(0.6f, 1.0f, 0.0f);
  const Vec3 away = zombie + Vec3(5.0f, 1.0f, 0.0f);
  auto stay = [&](SceneObject& o, Vec3 at) {
    o.set_position(at);
    arena.frames(20);
  };

  stay(prop, zombie + Vec3(0.0f, 1.0f, 0.4f));  // a contact with anything but the player does nothing
  EXPECT_FLOAT_EQ(arena.k().saglik, 100.0f);

  stay(player, touching);
  stay(player, touching + Vec3(0.1f, 0.0f, 0.0f));  // staying in contact hurts once
  EXPECT_FLOAT_EQ(arena.k().saglik, 80.0f);
  EXPECT_EQ(arena.label("HealthLabel"), "80");

  stay(player, away);
  EXPECT_FLOAT_EQ(arena.k().saglik, 80.0f);
  stay(player, touching);
  EXPECT_FLOAT_EQ(arena.k().saglik, 60.0f);

  stay(player, away);
  arena.zombie("Lone").oldun();
  stay(player, touching);  // a dying zombie still hurts
  EXPECT_FLOAT_EQ(arena.k().saglik, 40.0f);
  EXPECT_EQ(arena.obj("Hasaral").find<SoundSource>()->play_count(), 3);
}

// How far a zombie's body reaches out from its axis at `height` above its feet (an upper bound):
// every shape of its meshes as its box, or as the sphere round its box when it is rotated.
float body_reach(const SceneObject& zombie, float height) {
  const float scale = zombie.local_scale().x;
  float reach = 0.0f;
  auto add = [&](Vec3 centre, Vec3 size, Vec3 rotation) {
    const bool turned = rotation != Vec3(0.0f);
    const float across = turned ? glm::length(size) * 0.5f : std::hypot(size.x, size.z) * 0.5f;
    const float up = turned ? across : size.y * 0.5f;
    if (std::abs(centre.y - height / scale) <= up) reach = std::max(reach, std::hypot(centre.x, centre.z) + across);
  };
  for (const SceneObject* part : zombie.children()) {
    for (std::size_t i = 0; const Mesh* m = part->find<Mesh>(i); ++i) {
      if (m->draw_shape) add(m->center, m->size, Vec3(0.0f));
      for (const Mesh::Part& p : m->parts) add(p.center, p.size, p.rotation);
    }
  }
  return reach * scale;
}

// A standing player among ten of the first level's zombies, for a minute of game time: no
// zombie's capsule ever reaches into the player's, the camera is never inside a zombie's body,
// and contacts still begin and hurt. Prints the hits taken in that minute.
TEST(DusmanContact, TenZombiesAtAStandingPlayerNeverOverlapItAndStillHurtIt) {
  Arena level(1, 1);
  level.k().Dusmancikmasuresi = 1e6f;  // only the ten below
  level.frame();
  level.k().saglik = 1e6f;  // no game over: count every hit of the minute
  Scene& scene = *level.runtime.scene();
  SceneObject& player = level.obj("Player");
  const SceneObject& camera = level.obj("PlayerCamera");
  const Collider& capsule = *player.find<Collider>();
  ASSERT_EQ(capsule.shape, ColliderShape::Capsule);
  const Vec3 at = player.position();
  const kontrol& k = level.k();
  struct Zombie {
    SceneObject* object;
    float radius;  // of its capsule, scaled
    float reach;   // of its body at the camera's height
  };
  std::vector<Zombie> zombies;
  for (int i = 0; i < 10; ++i) {
    SceneObject& t = k.dusmanlar[static_cast<std::size_t>(i % 3)];
    const float angle = 6.2831853f * static_cast<float>(i) / 10.0f;
    SceneObject& z =
        scene.spawn(t, Vec3(at.x + 6.0f * std::cos(angle), 0.0f, at.z + 6.0f * std::sin(angle)), identity_rotation());
    z.find<dusman>()->hedefbelirle(player);
    float radius = 0.0f;
    for (std::size_t c = 0; const Collider* col = z.find<Collider>(c); ++c) {
      if (!col->is_trigger && col->shape == ColliderShape::Capsule) radius = col->radius * z.local_scale().x;
    }
    ASSERT_GT(radius, 0.0f);
    zombies.push_back({&z, radius, body_reach(z, camera.position().y)});
    // A hunched body may stand wholly below the camera; one that reaches its height reaches
    // past its capsule there.
    if (zombies.back().reach > 0.0f) ASSERT_GT(zombies.back().reach, radius);
  }

  float worst_gap = 1e9f;     // centre distance minus the sum of the capsules' radii, the least
  float worst_camera = 1e9f;  // the camera's distance from a body's reach, the least
  for (int f = 0; f < 3600; ++f) {
    level.frame();
    for (const Zombie& z : zombies) {
      const Vec3 d = z.object->position() - player.position();
      worst_gap = std::min(worst_gap, std::hypot(d.x, d.z) - capsule.radius - z.radius);
      const Vec3 e = z.object->position() - camera.position();
      worst_camera = std::min(worst_camera, std::hypot(e.x, e.z) - z.reach);
    }
  }
  const int hits = level.obj("Hasaral").find<SoundSource>()->play_count();
  std::printf("ten zombies at a standing player: %d hits in 60 s, closest gap %.3f m, camera %.3f m clear\n", hits,
              worst_gap, worst_camera);
  EXPECT_EQ(player.position(), at);
  EXPECT_GE(worst_gap, -0.005f);
  EXPECT_GE(worst_camera, 0.0f);
  EXPECT_GE(hits, 1);
  EXPECT_FLOAT_EQ(k.saglik, 1e6f - 20.0f * static_cast<float>(hits));
}

// First level's templates -------------------------------------------------------------------------

TEST(DusmanTemplates, FirstLevelTemplatesDifferAndHoldEverySixDeathStatesBetweenThem) {
  Arena level(1, 1);
  const kontrol& k = *level.obj("Controller").find<kontrol>();
  ASSERT_GE(k.dusmanlar.size(), 3u);
  ASSERT_GE(k.cikis_nokta.size(), 2u);
  ASSERT_TRUE(k.hedef_nokta.valid());
  const char* states[] = {"ayakta_olme", "veskolme", "hoppala", "yesilol", "pelu", "geberme"};
  std::set<std::string> held;
  std::set<float> speeds, sizes;
  for (std::size_t i = 0; i < 3; ++i) {
    SceneObject& t = k.dusmanlar[i];
    SCOPED_TRACE(t.name());
    EXPECT_EQ(t.tag(), "Dusman");
    const dusman* d = t.find<dusman>();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->olme.valid() && d->ZombiSes.valid());
    EXPECT_NE(d->olme.try_get(), d->ZombiSes.try_get());
    ASSERT_NE(t.find<NavigationAgent>(), nullptr);
    speeds.insert(t.find<NavigationAgent>()->speed);
    sizes.insert(t.local_scale().y);
    bool solid = false, trigger = false;
    for (std::size_t c = 0; Collider* col = t.find<Collider>(c); ++c) {
      if (col->is_trigger)
        trigger = true;
      else if (col->layer != kIgnoreRaysLayer)
        solid = true;
    }
    EXPECT_TRUE(solid && trigger);
    for (const char* s : states) {
      if (t.find<AnimationComponent>()->has_state(s)) held.insert(s);
    }
  }
  EXPECT_EQ(held.size(), 6u);
  EXPECT_EQ(speeds.size(), 3u);
  EXPECT_EQ(sizes.size(), 3u);

  SceneObject& boss_object = *level.runtime.scene()->find_with_tag("Boss").get();
  EXPECT_TRUE(boss_object.find<AnimationComponent>()->has_state("Ol"));
  EXPECT_NE(boss_object.find<Collider>(), nullptr);
  const boss& b = *boss_object.find<boss>();
  EXPECT_TRUE(b.win.valid() && b.forward.valid());
  EXPECT_NE(b.win.try_get(), b.forward.try_get());
}

// The weapons shoot from the camera along its forward axis: a level shot from the first level's
// real eye height must meet every template standing on the floor, the smallest too.
TEST(DusmanTemplates, ALevelShotFromThePlayersEyeHitsEveryFirstLevelZombie) {
  Arena level(1, 1);
  level.frame();
  Scene& scene = *level.runtime.scene();
  const Vec3 eye = level.obj("PlayerCamera").position();
  const kontrol& k = level.k();
  ASSERT_EQ(k.dusmanlar.size(), 3u);
  for (std::size_t i = 0; i < k.dusmanlar.size(); ++i) {
    SceneObject& t = k.dusmanlar[i];
    SCOPED_TRACE(t.name());
    SceneObject& z = scene.spawn(t, Vec3(eye.x, 0.0f, eye.z + 6.0f), identity_rotation());
    level.frame();  // the agent stands it on the navigation mesh
    EXPECT_NEAR(z.position().y, 0.0f, 0.05f);
    const Vec3 level_aim(z.position().x - eye.x, 0.0f, z.position().z - eye.z);
    const auto hit = scene.physics().ray_cast(eye, level_aim, 60.0f);
    ASSERT_TRUE(hit.has_value()) << "the shot at height " << eye.y << " met nothing";
    const SceneObject* met = hit->object.try_get();
    EXPECT_EQ(met, &z) << "the shot at height " << eye.y << " met " << (met ? met->name() : "a removed object");
    scene.remove(z);
    level.frame();
  }
}

TEST(DusmanTemplates, ARayFromThePlayerHitsAFirstLevelZombie) {
  Arena level(1, 1);
  level.frame();
  const kontrol& k = *level.obj("Controller").find<kontrol>();
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    SceneObject& z = level.runtime.scene()->spawn(k.dusmanlar[i], Vec3(0.0f, 0.0f, 5.0f), identity_rotation());
    level.frame();
    const auto hit = level.runtime.scene()->physics().ray_cast(Vec3(0.0f, 1.2f, 0.0f), kForwardAxis, 20.0f);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->object.try_get(), &z);
    level.runtime.scene()->remove(z);
    level.frame();
  }
}

// Boss and walker -------------------------------------------------------------------------------

TEST(Boss, DiesAtZeroOrBelowAndAgainOnEveryLaterHit) {
  struct Case {
    float can;
    std::vector<float> hits;
    int wins;  // plays of `win` after the hits
  };
  const Case cases[] = {
      {0.0f, {1.0f}, 1},                       // left at its initial 0: the first positive hit kills
      {50.0f, {50.0f}, 1},                     // exactly 0 kills
      {50.0f, {49.5f}, 0},                     // 0.5 left
      {50.0f, {30.0f, 30.0f, 5.0f, 1.0f}, 3},  // dead at the second, again at every further hit
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.hits));
    Arena arena;
    arena.k().Dusmancikmasuresi = 1000.0f;
    SceneObject& o = arena.obj("Boss");
    boss& b = *o.find<boss>();
    b.can = c.can;
    arena.frame();
    EXPECT_TRUE(arena.sound(o, 0).is_playing());  // forward, from creation
    for (float h : c.hits) {
      b.DarbeVur(h);
      arena.frame();
    }
    EXPECT_EQ(arena.sound(o, 1).play_count(), c.wins);
    EXPECT_EQ(arena.animation(o).request_count(), c.wins);
    EXPECT_EQ(arena.animation(o).state(), c.wins ? "Ol" : "");
    EXPECT_EQ(arena.sound(o, 0).is_playing(), c.wins == 0);
    // No score, no time scale, no screen, no removal.
    EXPECT_EQ(arena.k().skor, 0);
    EXPECT_FLOAT_EQ(arena.runtime.clock().scale(), 1.0f);
    EXPECT_FALSE(arena.obj("WinnerCanvas").active_self());
    EXPECT_FALSE(arena.obj("GameOverCanvas").active_self());
    EXPECT_EQ(o.tag(), "Boss");
    EXPECT_TRUE(o.active_in_scene());
  }
}

TEST(Moving, FindsItsAnimationComponentAndNeverWalks) {
  Arena arena;
  arena.k().Dusmancikmasuresi = 1000.0f;
  SceneObject& w = arena.obj("Walker");
  const Vec3 start = w.position();
  arena.seconds(2.0);
  moving& m = *w.find<moving>();
  EXPECT_EQ(field_of<Ref<AnimationComponent>>(m, "animatorum").try_get(), w.find<AnimationComponent>());
  EXPECT_FALSE(field_of<Ref<NavigationAgent>>(m, "ajan").valid());
  EXPECT_FALSE(w.find<NavigationAgent>()->destination().has_value());
  EXPECT_NEAR(glm::distance(w.position(), start), 0.0f, 0.05f);
}

}  // namespace
}  // namespace horde
