// Pictures of the fight's feedback on the first level, drawn by the real renderer and UI with
// no display (SDL's offscreen driver over EGL, or the SDL_VIDEODRIVER named), at 16:9 and at a
// phone's 19.5:9, in a GL 3.3 core and a GL ES 3.0 context. Each is saved under screenshots/
// in the build folder and checked for what the player must see in it.

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "enemies/dusman.h"
#include "hooks/SceneHooks.h"
#include "level/kontrol.h"
#include "platform/SceneObject.h"
#include "render/GraphicsContext.h"
#include "render/Renderer.h"
#include "scene/RunningScene.h"
#include "support/GlSurface.h"
#include "support/Picture.h"
#include "support/Play.h"
#include "ui/UiDrawer.h"

namespace horde {
namespace {

using render::GlApi;
using render::GraphicsContext;

using testing::Picture;
using testing::Rgb;

// The hurt's red: red well above green and blue.
bool hurt_red(Rgb c) { return c.r > 90 && c.r > c.g + 50 && c.r > c.b + 50; }
// The hit marker's white.
bool marker_white(Rgb c) { return c.r > 215 && c.g > 215 && c.b > 215; }
// The kill marker's red, brighter than the vignette's.
bool marker_red(Rgb c) { return c.r > 180 && c.g < 90 && c.b < 90; }

constexpr glm::ivec2 kWide{1280, 720};   // 16:9
constexpr glm::ivec2 kPhone{1560, 720};  // 19.5:9

class FeedbackScreenshot : public testing::GlSurfaceTest<GlApi> {
 protected:
  void SetUp() override {
    // The surface of the widest picture: an offscreen window keeps the size it was made with,
    // so the 16:9 picture is drawn inside it.
    std::string error;
    if (!open_surface("Horde feedback screenshot", kPhone, GetParam(), error))
      GTEST_SKIP() << "no GL context of this flavour here: " << error;
  }

  /// The first level with no waves, the rifle in hand, looking along +z.
  void open_level() {
    session_ = std::make_unique<testing::PlaySession>(HORDE_CONTENT_DIR);
    renderer_->set_quality(&session_->runtime.quality());
    session_->runtime.open_scene(1);
    session_->runtime.scene()->find_by_name("Director")->set_active(false);
    session_->on<kontrol>("Controller").Dusmancikmasuresi = 1e6f;
    session_->frames(30);
  }
  Scene& scene() { return *session_->runtime.scene(); }
  const FeedbackState& feedback() { return *SceneHooks::of(scene()).feedback(); }

  SceneObject& zombie_at(Vec3 at) {
    SceneObject& z = scene().spawn(session_->on<kontrol>("Controller").dusmanlar[0], at, look_rotation(Vec3(0, 0, -1)));
    return z;
  }

  Picture picture(glm::ivec2 size) {
    renderer_->draw(scene(), size);
    ui_->draw(scene(), size, 1.0f / 60.0f);
    Picture p{render::read_pixels(size), size};
    EXPECT_EQ(render::gl_errors(), "");
    return p;
  }
  Picture world(glm::ivec2 size) {
    renderer_->draw(scene(), size);
    Picture p{render::read_pixels(size), size};
    EXPECT_EQ(render::gl_errors(), "");
    return p;
  }
  // Pixels in a square of `half` pixels round `centre` that differ from `other`'s by more than
  // `threshold` in any channel.
  static int differing(const Picture& a, const Picture& b, glm::vec2 centre, float half, int threshold = 25) {
    return a.differing(b, centre - half, centre + half, threshold);
  }
  void save(const Picture& p, const std::string& name) {
    testing::save_screenshot(p.rgba, p.size,
                             name + "_" + std::to_string(p.size.x) + "x" + std::to_string(p.size.y) + "_" +
                                 testing::api_name(GetParam()));
  }

  // The marker's arms lie on the diagonals out from the centre, past the crosshair's gap.
  static float marker_share(const Picture& p, const std::function<bool(Rgb)>& test) {
    const float s = ui::UiDrawer::layout_scale(p.size);
    const glm::vec2 c = glm::vec2(p.size) * 0.5f;
    int hits = 0, points = 0;
    for (const glm::vec2 d : {glm::vec2(1, 1), glm::vec2(1, -1), glm::vec2(-1, 1), glm::vec2(-1, -1)}) {
      for (float r = std::max(6.0f, 12.0f * s) + 3.0f; r < std::max(6.0f, 12.0f * s) + std::max(8.0f, 18.0f * s) - 1.0f;
           r += 1.0f) {
        const glm::vec2 at = c + d * (r * 0.70710678f);
        hits += p.count(at - 1.0f, at + 1.0f, test) > 0;
        ++points;
      }
    }
    return static_cast<float>(hits) / static_cast<float>(points);
  }

  std::unique_ptr<testing::PlaySession> session_;
};

// A rifle shot into a zombie puts white arms on the crosshair's diagonals; the shot that kills
// one puts longer red arms there. Before the shot the diagonals hold neither.
TEST_P(FeedbackScreenshot, HitAndKillMarkersCrossTheCrosshair) {
  for (const glm::ivec2 size : {kWide, kPhone}) {
    SCOPED_TRACE(std::to_string(size.x) + "x" + std::to_string(size.y));
    open_level();
    const Vec3 eye = session_->obj("PlayerCamera").position();
    SceneObject& zombie = zombie_at(Vec3(eye.x, 0.0f, eye.z + 8.0f));
    const Vec3 aim = zombie.position() + Vec3(0.0f, 1.0f, 0.0f) - eye;
    session_->look(aim);
    const Picture before = picture(size);
    EXPECT_LT(marker_share(before, marker_white), 0.2f);
    EXPECT_LT(marker_share(before, marker_red), 0.05f);

    session_->look(aim, {{Key::Mouse0, true}});
    ASSERT_EQ(feedback().marker, FeedbackState::Marker::Hit);
    const Picture hit = picture(size);
    save(hit, "feedback_hit_marker");
    EXPECT_GT(marker_share(hit, marker_white), 0.8f);

    // The next shot kills: the rifle fires a press at a time, 0.12 s apart.
    session_->look(aim, {{Key::Mouse0, false}});
    zombie.find<dusman>()->health = 1.0f;
    session_->frames(10);
    session_->look(aim, {{Key::Mouse0, true}});
    ASSERT_EQ(feedback().marker, FeedbackState::Marker::Kill);
    const Picture kill = picture(size);
    save(kill, "feedback_kill_marker");
    EXPECT_GT(marker_share(kill, marker_red), 0.8f);
    EXPECT_LT(marker_share(kill, marker_white), 0.2f);
  }
}

// A zombie against the player's left side reddens the left edge, not the right; one behind
// reddens the bottom edge and draws an arc below the crosshair, pointing back at it.
TEST_P(FeedbackScreenshot, TheHurtVignetteShowsTheSideOfTheZombie) {
  struct Case {
    const char* name;
    Vec3 offset;  // from the player, looking along +z (right is +x)
  };
  for (const glm::ivec2 size : {kWide, kPhone}) {
    for (const Case& c : {Case{"left", Vec3(-0.7f, 0, 0)}, Case{"behind", Vec3(0, 0, -0.7f)}}) {
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(size.x) + "x" + std::to_string(size.y));
      open_level();
      session_->look({0.0f, 0.0f, 1.0f});
      const Picture calm = picture(size);
      const Vec3 player = session_->obj("Player").position();
      zombie_at(Vec3(player.x, 0.0f, player.z) + c.offset);
      const float before = session_->on<kontrol>("Controller").saglik;
      for (int i = 0; i < 60 && session_->on<kontrol>("Controller").saglik == before; ++i) session_->frame();
      ASSERT_LT(session_->on<kontrol>("Controller").saglik, before) << "the zombie never hurt the player";
      ASSERT_EQ(std::string(feedback().hurt_side()), c.name);
      const Picture hurt = picture(size);
      save(hurt, std::string("feedback_hurt_") + c.name);

      const glm::vec2 sz(size);
      const float edge = 0.04f * sz.y;
      const auto left = [&](const Picture& p) { return p.share({0, 0.2f * sz.y}, {edge, 0.8f * sz.y}, hurt_red); };
      const auto right = [&](const Picture& p) { return p.share({sz.x - edge, 0.2f * sz.y}, {sz.x, 0.8f * sz.y}, hurt_red); };
      const auto bottom = [&](const Picture& p) { return p.share({0.3f * sz.x, sz.y - edge}, {0.7f * sz.x, sz.y}, hurt_red); };
      const auto top = [&](const Picture& p) { return p.share({0.3f * sz.x, 0}, {0.7f * sz.x, edge}, hurt_red); };
      EXPECT_LT(left(calm) + right(calm) + bottom(calm) + top(calm), 0.1f) << "no red before the hurt";
      if (std::string(c.name) == "left") {
        EXPECT_GT(left(hurt), 0.9f);
        EXPECT_LT(right(hurt), 0.05f);
      } else {
        EXPECT_GT(bottom(hurt), 0.9f);
        EXPECT_LT(top(hurt), 0.05f);
        // The arc: red straight below the crosshair at its radius, none above it.
        const glm::vec2 mid = sz * 0.5f;
        const float radius = 0.3f * std::min(sz.x, sz.y);
        EXPECT_GT(hurt.share(mid + glm::vec2(-20, radius - 4), mid + glm::vec2(20, radius + 4), hurt_red), 0.8f);
        EXPECT_LT(hurt.share(mid + glm::vec2(-20, -radius - 4), mid + glm::vec2(20, -radius + 4), hurt_red), 0.05f);
      }
    }
  }
}

// Below 30 health every edge beats red.
TEST_P(FeedbackScreenshot, LowHealthRedsEveryEdge) {
  for (const glm::ivec2 size : {kWide, kPhone}) {
    open_level();
    session_->on<kontrol>("Controller").saglik = 20.0f;
    session_->frame();
    ASSERT_TRUE(feedback().low_health);
    const Picture low = picture(size);
    save(low, "feedback_low_health");
    const glm::vec2 sz(size);
    const float e = 0.02f * sz.y;
    EXPECT_GT(low.share({0, 0.3f * sz.y}, {e, 0.7f * sz.y}, hurt_red), 0.9f);
    EXPECT_GT(low.share({sz.x - e, 0.3f * sz.y}, {sz.x, 0.7f * sz.y}, hurt_red), 0.9f);
    EXPECT_GT(low.share({0.3f * sz.x, 0}, {0.7f * sz.x, e}, hurt_red), 0.9f);
    EXPECT_GT(low.share({0.3f * sz.x, sz.y - e}, {0.7f * sz.x, sz.y}, hurt_red), 0.9f);
  }
}

// A rifle shot 20 m off: on the wall a dust puff and then a dark mark that is still there
// seconds later; on the floor the puff rises where the shot struck.
TEST_P(FeedbackScreenshot, BulletImpactsReadAtTwentyMetres) {
  struct Case {
    const char* name;
    Vec3 place;  // the player's feet
    Vec3 aim;
  };
  for (const Case& c : {Case{"wall", Vec3(8.0f, 1.0f, -0.25f), Vec3(0.0f, 0.0f, 1.0f)},
                        Case{"floor", Vec3(8.0f, 1.0f, -10.0f), Vec3(0.0f, -1.6f, 20.0f)}}) {
    SCOPED_TRACE(c.name);
    open_level();
    session_->obj("Player").set_position(c.place);
    session_->look(c.aim);
    session_->look(c.aim);
    const float distance = 20.0f;
    const Vec3 eye = session_->obj("PlayerCamera").position();
    const Vec3 struck = eye + glm::normalize(c.aim) * (std::string(c.name) == "wall" ? 20.0f : glm::length(c.aim));
    EXPECT_NEAR(glm::distance(eye, struck), distance, 0.5f);
    const Picture before = world(kWide);
    session_->look(c.aim, {{Key::Mouse0, true}});
    session_->look(c.aim, {{Key::Mouse0, false}});
    const auto marks = session_->copies("ImpactEffect");
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_NEAR(glm::distance(marks[0]->position(), struck), 0.0f, 0.05f) << "the shot struck the " << c.name;
    for (int i = 0; i < 18; ++i) session_->frame();  // 0.3 s: the flash and the kick are over
    const Picture puff = world(kWide);
    save(puff, std::string("impact_") + c.name + "_20m_puff");
    EXPECT_GT(differing(puff, before, glm::vec2(kWide) * 0.5f, 14.0f), 40) << "the dust puff";
    if (std::string(c.name) == "wall") {
      session_->wait(3.0);
      const Picture mark = world(kWide);
      save(mark, "impact_wall_20m_mark");
      EXPECT_GT(differing(mark, before, glm::vec2(kWide) * 0.5f, 8.0f), 20) << "the mark, 3 s on";
      session_->wait(3.5);
      EXPECT_EQ(session_->copies("ImpactEffect").size(), 0u) << "gone after its 6 s";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Contexts, FeedbackScreenshot, ::testing::Values(GlApi::desktop_core, GlApi::es),
                         [](const ::testing::TestParamInfo<GlApi>& info) {
                           return std::string(info.param == GlApi::es ? "GlEs3" : "GlCore33");
                         });

}  // namespace
}  // namespace horde
