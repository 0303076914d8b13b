// Pictures of the real game drawn by the real renderer and UI with no display attached (SDL's
// offscreen driver over EGL, or whatever SDL_VIDEODRIVER names), once in a GL 3.3 core context
// and once in a GL ES 3.0 context. Each picture is saved under screenshots/ in the build
// folder and checked for what a player must see in it.

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "frontend/Brightness.h"
#include "platform/Animation.h"
#include "platform/Camera.h"
#include "platform/Navigation.h"
#include "platform/Graphics.h"
#include "platform/SceneObject.h"
#include "platform/Ui.h"
#include "render/GraphicsContext.h"
#include "render/Renderer.h"
#include "scene/RunningScene.h"
#include "support/CoreBehaviours.h"
#include "support/GlSurface.h"
#include "support/Picture.h"
#include "support/Play.h"
#include "ui/Screens.h"
#include "ui/UiDrawer.h"

namespace horde {
namespace {

using render::GlApi;
using Image = testing::Picture;
using testing::Rgb;
using render::GraphicsContext;
using render::Renderer;
using render::RenderStats;
using ui::UiDrawer;



double mean_luminance(const Image& image) {
  double sum = 0.0;
  for (int y = 0; y < image.size.y; ++y)
    for (int x = 0; x < image.size.x; ++x) {
      const Rgb c = image.at(x, y);
      sum += 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b;
    }
  return sum / (static_cast<double>(image.size.x) * image.size.y);
}

// Mean of one channel over a rectangle.
double mean_channel(const Image& image, glm::ivec2 from, glm::ivec2 to, int channel) {
  double sum = 0.0;
  for (int y = from.y; y < to.y; ++y)
    for (int x = from.x; x < to.x; ++x) {
      const Rgb c = image.at(x, y);
      sum += channel == 0 ? c.r : channel == 1 ? c.g : c.b;
    }
  return sum / (static_cast<double>(to.x - from.x) * (to.y - from.y));
}

using testing::api_name;

// The zombie's skin and clothes: green well above red and blue.
bool zombie_green(Rgb c) { return c.g > c.r + 15 && c.g > c.b + 15; }
// The rifle's wooden furniture: orange-brown, unlike any grey, tan or red prop in the yard.
bool rifle_wood(Rgb c) { return c.r > 60 && c.r * 4 > c.g * 5 && c.g * 10 > c.b * 13; }
// The alien gun's purple shell and green glow.
bool alien_glow(Rgb c) { return (c.b > c.g + 40 && c.r > c.g + 20) || (c.g > c.r + 60 && c.g > c.b + 40); }
// The laser gun's blue stripe and emitter, bluer than the sky.
bool laser_blue(Rgb c) { return c.b > c.r + 70 && c.b > c.g + 20; }
// Blued steel: the sniper's barrel and scope, darker than any shadow on the floor.
bool gun_black(Rgb c) { return std::max({c.r, c.g, c.b}) < 60; }
// Bright steel, a little below white: the level's colour grade may tint it.
bool blade_steel(Rgb c) { return c.r > 180 && c.g > 180 && c.b > 180; }

class Screenshot : public testing::GlSurfaceTest<GlApi> {
 protected:
  static constexpr glm::ivec2 kSize{1280, 720};

  void SetUp() override {
    std::string error;
    if (!open_surface("Horde screenshot", kSize, GetParam(), error)) {
      std::string other_error;
      const GlApi other = GetParam() == GlApi::es ? GlApi::desktop_core : GlApi::es;
      if (!open_surface("Horde screenshot", kSize, other, other_error))
        GTEST_SKIP() << "no GL context can be made here: " << error << "; " << other_error;
      FAIL() << "the other GL flavour opens but this one does not: " << error;
    }
    session_ = std::make_unique<testing::PlaySession>(HORDE_CONTENT_DIR);
    renderer_->set_quality(&session_->runtime.quality());
  }

  Scene& scene() { return *session_->runtime.scene(); }

  Image world_picture(glm::ivec2 size = kSize) {
    renderer_->draw(scene(), size);
    Image image{render::read_pixels(size), size};
    EXPECT_EQ(render::gl_errors(), "") << "after the world pass";
    return image;
  }
  Image full_picture(glm::ivec2 size = kSize) {
    renderer_->draw(scene(), size);
    last_ui_ = ui_->draw(scene(), size, 1.0f / 60.0f);
    Image image{render::read_pixels(size), size};
    EXPECT_EQ(render::gl_errors(), "") << "after the UI pass";
    return image;
  }
  void save(const Image& image, const std::string& name) {
    testing::save_screenshot(image.rgba, image.size, name + "_" + api_name(GetParam()));
  }
  UiDrawer::PixelRect rect_of(const UiRect& r, glm::ivec2 size = kSize) {
    return UiDrawer::place(r.x, r.y, r.width, r.height, r.anchor_x, r.anchor_y, size);
  }
  // Where a world point lands on the picture, in pixels from the top left.
  glm::vec2 on_screen(glm::vec3 world, glm::ivec2 size = kSize) {
    const glm::vec4 clip = renderer_->view_projection() * glm::vec4(world, 1.0f);
    const glm::vec2 ndc = glm::vec2(clip) / clip.w;
    return {(ndc.x * 0.5f + 0.5f) * size.x, (0.5f - ndc.y * 0.5f) * size.y};
  }
  // A walker copied from its template, standing `distance` metres ahead of the player.
  SceneObject& zombie_ahead(float distance, float sideways = 0.0f) {
    SceneObject& player = session_->obj("Player");
    const Vec3 at = player.position() + Vec3(sideways, -1.0f, distance);
    return scene().spawn(session_->obj("ZombieWalker"), at, look_rotation(Vec3(0, 0, -1)));
  }

  std::unique_ptr<testing::PlaySession> session_;
  ui::UiFrame last_ui_;
};

TEST_P(Screenshot, MainMenuShowsTitleAndButtonsAndStartOpensTheLevel) {
  session_->runtime.open_scene(0);
  session_->frame();
  const Image world = world_picture();
  const Image menu = full_picture();
  save(menu, "main_menu");
  EXPECT_FALSE(UiDrawer::playing(scene())) << "no crosshair on the menu";
  EXPECT_TRUE(UiDrawer::screen_with_buttons(scene()));

  const auto& title = session_->on<HudLabel>("Title");
  const auto t = rect_of(title.rect);
  EXPECT_GT(menu.differing(world, t.position, t.position + t.size), t.size.x * t.size.y * 0.05f)
      << "the title's letters";
  for (const char* name : {"StartButton", "QuitButton"}) {
    const auto r = rect_of(session_->on<Button>(name).rect);
    const float area = r.size.x * r.size.y;
    // A dark panel fills the button, light letters sit in its middle.
    EXPECT_GT(menu.count(r.position + 6.0f, r.position + r.size - 6.0f, [](Rgb c) { return c.r + c.g + c.b < 240; }),
              area * 0.5f)
        << name;
    const glm::vec2 centre = r.position + r.size * 0.5f;
    EXPECT_GT(menu.count(centre - r.size * glm::vec2(0.3f, 0.3f), centre + r.size * glm::vec2(0.3f, 0.3f),
                         [](Rgb c) { return c.r > 200 && c.g > 200; }),
              30)
        << name << "'s label";
  }
  // The yard behind the menu: zombies stand left and right of the buttons.
  EXPECT_GT(world.count({0, kSize.y * 0.3f}, {kSize.x * 0.4f, kSize.y}, zombie_green), 500);
  EXPECT_GT(world.count({kSize.x * 0.6f, kSize.y * 0.3f}, {kSize.x, kSize.y}, zombie_green), 500);

  // A click on Start, as a player's press and release would come from the window.
  const auto start = rect_of(session_->on<Button>("StartButton").rect);
  const glm::vec2 centre = start.position + start.size * 0.5f;
  ui_->set_pointer(centre, false);
  full_picture();
  EXPECT_TRUE(last_ui_.pointer_over_ui);
  ui_->set_pointer(centre, true);
  full_picture();
  ui_->set_pointer(centre, false);
  full_picture();
  EXPECT_EQ(session_->on<Button>("StartButton").clicks(), 1);
  session_->frame();
  EXPECT_EQ(session_->runtime.active_scene_index(), 1) << "the start button's operation loads the first level";
}

TEST_P(Screenshot, FirstLevelShowsHudCrosshairZombieAndWeapon) {
  session_->runtime.open_scene(1);
  session_->frames(3);
  SceneObject& zombie = zombie_ahead(5.0f);
  session_->frame();

  // 16:9, and a phone's 19.5:9 after a resize. An offscreen window keeps the surface it was
  // made with, so the phone picture is drawn inside it.
  for (const glm::ivec2 size : {kSize, glm::ivec2(1248, 576)}) {
    const Image world = world_picture(size);
    const Image level = full_picture(size);
    save(level, size == kSize ? "first_level" : "first_level_phone");
    const std::string at = std::to_string(size.x) + "x" + std::to_string(size.y);

    // The zombie's green where it stands.
    const glm::vec2 chest = on_screen(zombie.position() + Vec3(0, 1.1f, 0), size);
    const glm::vec2 half(size.y * 0.03f);
    ASSERT_TRUE(chest.x > 0 && chest.x < size.x && chest.y > 0 && chest.y < size.y) << at;
    EXPECT_GT(level.count(chest - half, chest + half, zombie_green), (half.x * 2) * (half.y * 2) * 0.5f) << at;

    // The rifle held in the lower right.
    EXPECT_GT(level.count({size.x * 0.55f, size.y * 0.62f}, size, rifle_wood), size.x * size.y * 0.002f) << at;
    EXPECT_LT(level.count({0, 0}, {size.x * 0.45f, size.y}, rifle_wood), size.x * size.y * 0.001f) << at;

    // Every HUD label with text shows letters where its rect is.
    int labels = 0;
    for (const auto& o : scene().objects()) {
      auto* label = o->find<HudLabel>();
      if (!label || label->text.empty() || !shown_on_screen(*label)) continue;
      const auto r = rect_of(label->rect, size);
      EXPECT_GT(level.differing(world, r.position, r.position + r.size), 20)
          << o->name() << " '" << label->text << "' at " << at;
      EXPECT_GE(r.position.x, 0.0f);
      EXPECT_LE(r.position.x + r.size.x, static_cast<float>(size.x));
      ++labels;
    }
    EXPECT_GE(labels, 7) << "health, score and ammunition with their captions";

    // The crosshair at the centre.
    EXPECT_TRUE(UiDrawer::playing(scene()));
    const glm::vec2 mid = glm::vec2(size) * 0.5f;
    EXPECT_GT(level.differing(world, mid - 30.0f, mid + 30.0f), 40) << at;
  }
}

// A shot: the muzzle flash burns at the rifle's muzzle, in front of the rifle itself.
TEST_P(Screenshot, FiringShowsTheMuzzleFlash) {
  session_->runtime.open_scene(1);
  session_->frames(3);
  const Image before = world_picture();
  session_->frame({Key::Mouse0});
  const Image shot = world_picture();
  save(shot, "first_level_shot");
  EXPECT_GT(renderer_->stats().particles, 0);
  const glm::vec2 muzzle = on_screen(session_->obj("KelesMuzzle").position());
  const glm::vec2 reach(kSize.y * 0.08f);
  EXPECT_GT(shot.count(muzzle - reach, muzzle + reach, [](Rgb c) { return c.r > 230 && c.g > 200 && c.b + 40 < c.r; }),
            100)
      << "flash-coloured pixels round the muzzle";
  EXPECT_GT(shot.differing(before, muzzle - reach, muzzle + reach), 20);
}

// Every slot of the first level puts its weapon in the hand: in the lower right, where the
// yard shows once the weapon's model is hidden, the weapon's own colours.
TEST_P(Screenshot, EverySlotOfTheFirstLevelHoldsAVisibleWeapon) {
  session_->runtime.open_scene(1);
  session_->frames(3);
  struct Slot {
    Key key;
    const char* weapon;
    bool (*colour)(Rgb);
  };
  const Slot slots[] = {
      {Key::Alpha1, "Keles", rifle_wood}, {Key::Alpha2, "Alien", alien_glow}, {Key::Alpha3, "Lazer", laser_blue},
      {Key::Q, "Pompali", rifle_wood},    {Key::Alpha4, "Sniper", gun_black}, {Key::Alpha5, "Bicak", blade_steel},
  };
  const glm::vec2 lower_right(kSize.x * 0.55f, kSize.y * 0.62f);
  const float area = (kSize.x - lower_right.x) * (kSize.y - lower_right.y);
  for (const Slot& slot : slots) {
    session_->tap(slot.key);
    session_->frames(2);
    SceneObject& weapon = session_->obj(slot.weapon);
    ASSERT_TRUE(weapon.active_in_scene()) << slot.weapon;
    const Image held = world_picture();
    save(held, std::string("weapon_") + slot.weapon);
    SceneObject& model = session_->obj(std::string(slot.weapon) + "Model");
    model.set_active(false);
    const Image bare = world_picture();
    model.set_active(true);
    EXPECT_GT(held.count(lower_right, kSize, slot.colour), area * 0.01f) << slot.weapon;
    EXPECT_LT(bare.count(lower_right, kSize, slot.colour), area * 0.002f) << slot.weapon;
  }
}

TEST_P(Screenshot, ShadowsFallOnTheFloorAndTheHordeCostsFewDrawCalls) {
  session_->runtime.open_scene(1);
  session_->frames(2);
  session_->runtime.quality().set_level(0, true);  // Ultra: the panel's set-up chose Low, listed last
  for (int i = 0; i < 100; ++i)
    zombie_ahead(6.0f + static_cast<float>(i / 10) * 1.5f, -7.0f + static_cast<float>(i % 10) * 1.5f);
  zombie_ahead(-8.0f);  // behind the camera
  session_->frame();

  renderer_->settings().shadows = false;
  const Image flat = world_picture();
  const auto unshadowed = renderer_->stats();
  renderer_->settings().shadows = true;
  const Image shadowed = world_picture();
  const auto stats = renderer_->stats();
  save(shadowed, "horde_shadows");

  // Shadows only darken.
  int darkened = 0, lightened = 0;
  for (int y = 0; y < kSize.y; ++y) {
    for (int x = 0; x < kSize.x; ++x) {
      const Rgb a = shadowed.at(x, y), b = flat.at(x, y);
      darkened += (a.r + a.g + a.b) + 30 < (b.r + b.g + b.b) ? 1 : 0;
      lightened += (a.r + a.g + a.b) > (b.r + b.g + b.b) + 30 ? 1 : 0;
    }
  }
  EXPECT_GT(darkened, kSize.x * kSize.y / 50) << "zombies and props cast shadows";
  EXPECT_EQ(lightened, 0);

  // A zombie is one mesh made of parts; instancing draws every copy at one level of detail in
  // one call, so a hundred zombies add a few calls to the frame.
  EXPECT_GE(stats.instances, 100);
  // Each distinct shape of the yard (walls, cover, walkway, rooms, props) is a call a pass; the
  // hills round it add a call per terrain patch in sight, and their grass, stones and the level's
  // colour grade three more.
  EXPECT_LT(unshadowed.draw_calls, 32 + unshadowed.terrain_patches + 3);
  EXPECT_LT(stats.draw_calls, 60 + 2 * stats.terrain_patches + 5);
  EXPECT_GE(stats.shadow_instances, 100);
  session_->runtime.open_scene(1);
  session_->frames(2);
  session_->runtime.quality().set_level(0, true);
  world_picture();
  const auto alone = renderer_->stats();
  EXPECT_LE(stats.draw_calls, alone.draw_calls + 6) << "a hundred zombies cost at most two calls per pass";
}

// Meshes outside the view are left out: zombies behind the camera add nothing to the shapes
// drawn (terrain patches out of view count as culled too, so the count alone would not show it),
// while the same zombies ahead add theirs.
TEST_P(Screenshot, MeshesOutsideTheViewAreCulled) {
  session_->runtime.open_scene(1);
  session_->frames(2);
  renderer_->settings().cull_hidden = false;  // the view's frustum alone: zombies ahead hide some behind them
  const Image empty = world_picture();
  const RenderStats alone = renderer_->stats();
  std::vector<SceneObject*> behind;
  for (int i = 0; i < 20; ++i) behind.push_back(&zombie_ahead(-6.0f - static_cast<float>(i / 5) * 1.5f,
                                                              -3.0f + static_cast<float>(i % 5) * 1.5f));
  session_->frame();
  const Image picture = world_picture();
  const RenderStats with_behind = renderer_->stats();
  EXPECT_EQ(with_behind.instances, alone.instances) << "zombies behind the camera were drawn";
  save(picture, "culling_behind");
  EXPECT_GE(with_behind.culled, alone.culled + 20);
  EXPECT_LT(picture.differing(empty, {0, 0}, kSize), kSize.x * kSize.y / 1000) << "and none shows";

  for (SceneObject* z : behind) z->set_position(z->position() + Vec3(0.0f, 0.0f, 20.0f));  // now ahead
  session_->frame();
  const Image ahead = world_picture();
  save(ahead, "culling_ahead");
  EXPECT_GE(renderer_->stats().instances, alone.instances + 20) << "the same zombies in view are drawn";
  EXPECT_GT(ahead.count({0, 0}, kSize, zombie_green), 2000);
}

// A crowd seen from the front: the rows behind the first are left out of the frame, as is the
// hills' level ground under the floor, and the sky is drawn only where the world may have left a
// gap; yet the picture is the very same as with every shape drawn and the sky over the whole
// screen. A zombie clear of the crowd and a box on the floor stay.
TEST_P(Screenshot, ShapesHiddenBehindNearerOnesAreLeftOutWithTheSamePicture) {
  session_->runtime.open_scene(1);
  session_->frames(3);
  session_->runtime.quality().set_level(1, true);  // High, as the panel lists it
  for (int row = 0; row < 6; ++row) {
    for (int i = 0; i < 15; ++i) zombie_ahead(5.0f + row * 1.2f, -1.4f + i * 0.2f + row * 0.05f);
  }
  SceneObject& apart = zombie_ahead(7.0f, -5.0f);
  // Low on the floor, seen against it all round: hidden only if the floor's depth were misjudged.
  const Vec3 eye = session_->obj("Player").position();
  scene().spawn(session_->obj("AmmoBox1"), Vec3(eye.x - 1.2f, 0.2f, eye.z + 3.0f), look_rotation(Vec3(0, 0, 1)));
  session_->frame();
  renderer_->settings().cull_hidden = false;
  const Image all = world_picture();
  const RenderStats everything = renderer_->stats();
  renderer_->settings().cull_hidden = true;
  const Image culled = world_picture();
  const RenderStats stats = renderer_->stats();
  save(culled, "crowd_hidden_left_out");
  EXPECT_EQ(everything.occluded, 0);
  EXPECT_GE(stats.occluded, 4 * 15) << "at least the rows behind the second";
  EXPECT_EQ(stats.instances, everything.instances - stats.occluded);
  // Within one step of a channel: the sky's gradient, interpolated over the open rectangles
  // rather than the whole screen, may round a pixel the other way; a shape wrongly left out
  // differs by far more.
  EXPECT_EQ(culled.differing(all, {0, 0}, kSize, 1), 0) << "nothing hidden was visible";
  const glm::vec2 chest = on_screen(apart.position() + Vec3(0, 1.1f, 0));
  EXPECT_GT(culled.count(chest - 8.0f, chest + 8.0f, zombie_green), 16 * 16 / 2) << "the zombie apart is drawn";
}

// Fog: far things fade into the fog's colour, near things keep theirs, and no fog leaves the
// far hills as they are.
TEST_P(Screenshot, FogFadesFarThingsIntoTheHorizon) {
  session_->runtime.open_scene(1);
  session_->frames(2);
  SceneObject& near = zombie_ahead(4.0f, -1.0f);
  SceneObject& far = zombie_ahead(17.0f, 2.0f);  // by the yard's far wall
  session_->frame();
  const glm::vec3 fog = glm::pow(renderer_->settings().fog_colour, glm::vec3(1.0f / 2.2f)) * 255.0f;
  auto foggy = [fog](Rgb c) {
    return std::abs(c.r - fog.r) < 20 && std::abs(c.g - fog.g) < 20 && std::abs(c.b - fog.b) < 20;
  };
  const float density = renderer_->settings().fog_density;
  ASSERT_GT(density, 0.0f);
  struct Spot {
    glm::vec2 centre, half;
    float area() const { return 4.0f * half.x * half.y; }
  };
  // The middle of a zombie's body, from the last picture's view.
  auto spot = [&](SceneObject& z) {
    const float height = on_screen(z.position()).y - on_screen(z.position() + Vec3(0, 1.7f, 0)).y;
    return Spot{on_screen(z.position() + Vec3(0, 0.9f, 0)), glm::vec2(std::max(1.0f, height * 0.08f))};
  };
  auto green_at = [](const Image& image, const Spot& s) {
    return image.count(s.centre - s.half, s.centre + s.half, zombie_green);
  };

  renderer_->settings().fog_density = 0.0f;
  const Image clear = world_picture();
  const Spot n = spot(near), f = spot(far);
  renderer_->settings().fog_density = density;
  const Image shipped = world_picture();
  renderer_->settings().fog_density = 0.12f;
  const Image thick = world_picture();
  renderer_->settings().fog_density = density;
  save(clear, "fog_none");
  save(shipped, "fog_shipped");
  save(thick, "fog_thick");

  // The hills beyond the wall (above the wall's top, below the sky) pale in the level's fog.
  const glm::vec2 hills_from(0, kSize.y * 0.3f), hills_to(kSize.x, kSize.y * 0.42f);
  EXPECT_GT(shipped.differing(clear, hills_from, hills_to, 12), kSize.x * kSize.y * 0.12f * 0.3f)
      << "the level's fog leaves the far hills as they are";
  EXPECT_GT(shipped.count(hills_from, hills_to, foggy), clear.count(hills_from, hills_to, foggy))
      << "towards the fog's colour";
  // Thick fog: the far zombie is gone into it, the near one still shows.
  EXPECT_GT(green_at(clear, f), f.area() * 0.5f) << "the far zombie shows green with no fog";
  EXPECT_EQ(green_at(thick, f), 0) << "thick fog hides the far zombie";
  EXPECT_GT(thick.count(f.centre - f.half, f.centre + f.half, foggy), f.area() * 0.8f) << "in the fog's colour";
  EXPECT_GT(green_at(thick, n), n.area() * 0.3f) << "the near zombie still shows through";
}

// The sun lights what faces it: with its light off only the ambient is left, and light from
// the other side darkens the floor that faced it.
TEST_P(Screenshot, TheSunLightsWhatFacesIt) {
  session_->runtime.open_scene(1);
  session_->frames(3);
  zombie_ahead(5.0f);
  session_->frame();
  renderer_->settings().shadows = false;  // light alone, no shadow map
  const Image lit = world_picture();
  const glm::vec3 sun = renderer_->settings().light_colour, way = renderer_->settings().light_direction;
  renderer_->settings().light_colour = glm::vec3(0.0f);
  const Image unlit = world_picture();
  renderer_->settings().light_colour = sun;
  renderer_->settings().light_direction = glm::vec3(way.x, -way.y, way.z);  // from below
  const Image under = world_picture();
  renderer_->settings().light_direction = way;
  renderer_->settings().shadows = true;
  save(lit, "light_sun");
  save(unlit, "light_ambient_only");
  save(under, "light_from_below");

  // The floor in front of the player, below the horizon and clear of the weapon.
  const glm::ivec2 from(0, static_cast<int>(kSize.y * 0.75f)), to(static_cast<int>(kSize.x * 0.45f), kSize.y);
  auto luminance = [&](const Image& image) {
    return 0.2126 * mean_channel(image, from, to, 0) + 0.7152 * mean_channel(image, from, to, 1) +
           0.0722 * mean_channel(image, from, to, 2);
  };
  EXPECT_LT(luminance(unlit) * 1.3, luminance(lit)) << "the sun brightens the floor";
  EXPECT_LT(luminance(under) * 1.3, luminance(lit)) << "a floor facing away from the light is darker";
  EXPECT_NEAR(luminance(under), luminance(unlit), 6.0) << "and lit by the ambient alone";
}

// A small yard: a height field, a particle effect, a dropdown bound to an operation, and an
// image effect in place of the plain copy to the screen.
TEST_P(Screenshot, HeightFieldParticlesDropdownAndPostPass) {
  session_->runtime.open_scene_file(std::filesystem::path(HORDE_FIXTURES_DIR) / "render" / "yard.json");
  session_->frames(30);
  const Image world = world_picture();
  save(world, "yard");
  // The hills' blue on the left, the sparks' yellow where they burn.
  EXPECT_GT(world.count({0, kSize.y * 0.5f}, {kSize.x * 0.4f, kSize.y},
                        [](Rgb c) { return c.b > c.r + 60 && c.b > c.g + 30; }),
            kSize.x * kSize.y / 20);
  const glm::vec2 sparks = on_screen(session_->obj("Sparks").position());
  EXPECT_GT(world.count(sparks - 10.0f, sparks + 10.0f, [](Rgb c) { return c.r > 200 && c.g > 150 && c.b < 110; }),
            200);
  EXPECT_GT(renderer_->stats().particles, 50);

  // Open the list with a click, then choose its last entry: the bound operation gets the index.
  Dropdown& quality = session_->on<Dropdown>("Quality");
  const auto box = rect_of(quality.rect);
  // A tap: the finger lands and lifts between two frames.
  auto click = [&](glm::vec2 at) {
    ui_->set_pointer(at, true);
    ui_->set_pointer(at, false);
    for (int i = 0; i < 4; ++i) full_picture();
  };
  click(box.position + box.size * 0.5f);
  const auto high = UiDrawer::entry_rect(quality, 2, kSize);
  const Image open = full_picture();
  save(open, "yard_dropdown");
  EXPECT_GT(open.differing(world, high.position, high.position + high.size), high.size.x * high.size.y * 0.5f)
      << "the open list";
  {
    // Opaque: the box and its entries read the same whatever the world behind them does.
    class Dark : public render::PostPass {
     public:
      explicit Dark(const GraphicsContext& context)
          : pass_(context, "out vec4 o_colour;\nvoid main() { o_colour = vec4(1.0 - texture(u_image, v_uv).rgb, 1.0); }\n") {}
      void draw(unsigned texture, glm::ivec2) override { pass_.draw(texture); }
      render::FullscreenPass pass_;
    };
    renderer_->set_post_pass(std::make_unique<Dark>(*context_));
    const Image behind_changed = full_picture();
    renderer_->set_post_pass(nullptr);
    for (int i = 0; i < static_cast<int>(quality.entries.size()); ++i) {
      const auto e = UiDrawer::entry_rect(quality, i, kSize);
      EXPECT_LT(behind_changed.differing(open, e.position + 4.0f, e.position + e.size - 4.0f, 3), 10)
          << "the world shows through entry " << i;
    }
    EXPECT_LT(behind_changed.differing(open, box.position + 4.0f, box.position + box.size - 4.0f, 3), 10)
        << "the world shows through the box";
  }
  click(high.position + high.size * 0.5f);
  EXPECT_EQ(quality.selected, 2);
  EXPECT_EQ(session_->on<testing::CoreProbe>("Probe").value, 0) << "delivered at the start of the next frame";
  session_->frame();
  EXPECT_EQ(session_->on<testing::CoreProbe>("Probe").value, 2);
  const Image closed = full_picture();
  EXPECT_LT(closed.differing(world, high.position, high.position + high.size), high.size.x * high.size.y * 0.05f)
      << "the list closed";

  // An image effect replaces the copy to the screen: here it turns the picture to negative.
  class Negative : public render::PostPass {
   public:
    explicit Negative(const GraphicsContext& context)
        : pass_(context,
                "out vec4 o_colour;\nvoid main() { o_colour = vec4(1.0 - texture(u_image, v_uv).rgb, 1.0); }\n") {}
    void draw(unsigned texture, glm::ivec2) override { pass_.draw(texture); }
    render::FullscreenPass pass_;
  };
  auto negative = std::make_unique<Negative>(*context_);
  ASSERT_EQ(negative->pass_.error(), "");
  renderer_->set_post_pass(std::move(negative));
  const Image inverted = world_picture();
  renderer_->set_post_pass(nullptr);
  for (const glm::ivec2 p : {glm::ivec2(20, 20), glm::ivec2(200, 600), glm::ivec2(900, 400)}) {
    const Rgb a = world.at(p.x, p.y), b = inverted.at(p.x, p.y);
    EXPECT_NEAR(a.r + b.r, 255, 3);
    EXPECT_NEAR(a.g + b.g, 255, 3);
    EXPECT_NEAR(a.b + b.b, 255, 3);
  }
}

// Front end: quality levels, post-processing profiles, terrain, brightness, touch layout -------

TEST_P(Screenshot, EachQualityLevelCostsWhatItsNameSays) {
  session_->runtime.open_scene(1);
  session_->frames(3);  // the panel's set-up chooses the last level
  for (int i = 0; i < 30; ++i)
    zombie_ahead(6.0f + static_cast<float>(i / 6) * 2.0f, -5.0f + static_cast<float>(i % 6) * 2.0f);
  session_->frame();
  QualitySettings& quality = session_->runtime.quality();
  std::vector<Image> pictures;
  std::vector<RenderStats> stats;
  // Lowest first here: the levels are listed highest first.
  for (int level = 0; level < 4; ++level) {
    quality.set_level(3 - level, true);
    pictures.push_back(world_picture());
    stats.push_back(renderer_->stats());
    save(pictures.back(), "quality_" + quality.levels()[static_cast<std::size_t>(3 - level)].name);
  }
  EXPECT_EQ(stats[0].shadow_instances, 0) << "the low level draws no shadow map";
  EXPECT_EQ(stats[0].world_size, glm::ivec2(640, 360)) << "and half the pixels per side";
  for (int level = 1; level < 4; ++level) {
    EXPECT_GE(stats[level].world_size.y, stats[level - 1].world_size.y);
    EXPECT_GE(stats[level].shadow_instances, stats[level - 1].shadow_instances);
    EXPECT_GE(stats[level].terrain_triangles, stats[level - 1].terrain_triangles) << "finer hills above";
    EXPECT_GE(stats[level].details, stats[level - 1].details) << "grass farther out";
  }
  EXPECT_GT(stats[3].terrain_triangles, stats[0].terrain_triangles);
  EXPECT_GT(stats[0].culled, stats[3].culled) << "the low level's short view leaves the far hills out";
  // The low level's picture differs where shadows fall and far hills stand.
  EXPECT_GT(pictures[3].differing(pictures[0], {0, 0}, kSize, 30), kSize.x * kSize.y / 100);
  EXPECT_GT(pictures[3].differing(pictures[2], {0, 0}, kSize, 20), 0) << "ultra's sharper shadows differ from high's";
}

TEST_P(Screenshot, PostProcessingProfilesChangeThePicture) {
  session_->runtime.open_scene(1);
  session_->frames(3);
  auto& volume = session_->on<PostProcessVolume>("PostVolume");
  volume.set_profile({});  // the shared profile: the level's own look
  const Image shared = world_picture();
  std::vector<Image> looks;
  for (const char* name : {"ProfileNeutral", "ProfileWarm", "ProfileCold", "ProfileNoir"}) {
    volume.set_profile(session_->obj(name).get<PostProcessProfile>());
    looks.push_back(world_picture());
    save(looks.back(), std::string("look_") + name);
    EXPECT_EQ(renderer_->stats().post_profile, name);
  }
  const glm::ivec2 all(kSize), none(0);
  const glm::ivec2 corner(kSize.x / 10, kSize.y / 10);
  EXPECT_GT(looks[0].differing(shared, none, all, 8), kSize.x * kSize.y / 20) << "the level's look is not neutral";
  // Warm: redder than blue against neutral, with dark corners.
  EXPECT_GT(mean_channel(looks[1], none, all, 0) - mean_channel(looks[1], none, all, 2),
            mean_channel(looks[0], none, all, 0) - mean_channel(looks[0], none, all, 2) + 10.0);
  EXPECT_LT(mean_channel(looks[1], none, corner, 1), mean_channel(looks[0], none, corner, 1) - 15.0) << "vignette";
  // Cold: bluer, and its contrast spreads the picture.
  EXPECT_GT(mean_channel(looks[2], none, all, 2) - mean_channel(looks[2], none, all, 0),
            mean_channel(looks[0], none, all, 2) - mean_channel(looks[0], none, all, 0) + 10.0);
  // Noir: grey everywhere.
  const int coloured =
      looks[3].count({0, 0}, kSize, [](Rgb c) { return std::abs(c.r - c.g) > 3 || std::abs(c.g - c.b) > 3; });
  EXPECT_LT(coloured, kSize.x * kSize.y / 1000);
}

TEST_P(Screenshot, TerrainDetailFollowsThePixelErrorAndTheDensity) {
  session_->runtime.open_scene_file(std::filesystem::path(HORDE_FIXTURES_DIR) / "frontend" / "hills.json", 1);
  session_->frame();
  Terrain& hills = session_->on<Terrain>("Hills");
  renderer_->settings().fog_density = 0.005f;  // the far hills' shape in view
  const Image fine = world_picture();
  const auto fine_stats = renderer_->stats();
  hills.set_heightmap_pixel_error(40.0f);
  EXPECT_EQ(world_picture().differing(fine, {0, 0}, kSize, 1), 0) << "nothing changes before the flush";
  hills.flush();
  const Image coarse = world_picture();
  const auto coarse_stats = renderer_->stats();
  save(fine, "terrain_error_1px");
  save(coarse, "terrain_error_40px");
  std::printf("terrain triangles drawn: %d at 1 px, %d at 40 px\n", fine_stats.terrain_triangles,
              coarse_stats.terrain_triangles);
  EXPECT_GT(fine_stats.terrain_triangles, 3 * coarse_stats.terrain_triangles);
  EXPECT_EQ(fine_stats.terrain_patches, coarse_stats.terrain_patches) << "the same patches, coarser";
  EXPECT_GT(coarse.differing(fine, {0, 0}, kSize, 12), kSize.x * kSize.y / 1000) << "the shape shows the coarser mesh";

  hills.set_detail_density(0.0f);
  hills.flush();
  const Image bare = world_picture();
  EXPECT_EQ(renderer_->stats().details, 0);
  hills.set_detail_density(1.0f);
  hills.flush();
  const Image grassy = world_picture();
  EXPECT_GT(renderer_->stats().details, 500);
  save(bare, "terrain_density_0");
  save(grassy, "terrain_density_1");
  EXPECT_GT(grassy.differing(bare, {0, kSize.y / 2}, kSize, 30), 1000) << "grass and stones near the eye";
}

TEST_P(Screenshot, BrightnessRaisesTheMeanLuminance) {
  session_->runtime.open_scene(1);
  session_->frames(3);
  auto& effect = session_->on<Brightness>("PlayerCamera");
  ASSERT_TRUE(effect.enabled()) << "the shader runs on this context";
  std::vector<double> luminance;
  for (const float b : {0.5f, 1.0f, 2.0f}) {
    effect.brightness = b;
    session_->frame();  // the effect reads its value in the frame
    const Image picture = world_picture();
    luminance.push_back(mean_luminance(picture));
    char name[32];
    std::snprintf(name, sizeof name, "brightness_%.1f", b);
    save(picture, name);
    EXPECT_EQ(renderer_->stats().image_effects, 1);
  }
  EXPECT_LT(luminance[0] * 1.5, luminance[1]);
  EXPECT_LT(luminance[1] * 1.3, luminance[2]);
  effect.set_enabled(false);
  session_->frame();
  const Image plain = world_picture();
  EXPECT_EQ(renderer_->stats().image_effects, 0);
  EXPECT_NEAR(mean_luminance(plain), luminance[1], 1.0) << "1 leaves the picture as drawn";
}

TEST_P(Screenshot, TheTouchLayoutFitsAPhone) {
  session_->runtime.open_scene(1);
  session_->frames(3);
  session_->runtime.set_touch_controls(true);
  session_->frame();
  for (const glm::ivec2 size : {glm::ivec2(1248, 576), glm::ivec2(960, 720)}) {  // 19.5:9 and 4:3
    const Image world = world_picture(size);
    const Image layout = full_picture(size);
    save(layout, size.x == 1248 ? "touch_layout_phone" : "touch_layout_4x3");
    int buttons = 0;
    for (const auto& o : scene().objects()) {
      auto* button = o->find<Button>();
      if (!button || !in_touch_layout(*o)) continue;
      const auto r = rect_of(button->rect, size);
      EXPECT_GT(layout.differing(world, r.position, r.position + r.size, 20), r.size.x * r.size.y * 0.2f) << o->name();
      // A thumb's size: at least 7 mm on a 6.5 cm tall phone screen.
      EXPECT_GE(std::min(r.size.x, r.size.y),
                static_cast<float>(size.y) * 0.07f * (size.x * 9 >= size.y * 16 ? 1.0f : 0.75f))
          << o->name();
      ++buttons;
    }
    EXPECT_GE(buttons, 20);
    EXPECT_TRUE(UiDrawer::playing(scene())) << "the crosshair stays with the layout up";
  }
}

// The three templates side by side, walking at the player: each torso in its own colour where
// it stands, and each legs swinging; then each in its fall, its colour gone from chest height.
TEST_P(Screenshot, ZombieTemplatesWalkInTheirColoursAndFall) {
  session_->runtime.open_scene(1);
  session_->frames(3);
  SceneObject& player = session_->obj("Player");
  struct Body {
    const char* name;
    const char* leg;
    float chest;  // metres above the feet, scaled
    bool (*colour)(Rgb);
    SceneObject* zombie = nullptr;
  };
  Body bodies[] = {
      {"ZombieWalker", "WalkerLegL", 1.2f, zombie_green},
      {"ZombieRunner", "RunnerLegL", 1.0f, [](Rgb c) { return c.b > c.r + 15 && c.b > c.g + 8; }},
      {"ZombieBrute", "BruteLegL", 1.65f, [](Rgb c) { return c.r > c.g + 30 && c.r > c.b + 30; }},
  };
  for (int i = 0; i < 3; ++i) {
    const Vec3 at = player.position() + Vec3(-2.4f + 2.4f * static_cast<float>(i), -1.0f, 9.0f);
    bodies[i].zombie = &scene().spawn(session_->obj(bodies[i].name), at, look_rotation(Vec3(0, 0, -1)));
    bodies[i].zombie->find<NavigationAgent>()->set_destination(player.position());
  }
  // Until every leg has swung well off its rest, on the agents' own speed.
  auto swung = [&](const Body& b) {
    const SceneObject* leg = b.zombie->find_in_subtree(b.leg);
    const SceneObject* rest = session_->obj(b.name).find_in_subtree(b.leg);
    return leg && rest && std::abs(glm::angle(glm::inverse(rest->local_rotation()) * leg->local_rotation())) > glm::radians(8.0f);
  };
  for (int f = 0; f < 600 && !std::all_of(std::begin(bodies), std::end(bodies), swung); ++f) session_->frame();
  for (const Body& b : bodies) EXPECT_TRUE(swung(b)) << b.name << " walks";
  const Image walk = world_picture();
  save(walk, "zombies_walk");
  for (const Body& b : bodies) {
    const glm::vec2 chest = on_screen(b.zombie->position() + Vec3(0, b.chest, 0));
    EXPECT_GT(walk.count(chest - 6.0f, chest + 6.0f, b.colour), 12 * 12 / 2) << b.name << "'s torso";
  }

  for (const Body& b : bodies) b.zombie->find<AnimationComponent>()->play(
      std::string(b.name) == "ZombieWalker" ? "veskolme" : std::string(b.name) == "ZombieRunner" ? "yesilol" : "pelu");
  for (int f = 0; f < 240; ++f) session_->frame();  // every fall is done within 1 s of game time
  const Image dead = world_picture();
  save(dead, "zombies_dead");
  for (const Body& b : bodies) {
    const glm::vec2 chest = on_screen(b.zombie->position() + Vec3(0, b.chest, 0));
    EXPECT_LT(dead.count(chest - 6.0f, chest + 6.0f, b.colour), 12 * 12 / 4) << b.name << " has fallen";
  }
}

INSTANTIATE_TEST_SUITE_P(Contexts, Screenshot, ::testing::Values(GlApi::desktop_core, GlApi::es),
                         [](const ::testing::TestParamInfo<GlApi>& info) { return std::string(api_name(info.param)); });

// Layout only, no GL: every element of every screen stays on a 16:9 or a 19.5:9 screen, and
// no two buttons of one screen overlap.
TEST(UiLayout, ElementsFitDesktopAndPhoneScreens) {
  testing::PlaySession session(HORDE_CONTENT_DIR);
  for (int index : {0, 1}) {
    session.runtime.open_scene(index);
    for (const glm::ivec2 size :
         {glm::ivec2(1920, 1080), glm::ivec2(1280, 720), glm::ivec2(2340, 1080), glm::ivec2(1560, 720)}) {
      std::vector<std::pair<const SceneObject*, UiDrawer::PixelRect>> buttons;
      for (const auto& o : session.runtime.scene()->objects()) {
        const UiRect* rect = nullptr;
        if (auto* l = o->find<HudLabel>()) rect = &l->rect;
        if (auto* b = o->find<Button>()) rect = &b->rect;
        if (auto* d = o->find<Dropdown>()) rect = &d->rect;
        if (!rect) continue;
        const auto r =
            UiDrawer::place(rect->x, rect->y, rect->width, rect->height, rect->anchor_x, rect->anchor_y, size);
        const std::string where = o->name() + " at " + std::to_string(size.x) + "x" + std::to_string(size.y);
        EXPECT_GE(r.position.x, 0.0f) << where;
        EXPECT_GE(r.position.y, 0.0f) << where;
        EXPECT_LE(r.position.x + r.size.x, static_cast<float>(size.x) + 0.5f) << where;
        EXPECT_LE(r.position.y + r.size.y, static_cast<float>(size.y) + 0.5f) << where;
        if (o->find<Button>()) buttons.emplace_back(o->parent(), r);
      }
      for (std::size_t i = 0; i < buttons.size(); ++i) {
        for (std::size_t j = i + 1; j < buttons.size(); ++j) {
          if (buttons[i].first != buttons[j].first) continue;
          const auto& a = buttons[i].second;
          const auto& b = buttons[j].second;
          const bool apart = a.position.x + a.size.x <= b.position.x || b.position.x + b.size.x <= a.position.x ||
                             a.position.y + a.size.y <= b.position.y || b.position.y + b.size.y <= a.position.y;
          EXPECT_TRUE(apart) << "two buttons of one screen overlap at " << size.x << "x" << size.y;
        }
      }
    }
  }
}

}  // namespace
}  // namespace horde
