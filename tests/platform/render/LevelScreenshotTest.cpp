// Pictures of the first level's layout, drawn by the real renderer with no display (SDL's
// offscreen driver over EGL, or the SDL_VIDEODRIVER named) in a GL 3.3 core and a GL ES 3.0
// context: the level from the start and from two other places, each with the landmarks a player
// finds their way by in sight, and a zombie 30 m off that stands out from whatever is behind it
// at the lowest quality level. Saved under screenshots/ in the build folder.

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "enemies/dusman.h"
#include "level/kontrol.h"
#include "platform/Graphics.h"
#include "platform/SceneObject.h"
#include "render/GraphicsContext.h"
#include "render/Renderer.h"
#include "scene/RunningScene.h"
#include "support/GlSurface.h"
#include "support/Play.h"

namespace horde {
namespace {

using render::GlApi;

struct Picture {
  std::vector<unsigned char> rgba;
  glm::ivec2 size{0};

  glm::vec3 at(int x, int y) const {
    const unsigned char* p = &rgba[(static_cast<std::size_t>(y) * size.x + x) * 4];
    return {p[0], p[1], p[2]};
  }
  /// Calls `f` with every pixel of [from, to), clipped to the picture; returns how many.
  template <class F>
  int each(glm::vec2 from, glm::vec2 to, F f) const {
    const int x0 = std::max(0, static_cast<int>(from.x)), x1 = std::min(size.x, static_cast<int>(to.x));
    const int y0 = std::max(0, static_cast<int>(from.y)), y1 = std::min(size.y, static_cast<int>(to.y));
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) f(at(x, y), x, y);
    return std::max(0, x1 - x0) * std::max(0, y1 - y0);
  }
  /// Pixels of the rectangle that differ from `other`'s by more than `threshold` in a channel.
  int differing(const Picture& other, glm::vec2 from, glm::vec2 to, float threshold) const {
    int n = 0;
    each(from, to, [&](glm::vec3 c, int x, int y) {
      const glm::vec3 d = glm::abs(c - other.at(x, y));
      n += std::max({d.r, d.g, d.b}) > threshold ? 1 : 0;
    });
    return n;
  }
  glm::vec3 mean(glm::vec2 from, glm::vec2 to) const {
    glm::vec3 sum(0.0f);
    const int n = each(from, to, [&](glm::vec3 c, int, int) { sum += c; });
    return n ? sum / static_cast<float>(n) : sum;
  }
};

// The walker's skin and clothes: green well above red and blue.
bool zombie_green(glm::vec3 c) { return c.g > c.r + 15 && c.g > c.b + 15; }

using testing::api_name;

class LevelScreenshot : public testing::GlSurfaceTest<GlApi> {
 protected:
  static constexpr glm::ivec2 kSize{1280, 720};

  void SetUp() override {
    std::string error;
    if (!open_surface("Horde level screenshot", kSize, GetParam(), error))
      GTEST_SKIP() << "no GL context of this flavour here: " << error;
    session_ = std::make_unique<testing::PlaySession>(HORDE_CONTENT_DIR);
    renderer_->set_quality(&session_->runtime.quality());
    // The yard as a player first meets it, without the waves coming in.
    session_->runtime.open_scene(1);
    session_->obj("Director").set_active(false);
    session_->on<kontrol>("Controller").Dusmancikmasuresi = 1e6f;
    session_->frames(3);
  }
  Scene& scene() { return *session_->runtime.scene(); }

  /// Stands the player's feet at `feet` and turns the player and its camera to look along
  /// `direction` (level, or pitched by its y).
  void stand(Vec3 feet, Vec3 direction) {
    SceneObject& player = session_->obj("Player");
    player.set_position(feet + Vec3(0.0f, 1.0f, 0.0f));
    player.set_rotation(look_rotation(Vec3(direction.x, 0.0f, direction.z)));
    session_->obj("PlayerCamera").set_rotation(look_rotation(direction));
    session_->frame();
  }
  Picture world() {
    renderer_->draw(scene(), kSize);
    Picture p{render::read_pixels(kSize), kSize};
    EXPECT_EQ(render::gl_errors(), "");
    return p;
  }
  void save(const Picture& p, const std::string& name) {
    testing::save_screenshot(p.rgba, p.size, name + "_" + api_name(GetParam()));
  }
  glm::vec2 on_screen(glm::vec3 world_point) {
    const glm::vec4 clip = renderer_->view_projection() * glm::vec4(world_point, 1.0f);
    const glm::vec2 ndc = glm::vec2(clip) / clip.w;
    return {(ndc.x * 0.5f + 0.5f) * kSize.x, (0.5f - ndc.y * 0.5f) * kSize.y};
  }

  std::unique_ptr<testing::PlaySession> session_;
};

// From the start and from two other places: each landmark named is in sight there (the picture
// changes where it stands when it is taken away), not hidden behind the cover in between.
TEST_P(LevelScreenshot, TheFirstLevelFromTheStartAndTwoOtherPlaces) {
  session_->runtime.quality().set_level(1, true);  // High, as the panel lists it
  struct View {
    const char* name;
    Vec3 feet, direction;
    std::vector<const char*> landmarks;
  };
  const Vec3 start = session_->obj("Player").position() - Vec3(0.0f, 1.0f, 0.0f);
  const View views[] = {
      {"level1_start", start, {0, 0, 1}, {"Boss", "BossDais", "Walkway", "WalkwayParapetNorth", "RuinWallEast"}},
      {"level1_walkway", {-16.8f, 1.5f, 12.0f}, {1, -0.2f, -0.9f}, {"StoreEastDoor", "StoreSouthRoof", "RuinWallEast", "BarrierWest"}},
      {"level1_dais", {3.0f, 0.5f, 14.0f}, {0, -0.05f, -1}, {"RuinWallWest", "StoreEastDoor", "StoreEastRoof", "Crate1"}},
  };
  for (const View& v : views) {
    SCOPED_TRACE(v.name);
    stand(v.feet, v.direction);
    const Picture seen = world();
    save(seen, v.name);
    for (const char* landmark : v.landmarks) {
      SceneObject& o = session_->obj(landmark);
      o.set_active(false);
      const Picture without = world();
      o.set_active(true);
      const int changed = seen.differing(without, {0, 0}, kSize, 30);
      EXPECT_GT(changed, 100) << landmark << " in sight";
    }
  }
}

// At the Low level (half the pixels, no shadows, the shortest view) a walker 30 m off, in front
// of the boss's dais, the walkway and the north wall, is green where it stands and clearly
// unlike what stands behind it.
TEST_P(LevelScreenshot, AZombieThirtyMetresOffStandsOutAtLow) {
  QualitySettings& quality = session_->runtime.quality();
  quality.set_level(static_cast<int>(quality.levels().size()) - 1, true);
  ASSERT_EQ(quality.levels().back().name, "Low");
  struct View {
    const char* name;
    Vec3 feet, direction;
  };
  const View views[] = {{"zombie_30m_dais", {0.0f, 0.0f, -18.0f}, {0, 0, 1}},
                        {"zombie_30m_walkway", {16.0f, 0.0f, 10.0f}, {-1, 0, 0}},
                        {"zombie_30m_wall", {-8.0f, 0.0f, -18.0f}, {0, 0, 1}}};
  for (const View& v : views) {
    SCOPED_TRACE(v.name);
    stand(v.feet, v.direction);
    const Vec3 at = v.feet + glm::normalize(v.direction) * 30.0f;
    SceneObject& zombie = scene().spawn(session_->obj("ZombieWalker"), at, look_rotation(-v.direction));
    session_->frame();
    const Picture with = world();
    zombie.set_active(false);
    const Picture without = world();
    zombie.set_active(true);
    save(with, v.name);

    const glm::vec2 feet = on_screen(at), head = on_screen(at + Vec3(0, 1.8f * zombie.local_scale().y, 0));
    const float tall = feet.y - head.y;
    EXPECT_GT(tall, 25.0f) << "pixels from feet to head on the screen";
    // The torso: a box round the chest, a fifth of the body's height across.
    const glm::vec2 chest = on_screen(at + Vec3(0, 1.15f * zombie.local_scale().y, 0)), half(tall * 0.1f);
    int green = 0, behind_green = 0;
    const int area = with.each(chest - half, chest + half, [&](glm::vec3 c, int, int) { green += zombie_green(c); });
    without.each(chest - half, chest + half, [&](glm::vec3 c, int, int) { behind_green += zombie_green(c); });
    EXPECT_GT(green, area * 0.6f) << "the zombie's green";
    EXPECT_LT(behind_green, area * 0.1f) << "the background is not green";
    EXPECT_GT(with.differing(without, chest - half, chest + half, 20), area * 0.8f);
    const float apart = glm::length(with.mean(chest - half, chest + half) - without.mean(chest - half, chest + half));
    std::printf("%s: %d px tall, green %d/%d, differing %d, apart %.1f\n", v.name, static_cast<int>(tall), green, area,
                with.differing(without, chest - half, chest + half, 20), apart);
    EXPECT_GT(apart, 28.0f) << "mean colour of the torso against what is behind it";
    scene().remove(zombie);
    session_->frame();
  }
}

INSTANTIATE_TEST_SUITE_P(Contexts, LevelScreenshot, ::testing::Values(GlApi::desktop_core, GlApi::es),
                         [](const ::testing::TestParamInfo<GlApi>& info) { return std::string(api_name(info.param)); });

}  // namespace
}  // namespace horde
