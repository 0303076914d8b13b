// A gamepad as a player meets it: SDL's virtual joystick plugged into a real window under a
// virtual X display (tests/e2e/gamepad_window.sh), met through the game controller API, its
// recording played back headless.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <set>

#include "support/CoreRuntime.h"
#include "support/Process.h"
#include "support/WindowScript.h"

namespace horde::testing {
namespace {

nlohmann::json only(const std::filesystem::path& file) {
  const auto lines = read_json_lines(file);
  EXPECT_EQ(lines.size(), 1u) << file;
  return lines.empty() ? nlohmann::json() : lines[0];
}

const nlohmann::json& player(const nlohmann::json& dump) {
  static const nlohmann::json none = nlohmann::json::object({{"position", {0, 0, 0}}, {"forward", {0, 0, 0}}});
  const auto* p = dumped_object(dump, "Player");
  EXPECT_NE(p, nullptr);
  return p ? *p : none;
}

double ground_distance(const nlohmann::json& a, const nlohmann::json& b) {
  const auto& p = player(a)["position"];
  const auto& q = player(b)["position"];
  return std::hypot(p[0].get<double>() - q[0].get<double>(), p[2].get<double>() - q[2].get<double>());
}

TEST(GamepadWindow, AVirtualPadPluggedInWalksLooksFiresAndLeavesNothingHeldWhenPulledOut) {
  const auto out = scratch_dir() / "gamepad_window";
  const Outcome run = run_window_script("gamepad_window.sh", out);
  ASSERT_EQ(run.status, 0) << run.output;

  // Inside the dead zone nothing turned or walked in 30 frames.
  const auto still = only(out / "dead-zone-start.json"), still_end = only(out / "dead-zone-end.json");
  EXPECT_GE(still_end["frame"].get<int>() - still["frame"].get<int>(), 30);
  EXPECT_EQ(player(still_end)["position"], player(still)["position"]);
  EXPECT_EQ(player(still_end)["forward"], player(still)["forward"]);

  // Pulled out while pushed ahead: the player stood still from then on.
  const auto gone = only(out / "detached-start.json"), gone_end = only(out / "detached-end.json");
  EXPECT_LT(ground_distance(gone, gone_end), 1e-3);

  // The recording holds what the pad did as keys, walks and looks, and after the pad went
  // no key it held was left down: the trigger's fire, B's pick up.
  const auto replay = read_json_lines(out / "replay.jsonl");
  std::set<std::string> held;
  bool walked = false, looked = false;
  for (std::size_t i = 1; i < replay.size(); ++i) {
    if (replay[i].contains("walk")) walked = true;
    if (replay[i].contains("look")) looked = true;
    if (!replay[i].contains("keys")) continue;
    for (const auto& edge : replay[i]["keys"]) {
      if (edge[1].get<bool>())
        held.insert(edge[0].get<std::string>());
      else
        held.erase(edge[0].get<std::string>());
    }
  }
  EXPECT_TRUE(walked) << "the left stick's walk is not in the recording";
  EXPECT_TRUE(looked) << "the right stick's look is not in the recording";
  EXPECT_TRUE(held.empty()) << "still held at the end: " << *held.begin();

  // The final state (the walk and the turn were each waited for by the script): fired twice.
  const auto dumps = read_json_lines(out / "dump.jsonl");
  ASSERT_GE(dumps.size(), 2u);
  const auto& end = dumps.back();
  EXPECT_EQ(end["scene"], 1);
  const auto* magazine = dumped_object(end, "KelesKalanMermi");
  ASSERT_NE(magazine, nullptr);
  EXPECT_EQ(magazine->at("components")[0]["text"], "28");
  EXPECT_EQ(only(out / "paused.json")["pointerVisible"], true) << "Start opened the pause screen";
  // The pad moved the settings screen's first slider two steps, and B saved it as it closed.
  const auto saved = nlohmann::json::parse(std::ifstream(out / "settings.json"));
  EXPECT_NEAR(saved["mouseSensitivity"].get<double>(), 0.14, 1e-4) << saved.dump();

  // The recording, played back headless, writes the same dumps.
  expect_replay_repeats(out / "replay.jsonl", dumps);
}

}  // namespace
}  // namespace horde::testing
