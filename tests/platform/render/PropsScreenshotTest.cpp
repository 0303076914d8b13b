// The boss, the walker, the ammunition box and the three pickups as both levels include them,
// drawn by the real renderer with no display (SDL's offscreen driver, or the SDL_VIDEODRIVER
// named) in a GL 3.3 core and a GL ES 3.0 context: saved under screenshots/ in the build folder
// and checked for each one's colours where it stands and for the poses that must change.

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

#include "enemies/boss.h"
#include "platform/Animation.h"
#include "platform/SceneObject.h"
#include "render/GraphicsContext.h"
#include "render/Renderer.h"
#include "scene/RunningScene.h"
#include "support/GlSurface.h"
#include "support/Picture.h"
#include "support/Play.h"

namespace horde {
namespace {

using render::GlApi;
using testing::Picture;
using testing::Rgb;

constexpr glm::ivec2 kSize{1280, 720};



// The boss's purple hide: red and blue both well above green.
bool boss_purple(Rgb c) { return c.r > c.g + 20 && c.b > c.g + 20; }
// The walker's ochre coat.
bool coat_ochre(Rgb c) { return c.r > c.b + 50 && c.g > c.b + 30 && c.r > 90; }
// Its blue trousers.
bool trouser_blue(Rgb c) { return c.b > c.r + 25 && c.b > c.g + 15; }
bool case_white(Rgb c) { return c.r > 170 && c.g > 170 && c.b > 160; }
bool cross_red(Rgb c) { return c.r > c.g + 80 && c.r > c.b + 80; }
// The double health's gold caps and the box's band.
bool gold(Rgb c) { return c.r > 150 && c.g > 120 && c.b + 70 < c.g; }
bool grenade_olive(Rgb c) { return c.g > c.b + 15 && c.r > c.b && c.g < 140; }
bool spark_blue(Rgb c) { return c.b > 170 && c.b > c.r + 70; }

class PropsScreenshot : public testing::GlSurfaceTest<GlApi> {
 protected:
  void SetUp() override {
    std::string error;
    if (!open_surface("Horde props screenshot", kSize, GetParam(), error))
      GTEST_SKIP() << "no GL context of this flavour here: " << error;
    session_ = std::make_unique<testing::PlaySession>(HORDE_CONTENT_DIR);
    renderer_->set_quality(&session_->runtime.quality());
    session_->runtime.open_scene_file(std::filesystem::path(HORDE_FIXTURES_DIR) / "render" / "props.json", 1);
  }
  void TearDown() override {
    session_.reset();
    ui_.reset();
    renderer_.reset();
    context_.reset();
  }

  Picture picture(const std::string& name) {
    renderer_->draw(*session_->runtime.scene(), kSize);
    Picture p{render::read_pixels(kSize), kSize};
    EXPECT_EQ(render::gl_errors(), "");
    testing::save_screenshot(p.rgba, p.size, name + "_" + testing::api_name(GetParam()));
    return p;
  }
  glm::vec2 on_screen(Vec3 world) {
    const glm::vec4 clip = renderer_->view_projection() * glm::vec4(world, 1.0f);
    const glm::vec2 ndc = glm::vec2(clip) / clip.w;
    return {(ndc.x * 0.5f + 0.5f) * kSize.x, (0.5f - ndc.y * 0.5f) * kSize.y};
  }
  // A point given in a part's own frame, in the world: where a fist or a foot is drawn now.
  Vec3 point_of(const std::string& part, Vec3 local) {
    return Vec3(session_->obj(part).world_matrix() * glm::vec4(local, 1.0f));
  }
  // How many pixels of colour `test` stand around a world point, scaled to its distance.
  int around(const Picture& p, Vec3 world, float metres, const std::function<bool(Rgb)>& test) {
    const glm::vec2 at = on_screen(world);
    const float px = std::abs(on_screen(world + Vec3(metres, 0, 0)).x - at.x);
    return p.count(at - glm::vec2(px), at + glm::vec2(px), test);
  }

  std::unique_ptr<testing::PlaySession> session_;
};

// 12 s of game time: every pickup's spin is whole again (4, 3 and 2.4 s a turn), so each shows
// the face it was placed with, and the walker is 0.8 s into its next pass, mid-stride.
TEST_P(PropsScreenshot, EachPropInItsColoursTheWalkerMidStrideAndTheBossInItsStates) {
  session_->wait(12.0);
  const Picture line = picture("props_lineup");

  // The pickups and the box, each in its own colours where it stands (0.5 m a side).
  struct Colour {
    const char* object;
    const char* what;
    bool (*test)(Rgb);
    float share;  // of the square round it
  };
  const Colour colours[] = {
      {"FullHealthPickup", "white case", case_white, 0.15f},   {"FullHealthPickup", "red cross", cross_red, 0.03f},
      {"DoubleHealthPickup", "red cross", cross_red, 0.15f},   {"DoubleHealthPickup", "gold caps", gold, 0.03f},
      {"PowerUpPickup", "olive grenade", grenade_olive, 0.08f}, {"PowerUpPickup", "blue sparks", spark_blue, 0.01f},
      {"AmmoBox", "yellow band", gold, 0.03f},
  };
  for (const Colour& c : colours) {
    const Vec3 at = session_->obj(c.object).position();
    const glm::vec2 s = on_screen(at);
    const float px = std::abs(on_screen(at + Vec3(0.3f, 0, 0)).x - s.x);
    EXPECT_GT(around(line, at, 0.3f, c.test), (2 * px) * (2 * px) * c.share) << c.object << "'s " << c.what;
  }
  // Nothing of the boss's purple or the walker's coat among the pickups.
  EXPECT_EQ(around(line, session_->obj("DoubleHealthPickup").position(), 0.3f, boss_purple), 0);

  // The walker has left its spot on its own legs; at the widest of a stride its feet stand
  // apart along its path, each drawn in its trousers' blue, the coat above them.
  auto feet_apart = [&] {
    return std::abs(point_of("PacerLegL", {0, -0.8f, 0}).x - point_of("PacerLegR", {0, -0.8f, 0}).x);
  };
  for (int f = 0; f < 60 && feet_apart() < 0.5f; ++f) session_->frame();
  EXPECT_GT(feet_apart(), 0.5f) << "mid-stride, one foot ahead of the other";
  const Picture stride = picture("walker_stride");
  const Vec3 hips = session_->obj("PacerHips").position();
  EXPECT_GT(hips.x, session_->obj("Walker").position().x + 0.8f) << "paced along its path";
  EXPECT_GT(around(stride, hips + Vec3(0, 0.45f, 0), 0.12f, coat_ochre), 20) << "the coat";
  EXPECT_GT(around(stride, point_of("PacerLegL", {0, -0.6f, 0}), 0.06f, trouser_blue), 4) << "the left leg";
  EXPECT_GT(around(stride, point_of("PacerLegR", {0, -0.6f, 0}), 0.06f, trouser_blue), 4) << "the right leg";

  // The boss at rest, far from the player: its chest purple, its fists hanging below its shoulders.
  SceneObject& boss_object = session_->obj("Boss");
  const Vec3 chest = boss_object.position() + Vec3(0, 2.7f, 0);
  EXPECT_GT(around(line, chest, 0.3f, boss_purple), 100) << "the boss's chest";
  EXPECT_LT(point_of("BossArmL", {0, -1.8f, 0.15f}).y, point_of("BossArmL", {0, 0, 0}).y - 1.0f);

  // The player comes close: the boss rears up and raises its fists above its head.
  session_->obj("Player").set_position({-1.5f, 1.0f, -1.0f});
  session_->wait(1.0);
  const Picture threat = picture("boss_threat");
  for (const char* arm : {"BossArmL", "BossArmR"}) {
    const Vec3 fist = point_of(arm, {0, -1.8f, 0.15f});
    EXPECT_GT(fist.y, point_of("BossHead", {0, 0.3f, 0}).y) << arm << " raised";
    EXPECT_GT(around(threat, fist, 0.25f, boss_purple), 30) << arm << "'s fist drawn where it is";
  }

  // The killing hit: Ol plays, and the boss lies on its back, its chest gone from where it stood.
  boss_object.find<boss>()->DarbeVur(100.0f);
  session_->frame();
  EXPECT_EQ(boss_object.find<AnimationComponent>()->state(), "Ol");
  session_->obj("Player").set_position({0.0f, 1.0f, -9.0f});
  session_->wait(3.0);
  const Picture dead = picture("boss_dead");
  EXPECT_LT(around(dead, chest, 0.3f, boss_purple), 10) << "no longer standing";
  EXPECT_LT(point_of("BossHead", {0, 0.3f, 0}).y, 1.2f) << "the head on the ground";
  EXPECT_GT(around(dead, point_of("BossBody", {0, 1.0f, 0}), 0.3f, boss_purple), 100) << "the body lies there";
}

INSTANTIATE_TEST_SUITE_P(Contexts, PropsScreenshot, ::testing::Values(GlApi::desktop_core, GlApi::es),
                         [](const ::testing::TestParamInfo<GlApi>& info) {
                           return std::string(testing::api_name(info.param));
                         });

}  // namespace
}  // namespace horde
