// The second level and the screens a player meets, drawn by the real renderer and UI with no
// display attached (SDL's offscreen driver over EGL), in a GL 3.3 core context. Pictures land in
// screenshots/ in the build folder; each is checked for what a player must find in it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "app/SettingsScreen.h"
#include "platform/Graphics.h"
#include "platform/SceneObject.h"
#include "platform/Ui.h"
#include "render/GraphicsContext.h"
#include "render/Renderer.h"
#include "scene/RunningScene.h"
#include "support/GlSurface.h"
#include "support/Picture.h"
#include "support/Play.h"
#include "ui/Screens.h"
#include "ui/UiDrawer.h"

namespace horde {
namespace {

using render::GlApi;
using testing::Picture;
using testing::Rgb;
using ui::UiDrawer;



bool zombie_green(Rgb c) { return c.g > c.r + 15 && c.g > c.b + 15; }
bool runner_blue(Rgb c) { return c.b > c.r + 15 && c.b > c.g + 8; }
bool brute_red(Rgb c) { return c.r > c.g + 30 && c.r > c.b + 30; }
bool light_letters(Rgb c) { return c.r > 200 && c.g > 200; }
bool dark_panel(Rgb c) { return c.r + c.g + c.b < 240; }

constexpr glm::ivec2 kSize{1280, 720};

class StreetScreenshot : public testing::GlSurfaceTest<int> {
 protected:
  void SetUp() override {
    std::string error;
    if (!open_surface("Horde street screenshot", kSize, GlApi::desktop_core, error))
      GTEST_SKIP() << "no GL context can be made here: " << error;
    session_ = std::make_unique<testing::PlaySession>(HORDE_CONTENT_DIR);
    renderer_->set_quality(&session_->runtime.quality());
  }

  Scene& scene() { return *session_->runtime.scene(); }
  void open_level(int index) {
    session_->runtime.open_scene(index);
    session_->frames(3);
  }
  // Puts the player at `feet`, heading `heading` degrees right of east (the way the level
  // faces it) and pitched `pitch` degrees up, through the look input a mouse gives.
  void stand(Vec3 feet, float heading, float pitch = 0.0f) {
    session_->obj("Player").set_position(feet + Vec3(0, 1, 0));
    FrameInput in;
    in.look = {heading - heading_, pitch - pitch_};
    heading_ = heading;
    pitch_ = pitch;
    session_->runtime.frame(in);
    session_->frames(2);
  }
  float heading_ = 0.0f, pitch_ = 0.0f;

  Picture world() {
    renderer_->draw(scene(), kSize);
    Picture p{render::read_pixels(kSize), kSize};
    EXPECT_EQ(render::gl_errors(), "");
    return p;
  }
  Picture full() {
    renderer_->draw(scene(), kSize);
    ui_->draw(scene(), kSize, 1.0f / 60.0f);
    Picture p{render::read_pixels(kSize), kSize};
    EXPECT_EQ(render::gl_errors(), "");
    return p;
  }
  void save(const Picture& p, const std::string& name) { testing::save_screenshot(p.rgba, p.size, name); }
  glm::vec2 on_screen(Vec3 world_point) {
    const glm::vec4 clip = renderer_->view_projection() * glm::vec4(world_point, 1.0f);
    const glm::vec2 ndc = glm::vec2(clip) / clip.w;
    return {(ndc.x * 0.5f + 0.5f) * kSize.x, (0.5f - ndc.y * 0.5f) * kSize.y};
  }
  bool in_view(Vec3 world_point) {
    const glm::vec4 clip = renderer_->view_projection() * glm::vec4(world_point, 1.0f);
    const glm::vec2 s = on_screen(world_point);
    return clip.w > 0 && s.x > 0 && s.x < kSize.x && s.y > 0 && s.y < kSize.y;
  }
  // Pixels round `name` that change when it is hidden: how much of it a player sees from here.
  int visible_pixels(const Picture& with, const std::string& name, Vec3 centre_offset, float reach) {
    SceneObject& o = session_->obj(name);
    const glm::vec2 at = on_screen(o.position() + centre_offset);
    o.set_active(false);
    const Picture without = world();
    o.set_active(true);
    return with.differing(without, at - reach, at + reach, 30);
  }
  UiDrawer::PixelRect rect_of(const UiRect& r) {
    return UiDrawer::place(r.x, r.y, r.width, r.height, r.anchor_x, r.anchor_y, kSize);
  }
  // A dark panel fills each named button and light letters sit in its middle.
  void expect_buttons(const Picture& p, std::initializer_list<const char*> names) {
    for (const char* name : names) {
      const auto r = rect_of(session_->on<Button>(name).rect);
      EXPECT_GT(p.count(r.position + 6.0f, r.position + r.size - 6.0f, dark_panel), r.size.x * r.size.y * 0.4f) << name;
      const glm::vec2 c = r.position + r.size * 0.5f;
      EXPECT_GT(p.count(c - r.size * 0.3f, c + r.size * 0.3f, light_letters), 30) << name << "'s label";
    }
  }
  void expect_letters(const Picture& p, const Picture& under, const char* label) {
    const auto r = rect_of(session_->on<HudLabel>(label).rect);
    EXPECT_GT(p.differing(under, r.position, r.position + r.size), r.size.x * r.size.y * 0.03f) << label;
  }

  std::unique_ptr<testing::PlaySession> session_;
};

// Three places of the level as a new player meets them: the start looking down the street at
// the boss's pen, the terrace over the courtyard, and the north lane. What each place offers
// shows in its picture.
TEST_P(StreetScreenshot, TheLevelFromTheStartTheTerraceAndTheNorthLane) {
  open_level(2);
  session_->runtime.quality().set_level(1, true);  // High: the look a desktop player gets
  const Picture start = full();
  save(start, "street_start");
  ASSERT_TRUE(in_view(session_->obj("Boss").position() + Vec3(0, 2, 0))) << "the boss at the end of the street";
  EXPECT_GT(visible_pixels(start, "Boss", Vec3(0, 2, 0), 40.0f), 150) << "the boss stands out down the street";
  // The street is framed by its houses: the left and right quarters at eye height are walls.
  const Picture bare = world();
  EXPECT_GT(visible_pixels(bare, "HouseNorthWest", Vec3(6, 0, -3.5), 200.0f), 5000);
  EXPECT_GT(visible_pixels(bare, "HouseSouthWest", Vec3(4, 0, 3.5), 200.0f), 5000);

  stand({14.0f, 1.2f, -13.0f}, -70.0f, -10.0f);  // on the terrace, looking north over the courtyard
  const Picture terrace = full();
  save(terrace, "street_terrace");
  for (const char* name : {"Truck", "Well", "PenLampNorth"}) EXPECT_TRUE(in_view(session_->obj(name).position())) << name;
  EXPECT_GT(visible_pixels(terrace, "Truck", Vec3(0), 120.0f), 3000);

  stand({-14.0f, 0.0f, 13.2f}, 0.0f, -6.0f);  // the west mouth of the north lane, looking along it
  const Picture lane = full();
  save(lane, "street_north_lane");
  for (const char* name : {"Cart3", "AmmoBox3"}) {
    ASSERT_TRUE(in_view(session_->obj(name).position())) << name;
    EXPECT_GT(visible_pixels(lane, name, Vec3(0), 30.0f), 40) << name << " reads in the lane";
  }
  // A narrow lane: the house on the right and the yard wall on the left fill the picture's sides.
  EXPECT_GT(visible_pixels(world(), "HouseNorthWest", Vec3(0), 640.0f), kSize.x * kSize.y / 6);
}

// On the Low quality level (half the pixels, no shadows) each zombie template 30 m down the
// street still shows its own colour where it stands.
TEST_P(StreetScreenshot, ZombiesStandOutAtThirtyMetresOnLow) {
  open_level(2);
  QualitySettings& quality = session_->runtime.quality();
  quality.set_level(static_cast<int>(quality.levels().size()) - 1, true);
  ASSERT_EQ(quality.levels().back().name, "Low");
  struct Body {
    const char* name;
    float chest;
    bool (*colour)(Rgb);
  } bodies[] = {{"ZombieWalker", 1.2f, zombie_green}, {"ZombieRunner", 1.0f, runner_blue}, {"ZombieBrute", 1.65f, brute_red}};
  const Vec3 feet = session_->obj("Player").position() - Vec3(0, 1, 0);
  std::vector<SceneObject*> zombies;
  for (int i = 0; i < 3; ++i) {
    const Vec3 at = feet + Vec3(30.0f, 0.0f, 0.9f * static_cast<float>(i));
    zombies.push_back(&scene().spawn(session_->obj(bodies[i].name), at, look_rotation(Vec3(-1, 0, 0))));
  }
  session_->frame();
  const Picture low = world();
  save(low, "street_zombies_30m_low");
  for (int i = 0; i < 3; ++i) {
    const glm::vec2 chest = on_screen(zombies[i]->position() + Vec3(0, bodies[i].chest, 0));
    const int own = low.count(chest - 6.0f, chest + 6.0f, bodies[i].colour);
    zombies[i]->set_active(false);
    const Picture behind = world();
    zombies[i]->set_active(true);
    const int standing_out = low.differing(behind, chest - glm::vec2(8, 30), chest + glm::vec2(8, 30), 30);
    std::printf("%s: %d pixels of its colour at the chest, %d pixels stand out from what is behind it\n",
                bodies[i].name, own, standing_out);
    EXPECT_GE(own, 12) << bodies[i].name << " in its colour";
    EXPECT_GE(standing_out, 80) << bodies[i].name << " against the street behind it";
  }
}

// The screens not photographed elsewhere (the main menu, settings, controls and game-over
// summary have their own tests): pause, winner, weapon menu and quality panel.
TEST_P(StreetScreenshot, PauseWinnerWeaponMenuAndQualityPanelScreens) {
  open_level(2);
  const Picture play = full();

  // Pause (Escape): the platform's own screen over the frozen level.
  SettingsScreen screens(*context_);
  Settings settings;
  screens.show(SettingsScreen::Page::Pause);
  Picture pause;
  for (int i = 0; i < 3; ++i) {  // ImGui settles its layout over the first frames
    renderer_->draw(scene(), kSize);
    ui_->draw(scene(), kSize, 1.0f / 60.0f);
    screens.draw(settings, kSize, glm::vec2(-1.0f), false, 1.0f / 60.0f, false, true);
  }
  pause = Picture{render::read_pixels(kSize), kSize};
  save(pause, "screen_pause");
  std::vector<std::string> labels;
  for (const auto& b : screens.shown_buttons()) {
    labels.push_back(b.label);
    EXPECT_GT(pause.count(b.position, b.position + b.size, [](Rgb c) { return c.r > 200 && c.g > 200 && c.b > 200; }), 20)
        << b.label;
  }
  for (const char* wanted : {"Resume", "Restart", "Main menu"})
    EXPECT_NE(std::find(labels.begin(), labels.end(), wanted), labels.end()) << wanted;

  // Winner (key 0): its title and its three buttons, the clock stopped.
  session_->tap(Key::Alpha0);
  ASSERT_EQ(session_->scale(), 0.0f);
  const Picture winner = full();
  save(winner, "screen_winner");
  expect_letters(winner, play, "WinnerTitle");
  expect_buttons(winner, {"WinnerAgain", "WinnerMenu", "WinnerQuit"});
  EXPECT_GT(winner.count({0, 0}, kSize, [](Rgb c) { return c.r > 220 && c.g > 180 && c.b < 90; }), 500)
      << "the gold of YOU WIN";
  session_->tap(Key::Alpha0);

  // The quality panel (key O): its lists and the brightness slider.
  session_->tap(Key::O);
  const Picture panel = full();
  save(panel, "screen_quality_panel");
  for (const char* name : {"QualityList", "ProfileList", "DetailList", "ShapeList"}) {
    const auto r = rect_of(session_->on<Dropdown>(name).rect);
    EXPECT_GT(panel.differing(play, r.position, r.position + r.size), r.size.x * r.size.y * 0.2f) << name;
  }
  expect_letters(panel, play, "QualityTitle");
  session_->tap(Key::O);

  // The weapon menu (key B) is the first level's.
  open_level(1);
  const Picture level1 = full();
  session_->tap(Key::B);
  ASSERT_EQ(session_->scale(), 0.0f);
  const Picture menu = full();
  save(menu, "screen_weapon_menu");
  expect_letters(menu, level1, "WeaponMenuTitle");
  int buttons = 0;
  for (const auto& o : scene().objects()) {
    if (!o->find<Button>() || !o->parent() || o->parent()->name() != "WeaponMenu") continue;
    expect_buttons(menu, {o->name().c_str()});
    ++buttons;
  }
  EXPECT_GE(buttons, 2);
}

INSTANTIATE_TEST_SUITE_P(Gl33, StreetScreenshot, ::testing::Values(0));

}  // namespace
}  // namespace horde
