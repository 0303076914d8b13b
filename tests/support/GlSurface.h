#pragma once
// A fixture base for tests that draw with the real renderer. The suite holds SDL's video open,
// as a game does for its whole run: one display connection, not one per picture (an X server
// may refuse a connection made as the last one closes). Each test opens its own GL context with
// a renderer and a UI drawer on it.

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "render/GraphicsContext.h"
#include "render/Renderer.h"
#include "support/GlDriver.h"
#include "ui/UiDrawer.h"

namespace horde::testing {

/// "gles3" or "gl33": how a test's name and its pictures' files say which context drew them.
inline const char* api_name(render::GlApi api) { return api == render::GlApi::es ? "gles3" : "gl33"; }

/// Writes a picture to screenshots/NAME.png in the build folder, kept for a person to look at.
inline void save_screenshot(const std::vector<unsigned char>& rgba, glm::ivec2 size, const std::string& name) {
  const auto dir = std::filesystem::current_path() / "screenshots";
  std::filesystem::create_directories(dir);
  const auto file = dir / (name + ".png");
  EXPECT_TRUE(render::write_png(file.string(), rgba, size)) << file;
}

template <class Param>
class GlSurfaceTest : public ::testing::TestWithParam<Param> {
 protected:
  static void SetUpTestSuite() {
    // No display needed: offscreen over EGL unless the caller chose a driver (x11 under Xvfb).
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    video_ = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  }
  static void TearDownTestSuite() {
    if (video_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    video_ = false;
  }

  /// Opens a context of `api` at `size` (no vsync), then the renderer and the UI drawer on it.
  /// False, with `error` set, when no such context can be made here.
  bool open_surface(const std::string& title, glm::ivec2 size, render::GlApi api, std::string& error) {
    render::GraphicsOptions options;
    options.title = title;
    options.width = size.x;
    options.height = size.y;
    options.api = api;
    options.vsync = false;
    context_ = render::GraphicsContext::open(options, &error);
    if (!context_) return false;
    pin_gl_driver();
    renderer_ = std::make_unique<render::Renderer>(*context_);
    ui_ = std::make_unique<ui::UiDrawer>(*context_);
    return true;
  }

  static inline bool video_ = false;
  std::unique_ptr<render::GraphicsContext> context_;
  std::unique_ptr<render::Renderer> renderer_;
  std::unique_ptr<ui::UiDrawer> ui_;
};

}  // namespace horde::testing
