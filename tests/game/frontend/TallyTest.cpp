// The run's clock, counters and game-over summary against what the run did. A bot plays the
// first level headless: it turns to the nearest living zombie and fires, and every fourth shot
// it fires at the floor in front of it instead (a miss that leaves an impact mark), until the
// zombies kill it. What it did is counted here from the game's own state, frame by frame, and
// compared with the summary, the HUD and the state dump.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "app/StateDump.h"
#include "enemies/boss.h"
#include "frontend/Tally.h"
#include "game/FirstLevelBot.h"

namespace horde {
namespace {

using testing::FirstLevelBot;
using testing::command;

constexpr float kDt = FirstLevelBot::kDt;
constexpr long long kMaxFrames = 240 * 60;

std::string label(Scene& scene, const char* name) { return scene.find_by_name(name)->find<HudLabel>()->text; }

const nlohmann::ordered_json& dumped(const nlohmann::ordered_json& dump, const std::string& name) {
  for (const auto& o : dump["objects"]) {
    if (o["name"] == name) return o;
  }
  static const nlohmann::ordered_json none;
  ADD_FAILURE() << "no object " << name << " in the dump";
  return none;
}

TEST(RunSummary, FiguresMatchWhatTheRunDid) {
  FirstLevelBot bot;
  Runtime& runtime = bot.runtime;
  Scene& scene = bot.scene();
  keles& rifle = bot.rifle();
  const kontrol& controller = bot.controller();
  const boss& big = *scene.find_with_tag("Boss")->find<boss>();

  int shots = 0, hits = 0, kills = 0, misses = 0;
  double died_at = -1.0;
  std::map<std::uint32_t, float> health;
  float boss_can = big.can;
  std::string clock_at_five;
  for (long long frame = 1; frame <= kMaxFrames; ++frame) {
    std::vector<ScriptCommand> commands{bot.hold_position()};
    const SceneObject* nearest = bot.nearest_zombie();
    const bool fire = nearest && frame % 2 == 1;
    const bool wide = fire && shots % 4 == 3;
    if (nearest) {
      const Vec3 at = bot.line_to(*nearest);
      // A miss: the floor two metres short of the zombie, below the line of its body.
      commands.push_back(command(ScriptCommand::Kind::Look, wide ? Vec3(at.x, 0.0f, at.z) * 0.2f - Vec3(0, 1.6f, 0) : at));
    }
    commands.push_back(FirstLevelBot::trigger(fire));
    commands.push_back(bot.reload(nearest, frame));
    const int magazine = rifle.KalanMermi;
    ASSERT_EQ(bot.frame(commands), "");
    const bool shot = rifle.KalanMermi < magazine;
    shots += shot;

    int struck = 0;
    for (const auto& o : scene.objects()) {
      const dusman* z = o->find<dusman>();
      if (!z || !o->active_in_scene()) continue;
      auto [it, fresh] = health.try_emplace(o->id(), z->health);
      if (!fresh && z->health < it->second) {
        ++struck;
        kills += it->second > 0.0f && z->health <= 0.0f;
      }
      it->second = z->health;
    }
    struck += big.can < boss_can;
    boss_can = big.can;
    hits += struck;
    misses += shot && struck == 0;
    if (frame == 5 * 60 + 30) clock_at_five = label(scene, "ClockLabel");
    if (bot.game_over().active_self()) {
      died_at = runtime.clock().now();
      break;
    }
  }
  ASSERT_GT(died_at, 0.0) << "the bot outlived the test";
  SCOPED_TRACE("shots " + std::to_string(shots) + ", hits " + std::to_string(hits) + ", kills " +
               std::to_string(kills) + ", died at " + std::to_string(died_at));
  ASSERT_GT(misses, 5);
  ASSERT_GT(kills, 3);
  // Figures stand still once the run is over, whatever the frames after it do.
  runtime.frame(FrameInput(kDt));

  EXPECT_EQ(clock_at_five, "0:05");

  const std::string accuracy = std::to_string(static_cast<int>(std::lround(100.0 * hits / shots))) + "%";
  const std::string survived = Tally::clock_text(static_cast<float>(died_at));
  EXPECT_EQ(label(scene, "SummaryScore"), "Score " + std::to_string(controller.skor));
  EXPECT_EQ(label(scene, "SummaryTime"), "Time survived " + survived);
  EXPECT_EQ(label(scene, "SummaryShots"), "Shots " + std::to_string(shots) + "   Hits " + std::to_string(hits));
  EXPECT_EQ(label(scene, "SummaryAccuracy"), "Accuracy " + accuracy);
  // The first run of a level sets its records.
  EXPECT_EQ(label(scene, "SummaryBest"), "Best score " + std::to_string(controller.skor) + "   Best time " + survived);
  EXPECT_EQ(label(scene, "SummaryRecord"), "New record");
  EXPECT_EQ(label(scene, "KillsLabel"), "Kills " + std::to_string(kills));
  EXPECT_EQ(label(scene, "ClockLabel"), survived);

  // The dump says the same: the run's own figures and what their labels show.
  const auto dump = dump_state(runtime);
  const auto& fields = dumped(dump, "Controller")["behaviours"][1]["fields"];
  ASSERT_EQ(dumped(dump, "Controller")["behaviours"][1]["class"], "Tally");
  EXPECT_EQ(fields["over"], true);
  EXPECT_EQ(fields["shots"], shots);
  EXPECT_EQ(fields["hits"], hits);
  EXPECT_EQ(fields["kills"], kills);
  EXPECT_EQ(fields["score"], controller.skor);
  // The level started with the runtime's clock: the run lasted as long as the game clock says.
  EXPECT_NEAR(fields["survived"].get<double>(), died_at, 1e-3);
  EXPECT_EQ(dumped(dump, "SummaryAccuracy")["components"][0]["text"], "Accuracy " + accuracy);
}

}  // namespace
}  // namespace horde
