// Fingers on the real window: SDL finger events, as a phone's screen sends them, reach the
// touch layout's buttons through the window's own event loop (in this process, on SDL's
// offscreen driver), and the recording plays back headless to the same state.

#include <gtest/gtest.h>

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "app/Window.h"
#include "support/CoreRuntime.h"
#include "support/Process.h"
#include "ui/UiDrawer.h"

namespace horde::testing {
namespace {

constexpr glm::ivec2 kWindow{1280, 720};

// The centre of a touch-layout button, in SDL's normalised touch coordinates.
glm::vec2 button_centre(const std::string& name) {
  std::ifstream in(std::string(HORDE_CONTENT_DIR) + "/scenes/touch_controls.json");
  const auto layout = nlohmann::json::parse(in);
  for (const auto& child : layout["object"]["children"]) {
    if (child["name"] != name) continue;
    const auto& r = child["components"][0]["rect"];
    const auto p = ui::UiDrawer::place(r["x"], r["y"], r["width"], r["height"], r["anchorX"], r["anchorY"], kWindow);
    return (p.position + 0.5f * p.size) / glm::vec2(kWindow);
  }
  ADD_FAILURE() << "no button " << name;
  return {};
}

void pause(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

void finger(SDL_FingerID id, bool down, glm::vec2 at) {
  SDL_Event e{};
  e.type = down ? SDL_FINGERDOWN : SDL_FINGERUP;
  e.tfinger.touchId = 1;
  e.tfinger.fingerId = id;
  e.tfinger.x = at.x;
  e.tfinger.y = at.y;
  e.tfinger.pressure = down ? 1.0f : 0.0f;
  SDL_PushEvent(&e);
}

void key(SDL_Keycode code) {
  for (const bool down : {true, false}) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = code;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    SDL_PushEvent(&e);
  }
}

double magazine(const nlohmann::json& dump) {
  const auto* label = dumped_object(dump, "KelesKalanMermi");
  return label ? std::stod(label->at("components")[0]["text"].get<std::string>()) : -1.0;
}

TEST(TouchWindow, FingersOnTheLayoutFireAndWalkAtOnce) {
  const auto dir = scratch_dir() / "touch_window";
  std::filesystem::create_directories(dir);
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
#if defined(__SANITIZE_ADDRESS__)
  const double pace = 3.0;  // the sanitised game loads and draws more slowly
#else
  const double pace = 1.0;
#endif
  WindowOptions options;
  options.content_dir = HORDE_CONTENT_DIR;
  options.scene = 1;
  options.dump = (dir / "dump.jsonl").string();
  options.record = (dir / "replay.jsonl").string();
  options.settings = dir / "settings.json";
  options.width = kWindow.x;
  options.height = kWindow.y;
  options.fullscreen = 0;
  std::filesystem::remove(options.dump);
  std::ofstream(options.settings) << R"({"brightness": 1.5})";  // a player's saved brightness

  const glm::vec2 fire = button_centre("TouchFire"), forward = button_centre("TouchForward");
  std::atomic<bool> done{false};
  std::thread player([&] {
    // Until the game's window is open (video is also opened briefly before, to probe the driver).
    auto window_open = [] {
      if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
      for (Uint32 id = 1; id < 64; ++id) {
        if (SDL_GetWindowFromID(id)) return true;
      }
      return false;
    };
    while (!window_open()) pause(0.05);
    pause(1.5 * pace);
    // One finger on Fire, lifted; a dump.
    finger(1, true, fire);
    pause(0.3 * pace);
    finger(1, false, fire);
    pause(0.3 * pace);
    key(SDLK_F9);
    pause(0.3 * pace);
    // Two fingers: walk forward and fire together.
    finger(2, true, forward);
    finger(3, true, fire);
    pause(0.6 * pace);
    finger(3, false, fire);
    finger(2, false, forward);
    pause(0.3 * pace);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    done = true;
  });
  const int status = run_windowed(options);
  player.join();
  ASSERT_EQ(status, 0);
  ASSERT_TRUE(done);

  const auto dumps = read_json_lines(options.dump);
  ASSERT_EQ(dumps.size(), 2u) << "one on F9, one on exit";
  const auto* start = dumped_object(dumps[0], "Player");
  ASSERT_NE(start, nullptr);
  EXPECT_LT(magazine(dumps[0]), 30) << "the finger on Fire fired the rifle";
  EXPECT_GE(magazine(dumps[0]), 0);
  EXPECT_NEAR(start->at("position")[2].get<double>(), -10.0, 1e-3) << "one finger on Fire does not walk";

  const auto* end = dumped_object(dumps[1], "Player");
  EXPECT_GT(end->at("position")[2].get<double>(), -10.0 + 1.0) << "the finger on Forward walked";
  EXPECT_LT(magazine(dumps[1]), magazine(dumps[0])) << "while the other fired";
  EXPECT_EQ(dumps[1]["pointerVisible"], false) << "the layout is play, not a screen";
  const auto* camera = dumped_object(dumps[1], "PlayerCamera");
  EXPECT_EQ(camera->at("behaviours")[0]["fields"]["brightness"], 1.5) << "the saved setting drives the effect";

  // The recording, played back headless, comes to the same state.
  const auto again = dir / "replayed.jsonl";
  std::filesystem::remove(again);
  const Outcome replayed = run_horde_with("run --replay " + options.record + " --dump " + again.string());
  ASSERT_EQ(replayed.status, 0) << replayed.output;
  const auto replayed_dumps = read_json_lines(again);
  ASSERT_EQ(replayed_dumps.size(), 2u);
  EXPECT_EQ(replayed_dumps.back(), dumps.back());
}

}  // namespace
}  // namespace horde::testing
