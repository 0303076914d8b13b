// The windowed game as a person meets it: no display, and a real window under a virtual X
// display driven by real X input events (xdotool through XTest), its replay played back
// headless.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "support/CoreRuntime.h"
#include "support/Process.h"
#include "support/WindowScript.h"

namespace horde::testing {
namespace {

std::string without_display(const std::string& arguments) {
  return "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER XDG_CONFIG_HOME=" + scratch_dir().string() + " " +
         std::string(HORDE_EXE) + " " + arguments;
}

TEST(Window, WithNoDisplayPlayingSaysSoInOneLineAndNamesTheHeadlessRunner) {
  const Outcome out = run_command(without_display(""));
  EXPECT_NE(out.status, 0);
  EXPECT_NE(out.output.find("horde run --scene N --frames F"), std::string::npos) << out.output;
  // ALSA may talk first; our own message is one line.
  int ours = 0;
  for (std::size_t at = 0; (at = out.output.find("horde:", at)) != std::string::npos; ++at) ++ours;
  EXPECT_EQ(ours, 1) << out.output;
}

TEST(Window, CommandLineErrorsAreRefusedBeforeAWindowOpens) {
  for (const char* bad : {"--scene", "--scene x", "--size 10x10", "--bogus", "play"}) {
    const Outcome out = run_command(without_display(bad));
    EXPECT_EQ(out.status, 2) << bad << ": " << out.output;
    EXPECT_NE(out.output.find("usage: horde"), std::string::npos) << bad;
  }
  const Outcome help = run_horde_with("--help");
  EXPECT_EQ(help.status, 0);
  for (const char* option : {"--record", "--dump-on-exit", "--scene", "--seed", "--gles", "--size", "--fullscreen",
                             "--windowed", "--settings", "--replay", "--script", "--dump", "--frames", "--dt"}) {
    EXPECT_NE(help.output.find(option), std::string::npos) << option;
  }
}

// Seconds that W was held in the recorded frames at time scale 1: frames from the one whose
// edges put it down up to the one whose edges let it go.
double held_seconds(const std::vector<nlohmann::json>& replay, const std::string& key) {
  bool held = false;
  double seconds = 0.0;
  for (std::size_t i = 1; i < replay.size(); ++i) {
    if (replay[i].contains("keys")) {
      for (const auto& edge : replay[i]["keys"]) {
        if (edge[0] == key) held = edge[1].get<bool>();
      }
    }
    if (held) seconds += static_cast<float>(replay[i]["dt"].get<double>());
  }
  return seconds;
}

TEST(Window, APlayerStartsTheLevelWalksTurnsAndShootsInARealWindow) {
  const auto out = scratch_dir() / "window";
  const Outcome run = run_window_script("drive_window.sh", out);
  ASSERT_EQ(run.status, 0) << run.output;

  // The script's F9 dumps, then the one at exit.
  const auto dumps = read_json_lines(out / "dump.jsonl");
  ASSERT_GE(dumps.size(), 2u);
  const auto& end = dumps.back();
  EXPECT_EQ(end["scene"], 1) << "the Start button did not start the first level";
  EXPECT_EQ(end["pointerVisible"], false) << "the pointer is captured while playing";

  // Walked forward (+z from the start at z = -10) as far as W was held at walking speed.
  const auto replay = read_json_lines(out / "replay.jsonl");
  const double held = held_seconds(replay, "w");
  ASSERT_GT(held, 0.3) << "W never reached the game";
  const auto* player = dumped_object(end, "Player");
  ASSERT_NE(player, nullptr);
  const double walked = player->at("position")[2].get<double>() + 10.0;
  EXPECT_NEAR(walked, 5.0 * held, 0.05 * 5.0 * held) << "held W for " << held << " s";
  EXPECT_NEAR(player->at("position")[0].get<double>(), 0.0, 1e-3);

  // Turned right by the mouse (200 pixels at the default 0.12 degrees a pixel).
  const double yaw = std::atan2(player->at("forward")[0].get<double>(), player->at("forward")[2].get<double>());
  EXPECT_NEAR(yaw * 180.0 / M_PI, 24.0, 1.0);

  // Fired twice from a full magazine of 30.
  const auto* magazine = dumped_object(end, "KelesKalanMermi");  // the rifle's own magazine label
  ASSERT_NE(magazine, nullptr);
  EXPECT_EQ(magazine->at("components")[0]["text"], "28");

  // The recording, played back headless, comes to the same final state.
  expect_replay_repeats(out / "replay.jsonl", dumps);
}

}  // namespace
}  // namespace horde::testing
