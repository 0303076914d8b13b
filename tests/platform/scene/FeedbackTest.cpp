// The player's feedback on the first level as shipped: real rays from the real weapons, real
// contacts of walking zombies, read back through the state dump as the runner writes it.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/StateDump.h"
#include "enemies/boss.h"
#include "enemies/dusman.h"
#include "game/enemies/Arena.h"
#include "level/kontrol.h"
#include "platform/Audio.h"
#include "weapons/Alien.h"
#include "scene/Feedback.h"

namespace horde::testing {
namespace {

class FirstLevel : public Arena {
 public:
  FirstLevel() : Arena(1, 1) {
    obj("Director").set_active(false);  // the level's pace is the test's own
    k().Dusmancikmasuresi = 1e6f;       // only the zombies a test puts there
    frame();
  }
  nlohmann::ordered_json feedback() { return dump_state(runtime)["feedback"]; }
  SceneObject& eye() { return obj("PlayerCamera"); }
  /// A first-level zombie at `at` on the floor, walking to the player when `walking`.
  SceneObject& zombie_at(Vec3 at, bool walking = false) {
    SceneObject& z = runtime.scene()->spawn(k().dusmanlar[0], at, identity_rotation());
    if (walking) z.find<dusman>()->hedefbelirle(obj("Player"));
    frame();
    return z;
  }
};

// The marker appears when a shot or a blow takes health off a zombie or the boss, as a kill
// marker when it leaves the zombie at 0 or below, and never for a wall, a prop or the sky.
TEST(Feedback, TheMarkerShowsAHitOrAKillOnlyWhenAShotOrBlowTakesHealth) {
  struct Case {
    const char* name;
    char weapon;        // slot key
    const char* target; // "zombie", "dying", "boss", "prop", "wall", "sky"
    const char* marker;
  };
  const Case cases[] = {
      {"rifle at a zombie", '1', "zombie", "hit"},
      {"rifle at a zombie left at 1 health", '1', "dying", "kill"},
      {"rifle at the boss", '1', "boss", "hit"},
      {"rifle at a loose barrel", '1', "prop", "none"},
      {"rifle at a wall", '1', "wall", "none"},
      {"rifle at the sky", '1', "sky", "none"},
      {"knife at a zombie", '5', "zombie", "hit"},
      {"knife at a zombie left at 1 health", '5', "dying", "kill"},
      {"knife at a wall", '5', "wall", "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FirstLevel level;
    level.tap(static_cast<Key>(c.weapon));
    level.frames(30);  // past every weapon's first interval
    const std::string target = c.target;
    const Vec3 eye = level.eye().position();
    const bool melee = c.weapon == '5';
    Vec3 aim{0.0f, 0.0f, 1.0f};
    if (target == "zombie" || target == "dying") {
      const Vec3 feet{eye.x, 0.0f, eye.z + (melee ? 1.4f : 8.0f)};
      SceneObject& z = level.zombie_at(feet);
      if (target == "dying") z.find<dusman>()->health = 1.0f;
      aim = feet + Vec3(0.0f, 1.0f, 0.0f) - eye;
    } else if (target == "boss") {
      aim = level.obj("Boss").position() + Vec3(0.0f, 1.3f, 0.0f) - eye;
    } else if (target == "prop") {
      aim = level.obj("Barrel").position() - eye;
    } else if (target == "wall") {
      if (melee) level.obj("Player").set_position({0.0f, 1.0f, -18.8f});
      aim = {0.0f, 0.0f, -1.0f};
    } else {
      aim = {0.0f, 1.0f, 0.3f};
    }
    level.look(aim);
    level.look(aim, {{Key::Mouse0, true}});
    const auto f = level.feedback();
    EXPECT_EQ(f["marker"], c.marker) << f.dump();
    if (std::string(c.marker) != "none") EXPECT_EQ(f["markerAge"], 0.0f);
    level.look(aim, {{Key::Mouse0, false}});
    // The marker fades in real time and goes.
    level.frames(60);
    EXPECT_EQ(level.feedback()["marker"], "none");
  }
}

// A zombie that comes up against the player on one side hurts it from that side; the
// vignette's side follows the zombie's place relative to where the player looks.
TEST(Feedback, TheHurtVignetteComesFromTheSideTheZombieStands) {
  struct Case {
    const char* side;
    float ahead, right;  // the zombie's place, in metres from the player along the view
  };
  for (const Case& c : {Case{"left", 0.0f, -0.7f}, Case{"right", 0.0f, 0.7f}, Case{"behind", -0.7f, 0.0f},
                        Case{"front", 0.7f, 0.0f}, Case{"behind", -0.6f, -0.35f}}) {
    SCOPED_TRACE(c.side);
    FirstLevel level;
    EXPECT_EQ(level.feedback()["hurtSide"], "none");
    const SceneObject& eye = level.eye();
    const Vec3 forward = glm::normalize(Vec3(eye.forward().x, 0.0f, eye.forward().z));
    const Vec3 right = glm::cross(kWorldUp, forward);
    const Vec3 player = level.obj("Player").position();
    const float before = level.k().saglik;
    level.zombie_at(Vec3(player.x, 0.0f, player.z) + forward * c.ahead + right * c.right);
    for (int i = 0; i < 60 && level.k().saglik == before; ++i) level.frame();
    ASSERT_LT(level.k().saglik, before) << "the zombie never reached the player";
    const auto f = level.feedback();
    EXPECT_EQ(f["hurtSide"], c.side) << f.dump();
    EXPECT_EQ(f["hurtStrength"], 1.0f);
    // The vignette fades, and is gone within its time.
    level.frames(static_cast<int>(Feedback::kHurtTime * 60.0f) + 2);
    EXPECT_EQ(level.feedback()["hurtSide"], "none");
  }
}

// Below 30 health the edge beats and the heartbeat plays once a period of game time; at time
// scale 0 (the game over) it stands still, and with health back up it stops.
TEST(Feedback, LowHealthBeatsBelowThirtyAndStopsWithTheGame) {
  FirstLevel level;
  const SoundSource& beat = *level.obj("PlayerFeedback").find<SoundSource>();
  level.k().saglik = 30.0f;
  level.frames(60);
  EXPECT_EQ(level.feedback()["lowHealth"], false);
  EXPECT_EQ(beat.play_count(), 0);

  level.k().saglik = 20.0f;
  level.frame();
  EXPECT_EQ(level.feedback()["lowHealth"], true);
  EXPECT_EQ(beat.play_count(), 1);  // the first beat at once
  EXPECT_GT(level.feedback()["pulse"].get<float>(), 0.9f);
  level.wait(2.0);
  EXPECT_EQ(beat.play_count(), 3);  // a beat each 0.8 s
  EXPECT_EQ(level.feedback()["heartbeats"], 3);

  level.runtime.clock().set_scale(0.0f);
  level.frames(120);
  EXPECT_EQ(beat.play_count(), 3);
  level.runtime.clock().set_scale(1.0f);

  level.k().saglik = 100.0f;
  level.wait(2.0);
  EXPECT_EQ(level.feedback()["lowHealth"], false);
  EXPECT_EQ(beat.play_count(), 3);
}

// Each shot of the fastest weapon kicks the view and the kick has settled before its next shot;
// the camera the rays start from never moves with it.
TEST(Feedback, TheKickSettlesBetweenShotsOfTheFastestWeaponAndLeavesTheAimAlone) {
  FirstLevel level;
  level.tap(static_cast<Key>('2'));  // the alien gun: automatic, 0.09 s between shots
  level.frames(30);
  const Vec3 aim{0.0f, 0.0f, 1.0f};
  level.look(aim);
  const Vec3 forward = level.eye().forward();
  level.look(aim, {{Key::Mouse0, true}});
  std::vector<float> kicks;
  int shots = 0;
  for (int i = 0; i < 60; ++i) {
    const auto f = level.feedback();
    EXPECT_EQ(level.eye().forward(), forward) << "frame " << i;
    const int now = f["kicks"].get<int>();
    if (now > shots) {
      EXPECT_GT(f["kick"].get<float>(), 0.5f);
      if (!kicks.empty()) EXPECT_EQ(kicks.back(), 0.0f) << "not settled before shot " << now;
    }
    shots = now;
    kicks.push_back(f["kick"].get<float>());
    level.frame();
  }
  EXPECT_GE(shots, 8);
}

// Impact marks last 6 s, so sustained fire of the fastest weapon at a wall keeps at most
// 6 / 0.09 of them in the scene, and they do not pile up past that however long it lasts.
TEST(Feedback, ImpactMarksLastAndTheirNumberIsBoundByTheFastestFireRate) {
  FirstLevel level;
  level.tap(static_cast<Key>('2'));
  level.frames(30);
  level.obj("Player").set_position({8.0f, 1.0f, 0.0f});
  level.on<Alien>("Alien").KalanMermi = 100000;  // no reloads: fire at the weapon's full rate
  const Vec3 aim{0.0f, 0.0f, 1.0f};
  level.look(aim, {{Key::Mouse0, true}});
  std::size_t most = 0;
  for (int i = 0; i < 15 * 60; ++i) {
    level.look(aim);
    most = std::max(most, level.copies("ImpactEffect").size());
  }
  const float interval = level.on<Alien>("Alien").disaridanatesetmesiklik;
  EXPECT_LE(static_cast<float>(most), 6.0f / interval + 1.0f);
  EXPECT_GE(static_cast<float>(most), 6.0f / 0.1f - 2.0f) << "at 60 frames a second a shot each 0.1 s";
}

}  // namespace
}  // namespace horde::testing
