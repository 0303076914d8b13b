// The touch layout switched on must leave keyboard and mouse as they were, and give way to the
// screens with buttons: a real window under a virtual X display, driven by real X input events
// (tests/e2e/touch_setting_window.sh), its recording played back headless.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "support/CoreRuntime.h"
#include "support/Process.h"
#include "support/WindowScript.h"

namespace horde::testing {
namespace {

const nlohmann::json& field(const nlohmann::json& dump, const char* object, const char* member) {
  const auto* o = dumped_object(dump, object);
  EXPECT_NE(o, nullptr) << object;
  static const nlohmann::json none;
  return o ? o->at(member) : none;
}

TEST(TouchSettingWindow, KeyboardAndMouseWorkBesideTheLayoutAndTheLayoutGivesWayToScreens) {
  const auto out = scratch_dir() / "touch_setting_window";
  const Outcome run = run_window_script("touch_setting_window.sh", out);
  ASSERT_EQ(run.status, 0) << run.output;

  // Escape paused: the 300 pixels the mouse moved before the second Escape turned nothing.
  const auto before = read_json_lines(out / "before-pause.json");
  const auto after = read_json_lines(out / "after-pause.json");
  ASSERT_EQ(before.size(), 1u);
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(field(after[0], "Player", "forward"), field(before[0], "Player", "forward"));

  const auto dumps = read_json_lines(out / "dump.jsonl");
  ASSERT_GE(dumps.size(), 2u);
  EXPECT_EQ(dumps.back()["scene"], 2) << "the click where AIM would sit went to Next level";

  // The recording, played back headless, writes the same dumps.
  expect_replay_repeats(out / "replay.jsonl", dumps);
}

// The shipped content with the first level cut short: the player stands by a spawn point with
// one hit of health, and zombies come every second.
std::filesystem::path quick_game_over_content(const std::filesystem::path& dir) {
  std::filesystem::remove_all(dir);
  std::filesystem::copy(HORDE_CONTENT_DIR, dir, std::filesystem::copy_options::recursive);
  const auto level = dir / "scenes" / "level1.json";
  auto j = nlohmann::json::parse(std::ifstream(level));
  // The level's pace is this test's own: no director.
  auto& objects = j["objects"];
  objects.erase(std::remove_if(objects.begin(), objects.end(),
                               [](const nlohmann::json& o) { return o.value("name", "") == "Director"; }),
                objects.end());
  for (auto& o : j["objects"]) {
    if (o.value("name", "") == "Player") o["position"] = {13, 1, 12};
    if (o.value("name", "") != "Controller") continue;
    o["behaviours"][0]["fields"]["saglik"] = 20;
    o["behaviours"][0]["fields"]["Dusmancikmasuresi"] = 1;
  }
  std::ofstream(level) << j.dump(1);
  return dir;
}

TEST(TouchSettingWindow, TheLayoutHidesUnderTheGameOverScreenWhoseRestartTakesTheClick) {
  const auto out = scratch_dir() / "touch_game_over_window";
  const auto content = quick_game_over_content(scratch_dir() / "touch_game_over_content");
  const Outcome run = run_window_script("touch_game_over_window.sh", out, "HORDE_CONTENT=" + content.string());
  ASSERT_EQ(run.status, 0) << run.output;

  const auto over = read_json_lines(out / "game-over.json");
  ASSERT_EQ(over.size(), 1u);
  EXPECT_EQ(over[0]["timeScale"], 0);
  const auto dumps = read_json_lines(out / "dump.jsonl");
  ASSERT_GE(dumps.size(), 2u);
  EXPECT_NE(field(dumps.back(), "Player", "id"), field(over[0], "Player", "id")) << "a fresh copy of the level";
}

}  // namespace
}  // namespace horde::testing
