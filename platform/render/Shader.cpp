/*
 * Turns a vertex and a fragment source into one linked GL program and owns its handle. The
 * constructor compiles both stages, links only if both succeeded, and on failure leaves the id at
 * 0 with the logs kept. A move takes the handle and zeroes the source, so the program is deleted
 * once.
 */
#include "render/Shader.h"

#include <epoxy/gl.h>

#include <utility>

namespace horde::render {

namespace {
GLuint compile(GLenum kind, const std::string& header, std::string_view body, std::string& error) {
  GLuint s = glCreateShader(kind);
  const char* sources[] = {header.c_str(), body.data()};
  // Explicit lengths let the body be a view with no terminating zero.
  const GLint lengths[] = {static_cast<GLint>(header.size()), static_cast<GLint>(body.size())};
  glShaderSource(s, 2, sources, lengths);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    error += (kind == GL_VERTEX_SHADER ? "vertex shader: " : "fragment shader: ") + std::string(log);
    glDeleteShader(s);
    return 0;
  }
  return s;
}
}  // namespace

ShaderProgram::ShaderProgram(const std::string& header, std::string_view vertex, std::string_view fragment) {
  // Both stages are compiled before either is checked, so error_ collects the logs of both.
  GLuint vs = compile(GL_VERTEX_SHADER, header, vertex, error_);
  GLuint fs = compile(GL_FRAGMENT_SHADER, header, fragment, error_);
  if (vs && fs) {
    id_ = glCreateProgram();
    glAttachShader(id_, vs);
    glAttachShader(id_, fs);
    glLinkProgram(id_);
    GLint ok = 0;
    glGetProgramiv(id_, GL_LINK_STATUS, &ok);
    if (!ok) {
      char log[2048] = {};
      glGetProgramInfoLog(id_, sizeof log, nullptr, log);
      error_ += "link: " + std::string(log);
      glDeleteProgram(id_);
      id_ = 0;
    }
  }
  // An attached shader is only marked here and goes with its program; one whose partner failed
  // goes at once.
  if (vs) glDeleteShader(vs);
  if (fs) glDeleteShader(fs);
}

ShaderProgram::~ShaderProgram() {
  if (id_) glDeleteProgram(id_);
}

ShaderProgram::ShaderProgram(ShaderProgram&& other) noexcept
    : id_(std::exchange(other.id_, 0)), error_(std::move(other.error_)) {}

ShaderProgram& ShaderProgram::operator=(ShaderProgram&& other) noexcept {
  if (this != &other) {
    if (id_) glDeleteProgram(id_);
    id_ = std::exchange(other.id_, 0);
    error_ = std::move(other.error_);
  }
  return *this;
}

// GL also answers -1 for a name the linker dropped, and setting a uniform at -1 does nothing.
int ShaderProgram::uniform(const char* name) const { return id_ ? glGetUniformLocation(id_, name) : -1; }

void ShaderProgram::use() const { glUseProgram(id_); }

}  // namespace horde::render
