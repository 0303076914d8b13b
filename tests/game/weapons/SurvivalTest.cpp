// The first level played headless by a bot: the player holds position in the middle of the
// arena, where the zombies come for it, turns to the nearest living zombie every frame with the
// input script's `look`, and fires.
// The bot needs the zombies' positions each frame, so it drives the runner's frame loop
// in-process with the same script commands instead of a fixed script file.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "app/InputScript.h"
#include "app/Runtime.h"
#include "enemies/dusman.h"
#include "level/kontrol.h"
#include "scene/RunningScene.h"
#include "weapons/keles.h"

namespace horde {
namespace {

constexpr float kDt = 1.0f / 60.0f;
constexpr long long kMaxFrames = 180 * 60;

struct Outcome {
  double survived = 0.0;   // game time of game over, or of the last frame
  double first_hit = 0.0;  // game time the player was first hurt
  int score = 0;
  std::string score_label;
  int kills = 0;  // hits that left a zombie at 0 or below: each one scores
  int shots = 0;
  int leftovers = 0;  // bullet and effect copies still in the scene at the end
};

ScriptCommand command(ScriptCommand::Kind kind, Vec3 v = Vec3(0.0f), Key key = Key::None) {
  ScriptCommand c{};
  c.kind = kind;
  c.vector = v;
  c.key = key;
  return c;
}

Outcome play(bool firing) {
  Runtime runtime{RuntimeOptions{HORDE_CONTENT_DIR, 7, false}};
  runtime.open_scene(1);
  Scene& scene = *runtime.scene();
  const Vec3 stand{0.0f, 1.0f, 0.0f};
  SceneObject& eye = *scene.find_by_name("PlayerCamera");
  SceneObject& game_over = *scene.find_by_name("GameOverCanvas");
  keles& rifle = *scene.find_by_name("Keles")->find<keles>();
  const kontrol& controller = *scene.find_with_tag("Anakontrolcu")->find<kontrol>();
  const float full = controller.saglik;

  Outcome out;
  std::map<std::uint32_t, float> health;
  for (long long frame = 1; frame <= kMaxFrames; ++frame) {
    std::vector<ScriptCommand> commands{command(ScriptCommand::Kind::Place, stand)};
    const SceneObject* nearest = nullptr;
    float best = std::numeric_limits<float>::max();
    for (const auto& o : scene.objects()) {
      const dusman* z = o->find<dusman>();
      if (!z || !o->active_in_scene() || z->health <= 0.0f) continue;
      const float d = glm::distance(o->position(), stand);
      if (d < best) best = d, nearest = o.get();
    }
    if (nearest) {
      // Aim at the middle of the zombie's capsule (0.9 above its feet, scaled with it).
      const Vec3 centre = nearest->position() + Vec3(0.0f, 0.9f * nearest->local_scale().y, 0.0f);
      commands.push_back(command(ScriptCommand::Kind::Look, centre - eye.position()));
    }
    if (firing) {
      const bool down = nearest && frame % 2 == 1;
      commands.push_back(command(down ? ScriptCommand::Kind::Down : ScriptCommand::Kind::Up, {}, Key::Mouse0));
      // Top the magazine up between zombies.
      const bool reload = !nearest && rifle.KalanMermi < rifle.SarjorKapasite && frame % 60 == 0;
      commands.push_back(command(reload ? ScriptCommand::Kind::Down : ScriptCommand::Kind::Up, {}, Key::R));
    }
    std::string warning;
    const int magazine = rifle.KalanMermi;
    runtime.frame(script_frame(commands, kDt, warning));
    EXPECT_EQ(warning, "");
    out.shots += rifle.KalanMermi < magazine;

    for (const auto& o : scene.objects()) {
      const dusman* z = o->find<dusman>();
      if (!z || !o->active_in_scene()) continue;
      auto [it, fresh] = health.try_emplace(o->id(), z->health);
      if (!fresh && z->health < it->second && z->health <= 0.0f) ++out.kills;
      it->second = z->health;
    }
    out.survived = runtime.clock().now();
    if (out.first_hit == 0.0 && controller.saglik < full) out.first_hit = out.survived;
    if (game_over.active_self()) break;
  }
  out.score = scene.find_with_tag("Anakontrolcu")->find<kontrol>()->skor;
  out.score_label = scene.find_by_name("ScoreLabel")->find<HudLabel>()->text;
  for (const auto& o : scene.objects()) {
    const std::string& n = o->name();
    out.leftovers += (n == "Bullet" || n == "BloodEffect" || n == "ImpactEffect") && !o->parent();
  }
  return out;
}

// Zombies stop at the player's capsule and hurt once per contact that begins, so a standing
// player is hurt by those that reach it first and then by the jostle of the crowd; the bot shoots
// each one as it comes, until its ammunition runs out.
TEST(FirstLevelSurvival, FiringAtTheNearestZombieKeepsThemOffLongerThanStandingStill) {
  const Outcome still = play(false);
  const Outcome firing = play(true);
  SCOPED_TRACE("first hit after " + std::to_string(still.first_hit) + " s standing still, " +
               std::to_string(firing.first_hit) + " s firing; survived " + std::to_string(still.survived) + " s and " +
               std::to_string(firing.survived) + " s; kills " + std::to_string(firing.kills) + ", shots " +
               std::to_string(firing.shots));
  EXPECT_GT(still.first_hit, 10.0);  // the zombies had to walk there
  EXPECT_LT(still.survived, kMaxFrames * kDt - 1.0);
  EXPECT_GT(firing.first_hit, still.first_hit + 10.0);
  EXPECT_GE(firing.survived, still.survived);
  EXPECT_EQ(still.score, 0);

  EXPECT_GT(firing.kills, 5);
  EXPECT_EQ(firing.score, firing.kills);
  EXPECT_EQ(firing.score_label, std::to_string(firing.kills));
  // Every shot spawned a bullet and a mark; the copies removed themselves.
  EXPECT_GT(firing.shots, 60);
  EXPECT_LT(firing.leftovers, 20);
}

}  // namespace
}  // namespace horde
