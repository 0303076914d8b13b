// The touch layout gives way to every screen with buttons: hidden while one is up, so a finger
// or click where FIRE or AIM would be lands on the screen's own button, and back once it goes.

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/Ui.h"
#include "support/Play.h"
#include "ui/UiDrawer.h"

namespace horde::testing {
namespace {

constexpr glm::ivec2 kScreen{1920, 1080};

// The centre of the overlap of two buttons' rects on the screen.
glm::vec2 overlap_centre(const Button& a, const Button& b) {
  auto rect = [](const Button& button) {
    const auto& r = button.rect;
    return ui::UiDrawer::place(r.x, r.y, r.width, r.height, r.anchor_x, r.anchor_y, kScreen);
  };
  const auto ra = rect(a), rb = rect(b);
  const glm::vec2 low = glm::max(ra.position, rb.position);
  const glm::vec2 high = glm::min(ra.position + ra.size, rb.position + rb.size);
  EXPECT_TRUE(low.x < high.x && low.y < high.y) << "the buttons do not overlap";
  return 0.5f * (low + high);
}

TEST(TouchLayout, HidesUnderEveryScreenWithButtonsAndComesBackAfter) {
  struct Case {
    const char* screen;
    int level;
    std::function<void(PlaySession&)> show, hide;
    const char* under_aim;  // the screen's button that shares a corner with AIM
  };
  const auto tap = [](Key k) { return [k](PlaySession& s) { s.tap(k); }; };
  const Case cases[] = {
      {"game over", 1,
       [](PlaySession& s) {
         for (int i = 0; i < 5; ++i) s.call("Controller", "kontrol", "DarbeAl");
       },
       [](PlaySession& s) { s.call("Controller", "kontrol", "Restartla"); }, "GameOverRestart"},
      {"winner", 1, tap(Key::Alpha0), tap(Key::Alpha0), "WinnerNext"},
      {"weapon menu", 1, tap(Key::B), tap(Key::B), "WeaponMenuRestart"},
      {"second level's winner", 2, tap(Key::Alpha0), tap(Key::Alpha0), "WinnerAgain"},
  };
  for (const Case& c : cases) {
    PlaySession s(HORDE_CONTENT_DIR);
    s.runtime.open_scene(c.level);
    s.runtime.set_touch_controls(true);
    s.frames(2);
    ASSERT_TRUE(s.on<Canvas>("TouchControls").enabled) << c.screen;
    const glm::vec2 corner = overlap_centre(s.on<Button>("TouchAim"), s.on<Button>(c.under_aim));

    c.show(s);
    ASSERT_TRUE(s.runtime.screen_with_buttons()) << c.screen;
    EXPECT_FALSE(s.on<Canvas>("TouchControls").enabled) << c.screen;
    EXPECT_TRUE(s.runtime.pointer_visible()) << c.screen;
    EXPECT_EQ(ui::UiDrawer::button_at(*s.runtime.scene(), corner, kScreen), &s.on<Button>(c.under_aim))
        << c.screen << ": AIM lies over the screen's button";

    c.hide(s);
    s.frame();
    EXPECT_FALSE(s.runtime.screen_with_buttons()) << c.screen;
    EXPECT_TRUE(s.on<Canvas>("TouchControls").enabled) << c.screen << ": back once the screen goes";
  }
}

TEST(TouchLayout, HidesUnderTheWindowsOwnScreensAndFollowsTheSetting) {
  PlaySession s(HORDE_CONTENT_DIR);
  s.runtime.open_scene(1);
  s.runtime.set_touch_controls(true);
  s.frame();
  s.runtime.cover_touch_layout(true);  // the pause screen opens
  EXPECT_FALSE(s.on<Canvas>("TouchControls").enabled);
  s.runtime.set_touch_controls(true);  // the settings applied under it
  EXPECT_FALSE(s.on<Canvas>("TouchControls").enabled);
  s.runtime.cover_touch_layout(false);
  EXPECT_TRUE(s.on<Canvas>("TouchControls").enabled);
  s.runtime.set_touch_controls(false);
  EXPECT_FALSE(s.on<Canvas>("TouchControls").enabled);
  s.runtime.open_scene(2);  // a scene opened later follows the setting
  EXPECT_FALSE(s.on<Canvas>("TouchControls").enabled);
  s.runtime.set_touch_controls(true);
  s.runtime.open_scene(1);
  EXPECT_TRUE(s.on<Canvas>("TouchControls").enabled);
}

}  // namespace
}  // namespace horde::testing
