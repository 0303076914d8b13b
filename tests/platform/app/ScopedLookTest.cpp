// The mouse through a zoomed view, in the real window (SDL's offscreen driver, in this process):
// with "Scoped sensitivity" a pixel turns the view by the zoom's share of its normal turn, and
// the recording plays back headless to the same heading.

#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <fstream>
#include <cmath>
#include <thread>

#include "app/Settings.h"
#include "app/Window.h"
#include "support/Process.h"
#include "support/TempDir.h"

namespace horde::testing {
namespace {

// A player whose camera the scene zooms to 10 degrees, as a scope does.
constexpr const char* kScopedScene = R"({"name": "Scoped", "objects": [
  {"name": "Floor", "position": [0, -0.5, 0], "components": [{"type": "Collider", "size": [40, 1, 40]}]},
  {"name": "Player", "tag": "Player", "position": [0, 1, 0],
   "components": [{"type": "RigidBody", "kinematic": true},
                  {"type": "Collider", "shape": "capsule", "radius": 0.4, "height": 1.8, "layer": 2}],
   "children": [{"name": "PlayerCamera", "position": [0, 0.6, 0],
                 "components": [{"type": "Camera", "fieldOfView": 10}]}]}]})";

void push(const SDL_Event& e) {
  SDL_Event copy = e;
  SDL_PushEvent(&copy);
}

void f9() {
  for (const Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = SDLK_F9;
    push(e);
  }
}

double yaw_degrees(const nlohmann::json& dump) {
  const auto* player = dumped_object(dump, "Player");
  if (!player) return NAN;
  const auto& f = player->at("forward");
  return std::atan2(f[0].get<double>(), f[2].get<double>()) * 180.0 / M_PI;
}

// 100 pixels to the right, in a window over `settings`: the turn the game saw, in degrees.
double turn_of_100_pixels(const TempDir& dir, const std::string& settings) {
  const auto dump = dir.file("dump.jsonl"), replay = dir.file("replay.jsonl");
  std::filesystem::remove(dump);
  WindowOptions options;
  options.content_dir = dir.path();
  options.dump = dump.string();
  options.record = replay.string();
  options.settings = dir.write("settings.json", settings);
  options.width = 640;
  options.height = 360;
  options.fullscreen = 0;

  // Waits on the game's own output: the dump file growing to `lines`.
  auto wait_for_dumps = [&](std::size_t lines) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (read_json_lines(dump).size() < lines && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return read_json_lines(dump).size() >= lines;
  };
  std::thread player([&] {
    // Until the game's window is open (video is also opened briefly before, to probe the driver).
    auto window_open = [] {
      if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
      for (Uint32 id = 1; id < 256; ++id) {
        if (SDL_GetWindowFromID(id)) return true;
      }
      return false;
    };
    while (!window_open()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    f9();  // a dump from a frame that ran captured: the look before the motion
    if (wait_for_dumps(1)) {
      SDL_Event motion{};
      motion.type = SDL_MOUSEMOTION;
      motion.motion.xrel = 100;
      push(motion);
      f9();
      wait_for_dumps(2);
    }
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    push(quit);
  });
  const int status = run_windowed(options);
  player.join();
  EXPECT_EQ(status, 0);
  const auto dumps = read_json_lines(dump);
  if (dumps.size() < 3) {
    ADD_FAILURE() << "dumps: " << dumps.size();
    return NAN;
  }
  // Played back headless, the recording turns the same.
  const auto again = dir.file("replayed.jsonl");
  std::filesystem::remove(again);
  const Outcome replayed = run_command("HORDE_CONTENT=" + dir.path().string() + " " + HORDE_EXE + " run --replay " +
                                       replay.string() + " --dump " + again.string());
  EXPECT_EQ(replayed.status, 0) << replayed.output;
  const auto replayed_dumps = read_json_lines(again);
  EXPECT_EQ(replayed_dumps.size(), dumps.size());
  if (replayed_dumps.size() >= 2) {
    EXPECT_EQ(replayed_dumps[1], dumps[1]);
  }
  return yaw_degrees(dumps[1]) - yaw_degrees(dumps[0]);
}

TEST(ScopedLook, AZoomedViewTurnsByItsZoomAndTheRecordingReplaysIt) {
  TempDir dir("horde-scoped");
  dir.write("build.json", R"({"scenes": ["scoped.json"]})");
  dir.write("scoped.json", kScopedScene);
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);

  // 100 pixels at 0.12 degrees a pixel turn 12 degrees at the normal 60; through 10 degrees,
  // tan(5) / tan(30) of that.
  const double scoped = 12.0 * std::tan(5.0 * M_PI / 180.0) / std::tan(30.0 * M_PI / 180.0);
  EXPECT_NEAR(turn_of_100_pixels(dir, "{}"), scoped, 0.02) << "on by default";
  EXPECT_NEAR(turn_of_100_pixels(dir, R"({"scopedSensitivity": false})"), 12.0, 0.02);
  // The player's wider field of view zooms the same scope less, and so slows it less.
  const double wide = 12.0 * std::tan(7.5 * M_PI / 180.0) / std::tan(45.0 * M_PI / 180.0);
  EXPECT_NEAR(turn_of_100_pixels(dir, R"({"fieldOfView": 90})"), wide, 0.02);

  Settings off;
  off.scoped_sensitivity = false;
  std::string error, report;
  ASSERT_TRUE(save_settings(dir.file("saved.json"), off, error)) << error;
  EXPECT_EQ(load_settings(dir.file("saved.json"), report), off) << "saved with the settings";
}

}  // namespace
}  // namespace horde::testing
