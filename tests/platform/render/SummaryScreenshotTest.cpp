// The game-over summary with a new record, drawn by the real renderer and UI with no display
// (SDL's offscreen driver, or the SDL_VIDEODRIVER named) at 16:9 and at a phone's 19.5:9, in a
// GL 3.3 core and a GL ES 3.0 context: saved under screenshots/ in the build folder and checked
// for what the player must see in it, beside the game-over buttons and clear of them.

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/InputScript.h"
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

constexpr glm::ivec2 kWide{1280, 720};   // 16:9
constexpr glm::ivec2 kPhone{1560, 720};  // 19.5:9

using testing::Picture;
using testing::Rgb;

// "New record"'s gold, and the summary's white text.
bool gold(Rgb c) { return c.r > 200 && c.g > 160 && c.g < 235 && c.b < 110; }
bool white(Rgb c) { return c.r > 220 && c.g > 220 && c.b > 220; }

class SummaryScreenshot : public testing::GlSurfaceTest<GlApi> {
 protected:
  void SetUp() override {
    std::string error;
    if (!open_surface("Horde summary screenshot", kPhone, GetParam(), error))
      GTEST_SKIP() << "no GL context of this flavour here: " << error;
  }
  void TearDown() override {
    session_.reset();
    ui_.reset();
    renderer_.reset();
    context_.reset();
  }

  Picture picture(glm::ivec2 size) {
    renderer_->draw(*session_->runtime.scene(), size);
    ui_->draw(*session_->runtime.scene(), size, 1.0f / 60.0f);
    Picture p{render::read_pixels(size), size};
    EXPECT_EQ(render::gl_errors(), "");
    return p;
  }
  void save(const Picture& p, const std::string& name) {
    testing::save_screenshot(p.rgba, p.size,
                             name + "_" + std::to_string(p.size.x) + "x" + std::to_string(p.size.y) + "_" +
                                 testing::api_name(GetParam()));
  }
  ui::UiDrawer::PixelRect rect_of(const char* name, glm::ivec2 size) {
    SceneObject& o = *session_->runtime.scene()->find_by_name(name);
    const UiRect r = o.find<HudLabel>() ? o.find<HudLabel>()->rect : o.find<Button>()->rect;
    return ui::UiDrawer::place(r.x, r.y, r.width, r.height, r.anchor_x, r.anchor_y, size);
  }

  std::unique_ptr<testing::PlaySession> session_;
};

// A short first run: a few shots at the boss across the arena (hits) and into the sky (misses),
// then five hits on the player end it. The first run of a level sets its records.
TEST_P(SummaryScreenshot, TheGameOverSummaryWithANewRecordSitsBesideTheButtons) {
  for (const glm::ivec2 size : {kWide, kPhone}) {
    SCOPED_TRACE(std::to_string(size.x) + "x" + std::to_string(size.y));
    session_ = std::make_unique<testing::PlaySession>(HORDE_CONTENT_DIR);
    renderer_->set_quality(&session_->runtime.quality());
    session_->runtime.open_scene(1);
    session_->frames(2);
    for (const Vec3 aim : {Vec3(0, 0, 1), Vec3(0, 0, 1), Vec3(0, 1, 0.2f), Vec3(0, 0, 1)}) {
      ScriptCommand look{};
      look.kind = ScriptCommand::Kind::Look;
      look.vector = aim;
      std::string warning;
      session_->runtime.frame(script_frame({look}, 1.0f / 60.0f, warning));
      session_->tap(Key::Mouse0);
      session_->wait(0.3);
    }
    session_->wait(20.0);
    for (int i = 0; i < 5; ++i) session_->call("Controller", "kontrol", "DarbeAl");
    session_->frames(2);
    ASSERT_TRUE(session_->obj("GameOverCanvas").active_self());
    ASSERT_EQ(session_->obj("SummaryRecord").find<HudLabel>()->text, "New record");
    EXPECT_EQ(session_->obj("SummaryAccuracy").find<HudLabel>()->text, "Accuracy 75%");

    const Picture p = picture(size);
    save(p, "game_over_summary");
    // "New record" in gold where its label sits, the figures in white below it.
    EXPECT_GT(p.count(rect_of("SummaryRecord", size), gold), 150);
    for (const char* line : {"SummaryScore", "SummaryTime", "SummaryShots", "SummaryAccuracy"})
      EXPECT_GT(p.count(rect_of(line, size), white), 60) << line;
    // On screen whole, and clear of the level's own buttons.
    for (const char* line : {"SummaryRecord", "SummaryScore", "SummaryBest"}) {
      const auto r = rect_of(line, size);
      EXPECT_GE(r.position.x, 0.0f) << line;
      EXPECT_LE(r.position.x + r.size.x, static_cast<float>(size.x)) << line;
      const auto button = rect_of("GameOverRestart", size);
      EXPECT_GT(r.position.x, button.position.x + button.size.x) << line << " lies over the buttons";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Contexts, SummaryScreenshot, ::testing::Values(GlApi::desktop_core, GlApi::es),
                         [](const ::testing::TestParamInfo<GlApi>& info) {
                           return std::string(info.param == GlApi::es ? "GlEs3" : "GlCore33");
                         });

}  // namespace
}  // namespace horde
