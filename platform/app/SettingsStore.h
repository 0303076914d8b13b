#pragma once
// The window's settings: read at start, applied to the runtime and the window whenever they
// change, and written back to the player's file.

#include <filesystem>

#include "app/Settings.h"

namespace horde {

class Runtime;
class WindowMode;
struct WindowOptions;
namespace render {
class GraphicsContext;
}

class SettingsStore {
 public:
  /// Reads the settings file the options name (or the XDG one), reporting a damaged or refused
  /// file on stderr; the options' fullscreen choice overrides the file's.
  static SettingsStore load(const WindowOptions& options);

  Settings& settings() { return settings_; }
  const Settings& settings() const { return settings_; }

  /// Sound mix, fullscreen, vsync, the touch layout (also on once a touch was seen) and the
  /// settings scene sliders share.
  void apply(Runtime& runtime, WindowMode& mode, render::GraphicsContext& context, bool touch_seen) const;
  /// Writes the settings; a failure is reported on stderr and play goes on.
  void save() const;

 private:
  SettingsStore(Settings settings, std::filesystem::path file) : settings_(settings), file_(std::move(file)) {}

  Settings settings_;
  std::filesystem::path file_;
};

}  // namespace horde
