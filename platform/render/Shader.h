#pragma once
// A linked GL program from vertex and fragment sources; the context's version line goes first,
// so one source runs under GL 3.3 core and GL ES 3.0. Needs a current context.

#include <string>
#include <string_view>

namespace horde::render {

class ShaderProgram {
 public:
  ShaderProgram() = default;
  /// Compiles and links; on failure id() is 0 and error() holds the driver's log.
  ShaderProgram(const std::string& header, std::string_view vertex, std::string_view fragment);
  ~ShaderProgram();
  ShaderProgram(ShaderProgram&& other) noexcept;
  ShaderProgram& operator=(ShaderProgram&& other) noexcept;

  unsigned id() const { return id_; }
  const std::string& error() const { return error_; }
  int uniform(const char* name) const;
  void use() const;

 private:
  unsigned id_ = 0;
  std::string error_;
};

}  // namespace horde::render
