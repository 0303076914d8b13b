// The full-screen passes a frame draws after the world: an image effect at its declared identity
// draws nothing and the world goes straight to the screen; off it, the effect is one pass that
// writes the screen itself; the post-processing profile costs no pass of its own; a world image
// of another size than the window's reaches it through one copy. Real renderer, offscreen GL.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <memory>

#include "frontend/Brightness.h"
#include "platform/Graphics.h"
#include "render/GraphicsContext.h"
#include "render/Renderer.h"
#include "support/GlDriver.h"
#include "support/Play.h"

namespace horde::testing {
namespace {

using render::GraphicsContext;

TEST(FramePasses, AnEffectAtItsIdentityAndTheGradeCostNoPass) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0);
  render::GraphicsOptions options;
  options.width = 320;
  options.height = 180;
  options.vsync = false;
  std::string error;
  auto context = GraphicsContext::open(options, &error);
  if (!context) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    GTEST_SKIP() << "no GL context: " << error;
  }
  pin_gl_driver();
  {
    render::Renderer renderer(*context);
    PlaySession session(HORDE_CONTENT_DIR);
    renderer.set_quality(&session.runtime.quality());
    session.runtime.open_scene(1);
    session.frames(3);
    // After the panel's set-up, which chooses the last level: High draws the window's size.
    session.runtime.quality().set_level(1, true);
    auto& effect = session.on<Brightness>("PlayerCamera");
    ASSERT_TRUE(effect.enabled());
    auto draw = [&](float brightness) {
      effect.brightness = brightness;
      session.frame();
      renderer.draw(*session.runtime.scene(), {320, 180});
      return renderer.stats();
    };
    const render::RenderStats identity = draw(1.0f);
    const render::RenderStats brighter = draw(1.5f);
    EXPECT_FALSE(identity.post_profile.empty()) << "the level's look applies";
    EXPECT_EQ(identity.image_effects, 1);
    EXPECT_EQ(brighter.image_effects, 1);
    EXPECT_EQ(identity.image_passes, 0) << "the world straight to the screen";
    // At 1.5 the world goes to an image and the effect draws it onto the screen, with no copy.
    EXPECT_EQ(brighter.image_passes, 1);
    effect.set_enabled(false);
    EXPECT_EQ(draw(1.5f).image_passes, 0) << "no effect: straight to the screen";
    session.runtime.quality().set_level(0, true);  // Ultra's larger world image needs the copy down
    EXPECT_EQ(draw(1.0f).image_passes, 1);
    EXPECT_EQ(render::gl_errors(), "");
  }
  context.reset();
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace
}  // namespace horde::testing
