// The second level as shipped, played headless: its waves wear a player who stands still down to
// game over through kontrol2, and a player who fires scores on kontrol2's label, each killing
// shot keeping its bullet visual and its fire interval.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "app/InputScript.h"
#include "app/Runtime.h"
#include "level/kontrol2.h"
#include "scene/RunningScene.h"
#include "support/TempDir.h"
#include "weapons/keles.h"

namespace horde {
namespace {

const nlohmann::json& object_in(const nlohmann::json& dump, const std::string& name) {
  for (const auto& o : dump["objects"]) {
    if (o["name"] == name) return o;
  }
  throw std::runtime_error("dump has no object " + name);
}

TEST(SecondLevelHeadless, ZombiesThatReachAStandingPlayerEndTheLevelThroughKontrol2) {
  const testing::TempDir dir;
  const auto out = dir.file("second_level.jsonl");
  const std::string command =
      std::string("\"") + HORDE_EXE + "\" run --scene 2 --frames 6000 --dump \"" + out.string() + "\"";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream in(out);
  std::string line;
  ASSERT_TRUE(std::getline(in, line));
  const auto dump = nlohmann::json::parse(line);

  EXPECT_EQ(dump["scene"], 2);
  EXPECT_EQ(dump["timeScale"], 0.0);
  EXPECT_LT(dump["time"].get<double>(), 6000.0 / 60.0 - 1.0) << "game time stood still at game over";
  const auto& controller = object_in(dump, "Controller")["behaviours"][0];
  EXPECT_EQ(controller["class"], "kontrol2");
  EXPECT_EQ(controller["fields"]["saglik"], 0.0);
  EXPECT_EQ(object_in(dump, "HealthLabel")["components"][0]["text"], "0");
  EXPECT_TRUE(object_in(dump, "GameOverCanvas")["active"].get<bool>());
  EXPECT_EQ(object_in(dump, "Hasaral")["components"][0]["plays"], 5);
  EXPECT_FALSE(object_in(dump, "GameMusic")["components"][0]["playing"].get<bool>());
  // Its own level: five slots of which the rifle is shown, and a walker whose pacing plays.
  EXPECT_TRUE(object_in(dump, "Keles")["activeInScene"].get<bool>());
  EXPECT_EQ(object_in(dump, "Walker")["components"][0]["state"], "yuru");
}

ScriptCommand command(ScriptCommand::Kind kind, Vec3 v = Vec3(0.0f), Key key = Key::None) {
  ScriptCommand c{};
  c.kind = kind;
  c.vector = v;
  c.key = key;
  return c;
}

TEST(SecondLevelHeadless, ShotsInThePathOfAWaveScoreOnKontrol2WithBulletAndIntervalIntact) {
  Runtime runtime{RuntimeOptions{HORDE_CONTENT_DIR, 3, false}};
  runtime.open_scene(2);
  Scene& scene = *runtime.scene();
  keles& rifle = *scene.find_by_name("Keles")->find<keles>();
  const kontrol2& k = *scene.find_with_tag("Anakontrolcu")->find<kontrol2>();
  // In line with the first spawn point, looking at it: its zombies walk into the line of fire.
  const std::vector<ScriptCommand> stand = {command(ScriptCommand::Kind::Place, {18.0f, 1.0f, 10.0f}),
                                            command(ScriptCommand::Kind::Look, {1.0f, -0.08f, 0.0f})};
  std::string warning;
  runtime.frame(script_frame(stand, 1.0f / 60.0f, warning));

  int killing_shots = 0;
  for (int frame = 2; frame < 60 * 40 && killing_shots < 5; ++frame) {
    std::set<std::uint32_t> bullets;
    for (const auto& o : scene.objects()) {
      if (o->name() == "Bullet" && !o->parent()) bullets.insert(o->id());
    }
    const bool fire = frame % 8 == 0;
    const int score = k.skor;
    runtime.frame(script_frame({command(fire ? ScriptCommand::Kind::Down : ScriptCommand::Kind::Up, {}, Key::Mouse0)},
                               1.0f / 60.0f, warning));
    if (k.skor == score) continue;
    ++killing_shots;
    SCOPED_TRACE("killing shot at frame " + std::to_string(frame));
    EXPECT_EQ(k.skor, score + 1);
    EXPECT_EQ(scene.find_by_name("ScoreLabel")->find<HudLabel>()->text, std::to_string(k.skor));
    int fresh = 0;
    for (const auto& o : scene.objects()) fresh += o->name() == "Bullet" && !o->parent() && !bullets.count(o->id());
    EXPECT_EQ(fresh, 1);
    const FieldInfo* interval = ClassRegistry::instance().info_of(rifle).field("iceridenatesetmesikligi");
    EXPECT_FLOAT_EQ(*static_cast<float*>(interval->address(rifle)), static_cast<float>(runtime.clock().now()) + 0.12f);
  }
  EXPECT_EQ(killing_shots, 5);
  EXPECT_EQ(warning, "");
}

}  // namespace
}  // namespace horde
