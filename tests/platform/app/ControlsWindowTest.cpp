// Rebinding and the wheel as a player meets them: a real window under a virtual X display,
// driven by real X input events (tests/e2e/controls_window.sh), across a restart of the game.

#include <gtest/gtest.h>

#include <fstream>

#include "app/SettingsScreen.h"
#include "support/CoreRuntime.h"
#include "support/Picture.h"
#include "support/Process.h"
#include "support/WindowScript.h"
#include "ui/UiDrawer.h"

namespace horde::testing {
namespace {

constexpr glm::ivec2 kWindow{1280, 720};

// A screenshot the script saved as PNG, read through ImageMagick's convert.
Picture read_picture(const std::filesystem::path& png) {
  const auto ppm = png.string() + ".ppm";
  if (run_command("convert " + png.string() + " -depth 8 " + ppm).status != 0) return {};
  return read_ppm(ppm);
}

std::string at(const ui::UiDrawer::PixelRect& r) {
  const glm::ivec2 c(r.position + r.size * 0.5f);
  return std::to_string(c.x) + " " + std::to_string(c.y);
}

// The hint's orange border, unlike anything the first level shows where it sits.
bool hint_border(Rgb c) { return c.r > 200 && c.g > 90 && c.g < 150 && c.b < 100; }
bool refusal_red(Rgb c) { return c.r > 200 && c.g < 140 && c.b < 130; }

TEST(ControlsWindow, AReboundKeyMovesItsActionSurvivesARestartAndTheWheelStepsTheSlots) {
  const auto out = scratch_dir() / "controls_window";
  const ui::UiDrawer::PixelRect start = ui::UiDrawer::place(0.0f, 0.0f, 320.0f, 72.0f, 0.5f, 0.5f, kWindow);
  const std::string places = "SETTINGS_AT='" + at(SettingsScreen::menu_button_place(kWindow)) + "' CONTROLS_AT='" +
                             at(SettingsScreen::controls_button_place(kWindow)) + "' SCOREBOARD_AT='" +
                             at(SettingsScreen::binding_place(Action::Scoreboard, kWindow)) + "' START_AT='" +
                             at(start) + "'";
  const Outcome run = run_window_script("controls_window.sh", out, places);
  ASSERT_EQ(run.status, 0) << run.output;

  // Saved as the player left it: only the one key moved, and the hint marked as shown.
  const auto settings = nlohmann::json::parse(std::ifstream(out / "settings.json"));
  EXPECT_EQ(settings["keys"], nlohmann::json::parse(R"({"scoreboard": "t"})"));
  EXPECT_EQ(settings["hintShown"], true);

  // Tab held no longer shows the scoreboard (T does: the script waited on it).
  const auto tab = read_json_lines(out / "tab-held.json");
  ASSERT_EQ(tab.size(), 1u);
  EXPECT_EQ((*dumped_object(tab[0], "Scoreboard"))["active"], false);

  // The refusal in red under the controls page's title, the hint on the first start only.
  const auto message = ui::UiDrawer::place(0.0f, -390.0f, 1700.0f, 50.0f, 0.5f, 0.5f, kWindow);
  auto hint = ui::UiDrawer::place(0.0f, 300.0f, 1500.0f, 64.0f, 0.5f, 0.5f, kWindow);
  // Only the stretch between the barrel on the left and the middle: the rifle held in the lower
  // right is orange-brown too, and it shows there once the level is drawn.
  hint.position.x += hint.size.x * 0.15f;
  hint.size.x *= 0.35f;
  const Picture refused = read_picture(out / "controls-refused.png");
  const Picture shown = read_picture(out / "hint.png");
  const Picture none = read_picture(out / "no-hint.png");
  // Kept beside the other pictures of the build for a person to look at.
  std::filesystem::create_directories("screenshots");
  for (const char* name : {"controls-refused", "controls-rebound", "hint", "no-hint"}) {
    std::error_code ec;
    std::filesystem::copy_file(out / (std::string(name) + ".png"),
                               std::filesystem::path("screenshots") / ("window-" + std::string(name) + ".png"),
                               std::filesystem::copy_options::overwrite_existing, ec);
  }
  ASSERT_EQ(refused.size, kWindow);
  ASSERT_EQ(shown.size, kWindow);
  ASSERT_EQ(none.size, kWindow);
  EXPECT_GT(refused.count(message, refusal_red), 50);
  EXPECT_GT(shown.count(hint, hint_border), 300) << "the first-start hint";
  EXPECT_LT(none.count(hint, hint_border), 30) << "the hint on a second start";
}

}  // namespace
}  // namespace horde::testing
