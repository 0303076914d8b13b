// The second level as shipped, played headless: its waves wear a player who stands still down to
// game over through kontrol2, and a player who fires scores on kontrol2's label, each killing
// shot keeping its bullet visual and its fire interval.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "support/TempDir.h"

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
      std::string("\"") + HORDE_EXE + "\" run --scene 2 --frames 9000 --dump \"" + out.string() + "\"";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream in(out);
  std::string line;
  ASSERT_TRUE(std::getline(in, line));
  const auto dump = nlohmann::json::parse(line);

  EXPECT_EQ(dump["scene"], 2);
  EXPECT_EQ(dump["timeScale"], 0.0);
  EXPECT_LT(dump["time"].get<double>(), 9000.0 / 60.0 - 1.0) << "game time stood still at game over";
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

TEST(SecondLevelHeadless, ShotsInThePathOfAWaveScoreOnKontrol2WithBulletAndIntervalIntact) {
  // The player stands in line with the first spawn point, looking at it, and fires the rifle
  // every eight frames, with a dump after each shot.
  const testing::TempDir dir;
  const auto out = dir.file("second_level_fire.jsonl");
  const std::string script = std::string(HORDE_FIXTURES_DIR) + "/level/second_level_fire.txt";
  const std::string command = std::string("\"") + HORDE_EXE + "\" run --scene 2 --frames 1800 --script \"" + script +
                              "\" --dump \"" + out.string() + "\"";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;

  std::ifstream in(out);
  int score = 0;
  int killing_shots = 0;
  std::set<long long> bullets;  // ids of the bullet copies in the last dump
  nlohmann::json dump;
  for (std::string line; std::getline(in, line);) {
    dump = nlohmann::json::parse(line);
    const auto& fields = object_in(dump, "Controller")["behaviours"][0]["fields"];
    std::set<long long> now;
    for (const auto& o : dump["objects"]) {
      if (o["name"] == "Bullet" && o["parent"].is_null()) now.insert(o["id"].get<long long>());
    }
    if (fields["skor"].get<int>() > score && dump["frame"].get<long long>() < 1800) {
      SCOPED_TRACE("killing shot at frame " + dump["frame"].dump());
      ++killing_shots;
      EXPECT_EQ(fields["skor"].get<int>(), score + 1);
      EXPECT_EQ(object_in(dump, "ScoreLabel")["components"][0]["text"], fields["skor"].dump());
      // The shot that killed still spawned its bullet and set the next time it may fire.
      int fresh = 0;
      for (long long id : now) fresh += !bullets.count(id);
      EXPECT_EQ(fresh, 1);
      const float time = static_cast<float>(dump["time"].get<double>());
      EXPECT_FLOAT_EQ(object_in(dump, "Keles")["behaviours"][0]["fields"]["iceridenatesetmesikligi"].get<float>(),
                      time + 0.12f);
    }
    score = fields["skor"].get<int>();
    bullets = std::move(now);
  }
  EXPECT_GE(killing_shots, 5);
  EXPECT_EQ(dump["frame"], 1800);
  EXPECT_GT(score, killing_shots);  // the shots after the dumps scored on as well
  EXPECT_EQ(object_in(dump, "ScoreLabel")["components"][0]["text"], std::to_string(score));
}

}  // namespace
}  // namespace horde
