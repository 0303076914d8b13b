/*
 * Brings up SDL video, a window and a GL context, in that order, and takes them down in reverse.
 * open() undoes the finished steps itself when a later one fails; once the object exists, its
 * destructor does so. The free functions work on whichever context is current: read_pixels()
 * fetches a frame in the row order write_png() expects, and gl_errors() empties the error flags.
 */
#include "render/GraphicsContext.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <stb_image_write.h>

#include <cstring>

namespace horde::render {

std::unique_ptr<GraphicsContext> GraphicsContext::open(const GraphicsOptions& options, std::string* error) {
  // Reports and returns null but releases nothing, so each caller cleans up first.
  auto fail = [error](const std::string& why) -> std::unique_ptr<GraphicsContext> {
    if (error) *error = why;
    return nullptr;
  };
  // An X server (Xvfb especially) may refuse a connection for a moment right after another
  // client closed: a few short retries, then give up.
  bool video = false;
  for (int attempt = 0; attempt < 4 && !video; ++attempt) {
    // Waits 50, 100 and 150 ms before the second, third and fourth attempts, 300 ms at worst.
    if (attempt > 0) SDL_Delay(50 * attempt);
    video = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  }
  if (!video) return fail(std::string("no video device: ") + SDL_GetError());

  // SDL keeps these attributes between windows, so an earlier context's choices are dropped first.
  // They must all be set before SDL_CreateWindow, which may already pick the pixel format by them.
  SDL_GL_ResetAttributes();
  if (options.api == GlApi::es) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  } else {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  }
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  // The world is drawn into its own target with depth; the window needs colour only, but some
  // drivers give no visual without a depth buffer.
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);

  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (options.hidden) flags |= SDL_WINDOW_HIDDEN;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_Window* window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        options.width, options.height, flags);
  if (!window) {
    // The message is copied before the clean-up, whose own SDL calls could replace it.
    std::string why = std::string("cannot open a window: ") + SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return fail(why);
  }
  SDL_GLContext context = SDL_GL_CreateContext(window);
  if (!context) {
    std::string why =
        std::string(options.api == GlApi::es ? "no OpenGL ES 3.0 context: " : "no OpenGL 3.3 core context: ") +
        SDL_GetError();
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return fail(why);
  }
  // The constructor is private, out of make_unique's reach. From here on the destructor releases
  // the window, the context and the video subsystem.
  std::unique_ptr<GraphicsContext> g(new GraphicsContext());
  g->window_ = window;
  g->context_ = context;
  g->api_ = options.api;
  // The newline belongs to the header: #version must end its line before any shader text is joined
  // on.
  g->shader_header_ =
      options.api == GlApi::es ? "#version 300 es\n" : "#version 330 core\n";
  // Acts on the current context, which SDL_GL_CreateContext has just made this one.
  g->set_vsync(options.vsync);
  return g;
}

// GL handles made in this context must be gone by now, as deleting their objects needs it current.
GraphicsContext::~GraphicsContext() {
  SDL_GL_MakeCurrent(window_, nullptr);
  SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

glm::ivec2 GraphicsContext::drawable_size() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  return {w, h};
}

std::string GraphicsContext::describe() const {
  // glGetString gives null when it fails, for instance with no current context, and a string can't
  // be built from that.
  const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  return std::string(renderer ? renderer : "?") + ", " + (version ? version : "?");
}

void GraphicsContext::make_current() { SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_)); }

void GraphicsContext::set_vsync(bool on) {
  // Adaptive first where the driver has it; no vsync at all is fine for offscreen windows.
  if (on && SDL_GL_SetSwapInterval(-1) == 0) return;
  // Reached with vsync off, or when the driver refused the adaptive interval. A failure here is
  // ignored.
  SDL_GL_SetSwapInterval(on ? 1 : 0);
}

void GraphicsContext::finish() { glFinish(); }

void GraphicsContext::swap() { SDL_GL_SwapWindow(window_); }

std::vector<unsigned char> read_pixels(glm::ivec2 size) {
  const std::size_t row = static_cast<std::size_t>(size.x) * 4;
  std::vector<unsigned char> pixels(row * static_cast<std::size_t>(size.y));
  // A size with a zero side gives an empty result and no GL call.
  if (pixels.empty()) return pixels;
  // Rows are packed whatever alignment was set before: at 8, a row of 3 pixels would take 16 bytes
  // instead of 12 and overrun the buffer. The setting stays at 1 afterwards.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  // GL's rows run bottom up; images run top down.
  std::vector<unsigned char> swap(row);
  // Swaps rows from both ends inwards. With 5 rows, 0 and 4 change places, then 1 and 3, and row 2
  // stays.
  for (int y = 0; y < size.y / 2; ++y) {
    unsigned char* a = pixels.data() + row * static_cast<std::size_t>(y);
    unsigned char* b = pixels.data() + row * static_cast<std::size_t>(size.y - 1 - y);
    std::memcpy(swap.data(), a, row);
    std::memcpy(a, b, row);
    std::memcpy(b, swap.data(), row);
  }
  return pixels;
}

bool write_png(const std::string& path, const std::vector<unsigned char>& rgba, glm::ivec2 size) {
  // Keeps the encoder from reading past the end of a short buffer; surplus bytes are ignored.
  if (rgba.size() < static_cast<std::size_t>(size.x) * size.y * 4) return false;
  return stbi_write_png(path.c_str(), size.x, size.y, 4, rgba.data(), size.x * 4) != 0;
}

}  // namespace horde::render

namespace horde::render {

std::string gl_errors() {
  std::string out;
  // Each glGetError call returns and clears one flag. The bound ends the loop even where the call
  // keeps reporting an error, as it can without a usable context.
  for (int i = 0; i < 16; ++i) {
    const GLenum e = glGetError();
    if (e == GL_NO_ERROR) break;
    if (!out.empty()) out += ", ";
    switch (e) {
      case GL_INVALID_ENUM:
        out += "GL_INVALID_ENUM";
        break;
      case GL_INVALID_VALUE:
        out += "GL_INVALID_VALUE";
        break;
      case GL_INVALID_OPERATION:
        out += "GL_INVALID_OPERATION";
        break;
      case GL_INVALID_FRAMEBUFFER_OPERATION:
        out += "GL_INVALID_FRAMEBUFFER_OPERATION";
        break;
      case GL_OUT_OF_MEMORY:
        out += "GL_OUT_OF_MEMORY";
        break;
      default:
        out += "GL error " + std::to_string(e);
    }
  }
  return out;
}

}  // namespace horde::render
