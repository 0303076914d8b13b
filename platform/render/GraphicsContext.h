#pragma once
// A window with an OpenGL context: desktop GL 3.3 core or GL ES 3.0, the same renderer code on
// both. Works on a real display, under Xvfb (SDL_VIDEODRIVER=x11) and with no display at all
// (SDL_VIDEODRIVER=offscreen, through EGL). Platform-internal: the window loop and the tests
// own one; game code never sees it.
//
// A drawn frame, after the runtime's frame has run:
//   const glm::ivec2 size = context.drawable_size();
//   renderer.draw(*runtime.scene(), size);     // world, through the post pass, to the window
//   ui.draw(*runtime.scene(), size, real_dt);  // canvases and crosshair over it
//   context.swap();

#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

struct SDL_Window;

namespace horde::render {

enum class GlApi {
  desktop_core,  // OpenGL 3.3 core profile
  es,            // OpenGL ES 3.0
};

struct GraphicsOptions {
  std::string title = "Horde";
  int width = 1280, height = 720;  // window size in screen units
  GlApi api = GlApi::desktop_core;
  bool resizable = true;
  bool hidden = false;  // for tests and benchmarks on a display
  bool vsync = true;
  bool fullscreen = false;  // desktop-sized borderless fullscreen
};

class GraphicsContext {
 public:
  /// Opens the window and makes its context current. Returns nullptr and sets `error` (when
  /// given) to one line saying why when no window or context can be made; SDL's video
  /// subsystem is left as it was found then.
  static std::unique_ptr<GraphicsContext> open(const GraphicsOptions& options, std::string* error = nullptr);
  ~GraphicsContext();
  GraphicsContext(const GraphicsContext&) = delete;
  GraphicsContext& operator=(const GraphicsContext&) = delete;

  SDL_Window* window() const { return window_; }
  GlApi api() const { return api_; }
  /// The first line of every shader: "#version 330 core" or "#version 300 es".
  const std::string& shader_header() const { return shader_header_; }
  /// Size of the default framebuffer in pixels (differs from the window size on high-DPI).
  glm::ivec2 drawable_size() const;
  /// The GL_RENDERER and GL_VERSION strings, for logs and benchmark lines.
  std::string describe() const;

  void make_current();
  /// Waits until the GPU has finished every command given so far (for timing).
  void finish();
  void set_vsync(bool on);
  void swap();

 private:
  GraphicsContext() = default;
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;  // SDL_GLContext
  GlApi api_ = GlApi::desktop_core;
  std::string shader_header_;
};

/// Reads the default framebuffer (or the bound one) as tightly packed RGBA rows, top row first.
std::vector<unsigned char> read_pixels(glm::ivec2 size);
/// Writes RGBA rows (top row first) as a PNG; false when the file cannot be written.
bool write_png(const std::string& path, const std::vector<unsigned char>& rgba, glm::ivec2 size);

}  // namespace horde::render

namespace horde::render {
/// Drains GL's error flags: empty when there were none, else their names ("GL_INVALID_ENUM").
std::string gl_errors();
}  // namespace horde::render
