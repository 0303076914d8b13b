// The autopilot as a user starts it: `horde run --autopilot` on the shipped levels.

#include <gtest/gtest.h>

#include <string>

#include "support/Process.h"
#include "support/TempDir.h"

namespace horde::testing {
namespace {

// The counts it prints last.
nlohmann::json stats_of(const Outcome& out) {
  const auto end = out.output.find_last_not_of('\n');
  const auto start = out.output.rfind('\n', end);
  return nlohmann::json::parse(out.output.substr(start == std::string::npos ? 0 : start + 1, end + 1));
}

TEST(Autopilot, KillsReloadsAndPlaysTheSameGameTwiceAndFromItsRecording) {
  const TempDir dir;
  const auto first = dir.file("first.jsonl"), second = dir.file("second.jsonl"), replayed = dir.file("replayed.jsonl");
  const auto recording = dir.file("autopilot.replay");
  // A generous bound: on the first level a zombie comes every 5 s and the first falls well inside it.
  // Hard, so that the recording must carry the difficulty for its replay to match.
  const std::string run = "run --scene 1 --frames 5400 --autopilot --seed 3 --autopilot-seed 11 --difficulty hard";
  const Outcome a = run_horde_with(run + " --dump " + first.string() + " --record " + recording.string());
  ASSERT_EQ(a.status, 0) << a.output;
  const auto stats = stats_of(a);
  EXPECT_GT(stats["kills"], 0) << stats;
  EXPECT_GT(stats["reloads"], 0) << stats;
  EXPECT_GT(stats["hits"], 0) << stats;
  EXPECT_LE(stats["hits"], stats["shots"]) << stats;
  // What the score label says is what it counted.
  const auto dumps = read_json_lines(first);
  ASSERT_EQ(dumps.size(), 1u);
  const auto* score = dumped_object(dumps[0], "ScoreLabel");
  ASSERT_NE(score, nullptr);
  EXPECT_EQ(score->at("components")[0]["text"], std::to_string(stats["kills"].get<int>()));

  const Outcome b = run_horde_with(run + " --dump " + second.string());
  ASSERT_EQ(b.status, 0) << b.output;
  EXPECT_EQ(read_json_lines(second), dumps) << "the same seeds play the same game";
  EXPECT_EQ(stats_of(b), stats);

  // Its input alone, replayed with no autopilot, gives the same game: the shared generator saw
  // the same draws, and nothing but keys, look and clicks moved it.
  const Outcome c = run_horde_with("run --replay " + recording.string() + " --dump " + replayed.string());
  ASSERT_EQ(c.status, 0) << c.output;
  EXPECT_EQ(read_json_lines(replayed), dumps);

  // Another seed of its own makes other choices in the same world.
  const Outcome d = run_horde_with("run --scene 1 --frames 5400 --autopilot --seed 3 --autopilot-seed 12 --difficulty hard");
  ASSERT_EQ(d.status, 0) << d.output;
  EXPECT_NE(stats_of(d), stats);
}

TEST(Autopilot, StartsFromTheMenuAndRestartsOrStopsAtGameOver) {
  const TempDir dir;
  // The second level's zombies overrun it within minutes; 20 minutes of frames bound the wait.
  const auto stopped = dir.file("stopped.jsonl");
  const Outcome out = run_horde_with("run --scene 0 --frames 72000 --autopilot --game-over stop --dump " + stopped.string());
  ASSERT_EQ(out.status, 0) << out.output;
  const auto stats = stats_of(out);
  EXPECT_EQ(stats["gameOvers"], 1) << stats;
  const auto dumps = read_json_lines(stopped);
  ASSERT_EQ(dumps.size(), 1u);
  EXPECT_EQ(dumps[0]["scene"], 1) << "the menu's Start button took it into the first level";
  EXPECT_LT(dumps[0]["frame"], 72000) << "it stopped at game over";
  EXPECT_EQ(dumps[0]["timeScale"], 0.0);
  const auto* over = dumped_object(dumps[0], "GameOverCanvas");
  ASSERT_NE(over, nullptr);
  EXPECT_EQ(over->at("activeInScene"), true);

  const auto report = dir.file("report.jsonl");
  const Outcome again = run_horde_with("run --scene 2 --frames 72000 --autopilot --report " + report.string() +
                                       " --report-every 200");
  ASSERT_EQ(again.status, 0) << again.output;
  const auto restarted = stats_of(again);
  EXPECT_GE(restarted["gameOvers"], 1) << restarted;
  EXPECT_EQ(restarted["lives"].size(), restarted["gameOvers"]);
  const auto lines = read_json_lines(report);
  ASSERT_EQ(lines.size(), 6u) << "one line every 200 s of the 1200 s";
  EXPECT_EQ(lines.back()["frame"], 72000);
  EXPECT_EQ(lines.back()["scene"], 2) << "it played on after its game overs";
  EXPECT_GT(lines.back()["rssKib"], 0);
  EXPECT_EQ(lines.back()["autopilot"], restarted);
}

TEST(Autopilot, ClosesTheLevelsOtherScreensAndPlaysOn) {
  const TempDir dir;
  const auto dump = dir.file("screens.jsonl");
  // Someone opens the weapon menu, later the winner screen; each stops the clock until closed.
  const auto script = dir.write("screens.txt", "at 300 tap b\nat 301 dump\nat 900 tap 0\nat 901 dump\n");
  const Outcome out = run_horde_with("run --scene 1 --frames 2400 --autopilot --script " + script.string() +
                                     " --dump " + dump.string());
  ASSERT_EQ(out.status, 0) << out.output;
  const auto dumps = read_json_lines(dump);
  ASSERT_EQ(dumps.size(), 3u);
  EXPECT_EQ(dumps[0]["timeScale"], 0.0);
  EXPECT_EQ(dumped_object(dumps[0], "WeaponMenu")->at("activeInScene"), true);
  EXPECT_EQ(dumps[1]["timeScale"], 0.0);
  EXPECT_EQ(dumped_object(dumps[1], "WinnerCanvas")->at("activeInScene"), true);
  EXPECT_EQ(dumps[2]["timeScale"], 1.0);
  EXPECT_EQ(dumped_object(dumps[2], "WeaponMenu")->at("activeInScene"), false);
  EXPECT_EQ(dumped_object(dumps[2], "WinnerCanvas")->at("activeInScene"), false);
  EXPECT_GT(dumps[2]["time"].get<double>(), 30.0) << "the clock ran again after each screen";
}

TEST(Autopilot, RefusesBadOptions) {
  const TempDir dir;
  struct Case {
    std::string arguments;
    std::string message;
  };
  const Case cases[] = {
      {"run --scene 1 --frames 10 --autopilot --game-over maybe", "--game-over"},
      {"run --scene 1 --frames 10 --autopilot --autopilot-seed x", "--autopilot-seed"},
      {"run --scene 1 --frames 10 --autopilot --report-every 0", "--report-every"},
      {"run --scene 1 --frames 10 --record " + dir.file("r").string(), "go with --autopilot"},
      {"run --scene 1 --frames 10 --autopilot --record " + dir.path().string(), dir.path().string()},
      {"run --scene 1 --frames 10 --autopilot --record " + dir.file("r").string() + " --script " +
           dir.write("s.txt", "at 1 dump\n").string(),
       "--script"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const Outcome out = run_horde_with(c.arguments);
    EXPECT_EQ(out.status, 2) << out.output;
    EXPECT_NE(out.output.find(c.message), std::string::npos) << out.output;
  }
  EXPECT_FALSE(std::filesystem::exists(dir.file("r")));
}

}  // namespace
}  // namespace horde::testing
