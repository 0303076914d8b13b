#pragma once
// Image effects between the frame and the renderer: while the runtime runs the effects of a
// frame, draw_image() records each pass by value here; the renderer draws the recorded passes.
// A live Renderer registers a compile check, so that Shader::supported() asks the real device.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/ImageEffect.h"

namespace horde {

struct RenderImageAccess {
  static RenderImage make(int index) {
    RenderImage image;
    image.index_ = index;
    return image;
  }
  static bool written(const RenderImage& i) { return i.written_; }
  static void mark_written(RenderImage& i) { i.written_ = true; }
};

namespace render {

/// One full-screen pass an effect asked for: the chain's image `source` into `destination`.
struct ImagePass {
  int source = 0, destination = 0;
  std::string shader;  // the fragment body
  std::map<std::string, float> floats;
};

/// Where draw_image() records, while the runtime runs a frame's effects; nullptr otherwise.
void set_image_pass_recorder(std::vector<ImagePass>* passes);

/// Materials alive in the process, for tests of ownership.
int materials_alive();

/// The running renderer's check that a fragment body compiles; empty when none runs.
void set_shader_check(std::function<bool(const std::string&)> check);

/// Told the file of every shader the check refuses (the window records it: a replay run
/// headless must refuse it too, or it would build a material the window never had).
void set_shader_refusal_listener(std::function<void(const std::string& file)> listener);
/// From now on a shader of this file is unsupported, whatever the check says (replays).
void refuse_shader(const std::string& file);
void clear_refused_shaders();

}  // namespace render
}  // namespace horde
