// The first level played headless by a bot (tests/game/FirstLevelBot.h) that turns to the
// nearest living zombie every frame and fires, against one that only stands there.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "game/FirstLevelBot.h"

namespace horde {
namespace {

using testing::FirstLevelBot;
using testing::command;

constexpr float kDt = FirstLevelBot::kDt;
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

Outcome play(bool firing) {
  FirstLevelBot bot;
  Scene& scene = bot.scene();
  keles& rifle = bot.rifle();
  const kontrol& controller = bot.controller();
  const float full = controller.saglik;

  Outcome out;
  std::map<std::uint32_t, float> health;
  for (long long frame = 1; frame <= kMaxFrames; ++frame) {
    std::vector<ScriptCommand> commands{bot.hold_position()};
    const SceneObject* nearest = bot.nearest_zombie();
    if (nearest) commands.push_back(command(ScriptCommand::Kind::Look, bot.line_to(*nearest)));
    if (firing) {
      commands.push_back(FirstLevelBot::trigger(nearest && frame % 2 == 1));
      commands.push_back(bot.reload(nearest, frame));  // tops the magazine up between zombies
    }
    const int magazine = rifle.KalanMermi;
    EXPECT_EQ(bot.frame(commands), "");
    out.shots += rifle.KalanMermi < magazine;

    for (const auto& o : scene.objects()) {
      const dusman* z = o->find<dusman>();
      if (!z || !o->active_in_scene()) continue;
      auto [it, fresh] = health.try_emplace(o->id(), z->health);
      if (!fresh && z->health < it->second && z->health <= 0.0f) ++out.kills;
      it->second = z->health;
    }
    out.survived = bot.runtime.clock().now();
    if (out.first_hit == 0.0 && controller.saglik < full) out.first_hit = out.survived;
    if (bot.game_over().active_self()) break;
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
