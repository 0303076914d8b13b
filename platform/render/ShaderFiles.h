#pragma once
// The renderer's shaders as files (content/shaders/): each stage is the context's version line,
// the shared prelude (prelude.glsl), then the file. Image passes put image.glsl (the image and
// its coordinates) before their fragment body.

#include <initializer_list>
#include <string>

#include "render/Shader.h"

namespace horde::render {

class GraphicsContext;

class ShaderFiles {
 public:
  /// Reads from `directory`; empty: the game's own content/shaders.
  ShaderFiles(const GraphicsContext& context, std::string directory = {});

  /// A file's text; throws std::runtime_error naming the file when it cannot be read or is
  /// larger than any shader of ours (256 KiB).
  std::string read(const std::string& name) const;
  /// Builds `vertex` with `fragment`; throws std::runtime_error naming both files and the
  /// driver's log when they do not build (a broken install, not bad scene content).
  ShaderProgram program(const std::string& vertex, const std::string& fragment) const;
  /// The same, the fragment stage being `parts` one after the other (shared functions first).
  ShaderProgram program(const std::string& vertex, std::initializer_list<std::string> parts) const;
  /// An image pass: the full-screen vertex stage and image.glsl before `fragment_body`. Does not
  /// throw: a body from scene content may not build, and error() says why.
  ShaderProgram image_program(const std::string& fragment_body) const;

  static std::string default_directory();

 private:
  std::string directory_;
  std::string header_;  // version line and prelude
};

}  // namespace horde::render
