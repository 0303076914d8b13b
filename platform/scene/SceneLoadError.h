#pragma once
// A scene file that cannot be loaded. The scene layer throws it; the app reports it and keeps
// the running scene (or exits at start-up).

#include <stdexcept>
#include <string>

namespace horde {

/// A scene file that cannot be loaded; the message names the file, the object and the field.
class SceneLoadError : public std::runtime_error {
 public:
  explicit SceneLoadError(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace horde
