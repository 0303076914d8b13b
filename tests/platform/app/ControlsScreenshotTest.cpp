// The help page and the controls page as a player sees them, drawn by the real renderer, UI
// and screens over the first level at 16:9 (1280 x 720) and at a phone's 19.5:9 (1560 x 720),
// with no display attached (SDL's offscreen driver). Pictures land in screenshots/.

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>

#include "app/SettingsScreen.h"
#include "render/GraphicsContext.h"
#include "render/Renderer.h"
#include "support/GlSurface.h"
#include "support/Picture.h"
#include "support/Play.h"
#include "ui/UiDrawer.h"

namespace horde {
namespace {

using render::GraphicsContext;
using ui::UiDrawer;

using testing::Picture;
using testing::Rgb;

bool text_white(Rgb c) { return c.r > 200 && c.g > 200 && c.b > 200; }
bool refusal_red(Rgb c) { return c.r > 200 && c.g < 140 && c.b < 130; }

class ControlsScreenshot : public testing::GlSurfaceTest<glm::ivec2> {
 protected:
  void SetUp() override {
    std::string error;
    if (!open_surface("Horde controls screenshot", GetParam(), render::GlApi::desktop_core, error))
      GTEST_SKIP() << "no GL context can be made here: " << error;
    screens_ = std::make_unique<SettingsScreen>(*context_);
    session_ = std::make_unique<testing::PlaySession>(HORDE_CONTENT_DIR);
    renderer_->set_quality(&session_->runtime.quality());
    session_->runtime.open_scene(1);
    session_->frame();
  }

  // The level, its HUD and the open page over them, as the window draws a frozen frame.
  Picture picture(Settings& settings, const std::string& name, SettingsScreen::Outcome* outcome = nullptr) {
    const glm::ivec2 size = GetParam();
    SettingsScreen::Outcome out;
    // ImGui settles its table widths over the first frames.
    for (int i = 0; i < 3; ++i) {
      renderer_->draw(*session_->runtime.scene(), size);
      ui_->draw(*session_->runtime.scene(), size, 1.0f / 60.0f);
      out = screens_->draw(settings, size, glm::vec2(-1.0f), false, 1.0f / 60.0f, false);
    }
    Picture p{render::read_pixels(size), size};
    EXPECT_EQ(render::gl_errors(), "");
    testing::save_screenshot(p.rgba, size, name + "_" + std::to_string(size.x) + "x" + std::to_string(size.y));
    if (outcome) *outcome = out;
    return p;
  }

  std::unique_ptr<SettingsScreen> screens_;
  std::unique_ptr<testing::PlaySession> session_;
};

TEST_P(ControlsScreenshot, TheHelpPageShowsItsWholeTableAboveItsBackButton) {
  const glm::ivec2 size = GetParam();
  Settings settings;
  screens_->show(SettingsScreen::Page::Pause);
  screens_->show(SettingsScreen::Page::Help);
  SettingsScreen::Outcome out;
  const Picture p = picture(settings, "help", &out);
  const auto back = SettingsScreen::help_back_place(size);
  EXPECT_GT(out.content_bottom, size.y * 0.5f) << "the table is drawn";
  EXPECT_LT(out.content_bottom, back.position.y) << "the last rows run under the Back button";
  // Text in each fifth of the table's width: every column has its words.
  const auto panel = UiDrawer::place(0.0f, 0.0f, 1840.0f, 1040.0f, 0.5f, 0.5f, size);
  for (int column = 0; column < 5; ++column) {
    const UiDrawer::PixelRect band{{panel.position.x + panel.size.x * column / 5.0f, panel.position.y + panel.size.y * 0.1f},
                                   {panel.size.x / 5.0f, out.content_bottom - panel.position.y - panel.size.y * 0.1f}};
    EXPECT_GT(p.count(band, text_white), 100) << "column band " << column;
  }
  EXPECT_GT(p.count(back, text_white), 20) << "the Back button's label";
  // Back goes back to the pause screen it came from.
  screens_->back();
  EXPECT_EQ(screens_->page(), SettingsScreen::Page::Pause);
}

TEST_P(ControlsScreenshot, TheControlsPageShowsARefusedKeyInRedAndEveryKeyButton) {
  const glm::ivec2 size = GetParam();
  Settings settings;
  screens_->show(SettingsScreen::Page::Settings);
  SettingsScreen::Outcome out;
  const Picture settings_page = picture(settings, "settings", &out);
  EXPECT_GT(settings_page.count(SettingsScreen::controls_button_place(size), text_white), 20)
      << "the settings page's Controls button";
  EXPECT_GT(out.content_bottom, size.y * 0.5f);
  EXPECT_LT(out.content_bottom, SettingsScreen::controls_button_place(size).position.y)
      << "the settings run under the Controls button";
  screens_->show(SettingsScreen::Page::Controls);
  const Picture before = picture(settings, "controls");
  // Every rebindable action's key button lies on the screen, its key's name on it.
  for (const ActionInfo& a : action_table()) {
    if (!a.rebindable) continue;
    const auto r = SettingsScreen::binding_place(a.action, size);
    EXPECT_GE(r.position.x, 0.0f) << a.id;
    EXPECT_LE(r.position.x + r.size.x, static_cast<float>(size.x)) << a.id;
    EXPECT_LE(r.position.y + r.size.y, static_cast<float>(size.y)) << a.id;
    if (a.default_key != Key::None) EXPECT_GT(before.count(r, text_white), 5) << a.id;
  }
  EXPECT_EQ(before.count(UiDrawer::place(0.0f, -390.0f, 1700.0f, 50.0f, 0.5f, 0.5f, size), refusal_red), 0);

  // Reload's button clicked (as the window's capture begins), then G: refused in red.
  screens_->capture(settings.keys, Key::Escape);
  ASSERT_FALSE(screens_->capturing());
  // The page starts a capture from a click; here it is started as the click would.
  const auto reload = SettingsScreen::binding_place(Action::Reload, size);
  const glm::vec2 centre = reload.position + reload.size * 0.5f;
  for (bool down : {true, false}) {
    renderer_->draw(*session_->runtime.scene(), size);
    screens_->draw(settings, size, centre, down, 1.0f / 60.0f, false);
  }
  ASSERT_TRUE(screens_->capturing()) << "a click on Reload's key waits for a key";
  EXPECT_FALSE(screens_->capture(settings.keys, Key::G));
  EXPECT_EQ(settings.keys.key(Action::Reload), Key::R);
  EXPECT_NE(screens_->message().find("G is the key of Grenade"), std::string::npos) << screens_->message();
  const Picture refused = picture(settings, "controls_refused");
  EXPECT_GT(refused.count(UiDrawer::place(0.0f, -390.0f, 1700.0f, 50.0f, 0.5f, 0.5f, size), refusal_red), 50)
      << "the refusal, in red under the title";
}

// A pad stepping down the pause screen, and down the main menu's own buttons, is a hover on each
// button it reaches, so the interface sounds hear it as they hear the pointer.
TEST_P(ControlsScreenshot, APadSteppingThroughButtonsHoversEachItReaches) {
  const glm::ivec2 size = GetParam();
  Settings settings;
  const auto steps = [&](auto draw) {
    std::set<std::uint64_t> reached;
    for (int i = 0; i < 8; ++i) {
      ui::PadNavigation pad;
      pad.connected = true;
      pad.down = i % 2 == 1;  // pressed every other frame: one step each
      const std::uint64_t hovered = draw(pad);
      if (hovered) reached.insert(hovered);
    }
    return reached;
  };
  screens_->show(SettingsScreen::Page::Pause);
  const auto paused = steps([&](const ui::PadNavigation& pad) {
    screens_->set_pad_navigation(pad);
    return screens_->draw(settings, size, glm::vec2(-1.0f), false, 1.0f / 60.0f, false, true).hovered;
  });
  EXPECT_GE(paused.size(), 3u) << "each button the pad reaches on the pause screen";
  screens_->back();
  ASSERT_FALSE(screens_->open());

  session_->runtime.open_scene(0);
  session_->frame();
  const auto menu = steps([&](const ui::PadNavigation& pad) {
    ui_->set_pad_navigation(pad);
    return ui_->draw(*session_->runtime.scene(), size, 1.0f / 60.0f).hovered;
  });
  EXPECT_GE(menu.size(), 2u) << "each of the main menu's buttons the pad reaches";
}

INSTANTIATE_TEST_SUITE_P(Sizes, ControlsScreenshot, ::testing::Values(glm::ivec2(1280, 720), glm::ivec2(1560, 720)),
                         [](const auto& info) { return std::to_string(info.param.x) + "x" + std::to_string(info.param.y); });

}  // namespace
}  // namespace horde
