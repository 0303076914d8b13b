/*
 * Loads shader text from one directory and builds programs from it, each stage behind a shared
 * header read once at construction. The program() overloads turn a failed build into an exception
 * that names the files. image_program() hands the failed program back instead, so its caller must
 * look at error().
 */
#include "render/ShaderFiles.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "render/GraphicsContext.h"

namespace horde::render {

namespace {
constexpr std::streamoff kMaxShaderBytes = 256 * 1024;
}

std::string ShaderFiles::default_directory() { return HORDE_SHADER_DIR; }

ShaderFiles::ShaderFiles(const GraphicsContext& context, std::string directory)
    : directory_(directory.empty() ? default_directory() : std::move(directory)) {
  // directory_ must be set by now, since read() uses it. The #line makes the driver's log count
  // from the top of the file that follows, not from the prelude.
  header_ = context.shader_header() + read("prelude.glsl") + "\n#line 1\n";
}

std::string ShaderFiles::read(const std::string& name) const {
  const std::string path = directory_ + "/" + name;
  // Opened at the end, so tellg() gives the size and the limit is checked before anything is
  // allocated.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) throw std::runtime_error("renderer: cannot read the shader " + path);
  const std::streamoff size = in.tellg();
  if (size < 0 || size > kMaxShaderBytes)
    throw std::runtime_error("renderer: the shader " + path + " is larger than 256 KiB");
  in.seekg(0);
  std::string text(static_cast<std::size_t>(size), '\0');
  in.read(text.data(), size);
  if (!in) throw std::runtime_error("renderer: cannot read the shader " + path);
  return text;
}

ShaderProgram ShaderFiles::program(const std::string& vertex, const std::string& fragment) const {
  ShaderProgram p(header_, read(vertex), read(fragment));
  if (!p.id())
    throw std::runtime_error("renderer: the shaders " + vertex + " and " + fragment + " do not build: " + p.error());
  return p;
}

ShaderProgram ShaderFiles::program(const std::string& vertex, std::initializer_list<std::string> parts) const {
  std::string fragment, names;
  for (const auto& part : parts) {
    // The newline keeps a part's unfinished last line from running into the next part.
    fragment += read(part) + "\n";
    names += (names.empty() ? "" : " + ") + part;
  }
  ShaderProgram p(header_, read(vertex), fragment);
  if (!p.id())
    throw std::runtime_error("renderer: the shaders " + vertex + " and " + names + " do not build: " + p.error());
  return p;
}

ShaderProgram ShaderFiles::image_program(const std::string& fragment_body) const {
  // The second #line makes errors count within the body alone. A missing fullscreen.vert or
  // image.glsl still throws, from read().
  return ShaderProgram(header_, read("fullscreen.vert"), read("image.glsl") + "\n#line 1\n" + fragment_body);
}

}  // namespace horde::render
