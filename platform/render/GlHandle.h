#pragma once
// GL object names owned like memory: each handle deletes its object when it goes, moves but
// never copies, so no object is deleted twice or forgotten. Needs the context that made the
// object current when the handle goes.

#include <epoxy/gl.h>

#include <utility>

namespace horde::render {

namespace gl_delete {
inline void buffer(GLuint n) { glDeleteBuffers(1, &n); }
inline void vertex_array(GLuint n) { glDeleteVertexArrays(1, &n); }
inline void texture(GLuint n) { glDeleteTextures(1, &n); }
inline void framebuffer(GLuint n) { glDeleteFramebuffers(1, &n); }
inline void renderbuffer(GLuint n) { glDeleteRenderbuffers(1, &n); }
}  // namespace gl_delete

namespace gl_create {
inline GLuint buffer() { GLuint n = 0; glGenBuffers(1, &n); return n; }
inline GLuint vertex_array() { GLuint n = 0; glGenVertexArrays(1, &n); return n; }
inline GLuint texture() { GLuint n = 0; glGenTextures(1, &n); return n; }
inline GLuint framebuffer() { GLuint n = 0; glGenFramebuffers(1, &n); return n; }
inline GLuint renderbuffer() { GLuint n = 0; glGenRenderbuffers(1, &n); return n; }
}  // namespace gl_create

template <GLuint (*Create)(), void (*Delete)(GLuint)>
class GlHandle {
 public:
  GlHandle() = default;
  /// A fresh object of the kind.
  static GlHandle make() { return GlHandle(Create()); }
  ~GlHandle() { reset(); }
  GlHandle(GlHandle&& other) noexcept : id_(std::exchange(other.id_, 0)) {}
  GlHandle& operator=(GlHandle&& other) noexcept {
    if (this != &other) {
      reset();
      id_ = std::exchange(other.id_, 0);
    }
    return *this;
  }
  GlHandle(const GlHandle&) = delete;
  GlHandle& operator=(const GlHandle&) = delete;

  GLuint id() const { return id_; }
  explicit operator bool() const { return id_ != 0; }
  void reset() {
    if (id_) Delete(std::exchange(id_, 0));
  }

 private:
  explicit GlHandle(GLuint id) : id_(id) {}
  GLuint id_ = 0;
};

using GlBuffer = GlHandle<gl_create::buffer, gl_delete::buffer>;
using GlVertexArray = GlHandle<gl_create::vertex_array, gl_delete::vertex_array>;
using GlTexture = GlHandle<gl_create::texture, gl_delete::texture>;
using GlFramebuffer = GlHandle<gl_create::framebuffer, gl_delete::framebuffer>;
using GlRenderbuffer = GlHandle<gl_create::renderbuffer, gl_delete::renderbuffer>;

}  // namespace horde::render
