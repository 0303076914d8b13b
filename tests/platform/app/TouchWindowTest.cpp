// Fingers on the real window: SDL finger events, as a phone's screen sends them, reach the
// touch layout's buttons through the window's own event loop (in this process, on SDL's
// offscreen driver), and the recording plays back headless to the same state. Each step waits
// on the game's own dumps (F9) for its effect before the next.

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "app/Window.h"
#include "support/CoreRuntime.h"
#include "support/Process.h"
#include "support/WindowScript.h"
#include "support/WaitFor.h"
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

// Game time from which the rifle fires again: a press before it is not a shot.
double rifle_ready_at(const nlohmann::json& dump) {
  for (const auto& o : dump["objects"]) {
    for (const auto& b : o.value("behaviours", nlohmann::json::array())) {
      if (b["class"] == "keles") return b["fields"]["iceridenatesetmesikligi"].get<double>();
    }
  }
  return 0.0;
}

double z_of(const nlohmann::json& dump) {
  const auto* player = dumped_object(dump, "Player");
  return player ? player->at("position")[2].get<double>() : 0.0;
}

// The player's side: fingers and keys pushed into the window's event queue, each step awaited
// in the game's dumps. `failure` says which wait ran out (the game is then told to quit).
struct Player {
  std::filesystem::path dump_file;
  std::string failure;

  // F9, then the dump it wrote.
  std::optional<nlohmann::json> dump() {
    const std::size_t before = complete_lines(dump_file);
    key(SDLK_F9);
    if (!wait_until([&] { return complete_lines(dump_file) > before; })) return std::nullopt;
    return nlohmann::json::parse(line_of(dump_file, before));
  }
  // Dumps until one shows `ready`; that one, or nothing (and `failure` set) when the bound ran out.
  std::optional<nlohmann::json> await(const std::function<bool(const nlohmann::json&)>& ready, const char* what) {
    const auto deadline = std::chrono::steady_clock::now() + state_wait_bound();
    while (std::chrono::steady_clock::now() < deadline) {
      auto d = dump();
      if (!d) break;
      if (ready(*d)) return d;
    }
    failure = std::string("not seen in the dumps: ") + what;
    return std::nullopt;
  }
};

TEST(TouchWindow, FingersOnTheLayoutFireAndWalkAtOnce) {
  const auto dir = scratch_dir() / "touch_window";
  std::filesystem::create_directories(dir);
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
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
  Player me{options.dump, {}};
  nlohmann::json tapped;  // the dump after one finger tapped Fire
  std::thread player([&] {
    // Until the game's window is open (video is also opened briefly before, to probe the driver).
    auto window_open = [] {
      if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
      for (Uint32 id = 1; id < 64; ++id) {
        if (SDL_GetWindowFromID(id)) return true;
      }
      return false;
    };
    auto run = [&] {
      if (!wait_until(window_open)) {
        me.failure = "the window never opened";
        return;
      }
      if (!me.await([](const auto& d) { return d["scene"] == 1; }, "the first level running")) return;
      // One finger on Fire, held until the rifle has fired, lifted.
      finger(1, true, fire);
      if (!me.await([](const auto& d) { return magazine(d) >= 0 && magazine(d) < 30; }, "a shot from Fire")) return;
      finger(1, false, fire);
      auto after = me.dump();
      if (!after) return void(me.failure = "no dump after lifting the finger");
      tapped = *after;
      const double ready = rifle_ready_at(tapped);
      if (!me.await([&](const auto& d) { return d["time"].template get<double>() > ready; }, "the rifle ready again"))
        return;
      // Two fingers: walk forward and fire together, until both show.
      finger(2, true, forward);
      finger(3, true, fire);
      const double shots_before = magazine(tapped);
      if (!me.await([&](const auto& d) { return z_of(d) > -9.0 && magazine(d) < shots_before; },
                    "a walk on Forward and a shot on Fire together"))
        return;
      finger(3, false, fire);
      finger(2, false, forward);
      if (!me.dump()) me.failure = "no dump after lifting both fingers";
    };
    run();
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
  });
  const int status = run_windowed(options);
  player.join();
  ASSERT_EQ(me.failure, "");
  ASSERT_EQ(status, 0);

  const auto dumps = read_json_lines(options.dump);
  ASSERT_GE(dumps.size(), 4u) << "the steps' dumps on F9, one on exit";
  const auto* start = dumped_object(tapped, "Player");
  ASSERT_NE(start, nullptr);
  EXPECT_LT(magazine(tapped), 30) << "the finger on Fire fired the rifle";
  EXPECT_GE(magazine(tapped), 0);
  EXPECT_NEAR(start->at("position")[2].get<double>(), -10.0, 1e-3) << "one finger on Fire does not walk";

  const auto& last = dumps.back();
  const auto* end = dumped_object(last, "Player");
  ASSERT_NE(end, nullptr);
  EXPECT_GT(end->at("position")[2].get<double>(), -10.0 + 1.0) << "the finger on Forward walked";
  EXPECT_LT(magazine(last), magazine(tapped)) << "while the other fired";
  EXPECT_EQ(last["pointerVisible"], false) << "the layout is play, not a screen";
  const auto* camera = dumped_object(last, "PlayerCamera");
  EXPECT_EQ(camera->at("behaviours")[0]["fields"]["brightness"], 1.5) << "the saved setting drives the effect";

  // The recording, played back headless, comes to the same state.
  expect_replay_repeats(options.record, dumps);
}

}  // namespace
}  // namespace horde::testing
