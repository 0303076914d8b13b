/*
 * Carries the player's settings between their file and the running game: load picks the path and
 * reads it, apply hands the values to audio, window and runtime, and save writes back to that same
 * path.
 */
#include "app/SettingsStore.h"

#include <cstdio>
#include <string>

#include "app/Runtime.h"
#include "app/SharedSettings.h"
#include "app/Window.h"
#include "app/WindowMode.h"
#include "audio/AudioDevice.h"
#include "render/GraphicsContext.h"

namespace horde {

SettingsStore SettingsStore::load(const WindowOptions& options) {
  std::filesystem::path file = options.settings.empty() ? settings_path() : options.settings;
  std::string report;
  Settings settings = load_settings(file, report);
  if (!report.empty()) std::fprintf(stderr, "%s\n", report.c_str());
  // A negative option keeps the file's choice; 1 means fullscreen, 0 windowed. The override
  // replaces the loaded value, so a later save writes it to the file.
  if (options.fullscreen >= 0) settings.fullscreen = options.fullscreen == 1;
  return SettingsStore(settings, std::move(file));
}

void SettingsStore::apply(Runtime& runtime, WindowMode& mode, render::GraphicsContext& context,
                          bool touch_seen) const {
  runtime.audio().set_mix(settings_.master_volume, settings_.music_volume, settings_.effects_volume);
  mode.set_fullscreen(settings_.fullscreen);
  context.set_vsync(settings_.vsync);
  // A seen touch is combined here without being stored, so save never records it.
  runtime.set_touch_controls(settings_.touch_controls || touch_seen);
  share_settings(runtime, settings_);
}

void SettingsStore::save() const {
  std::string error;
  if (!save_settings(file_, settings_, error))
    std::fprintf(stderr, "horde: settings not saved: %s\n", error.c_str());
}

}  // namespace horde
