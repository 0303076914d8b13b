#pragma once
// The player's settings: look, field of view, volumes, display. Kept in one JSON file in the
// user's configuration directory, read at start and written when the settings screen closes.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace horde {

struct Settings {
  float mouse_sensitivity = 0.12f;  // degrees turned per pixel of mouse motion
  bool invert_look = false;         // mouse forward looks down
  float field_of_view = 60.0f;      // degrees, vertical, at the game's normal zoom
  float master_volume = 1.0f;       // 0..1, all sound
  float music_volume = 0.8f;        // 0..1, looping music
  float effects_volume = 1.0f;      // 0..1, every other sound
  bool fullscreen = false;
  bool vsync = true;
  bool touch_controls = false;  // show the on-screen touch layout even without a touch screen
  float brightness = 1.0f;      // the picture's brightness, 0.5..2 (the brightness effect)

  static constexpr float kMinBrightness = 0.5f, kMaxBrightness = 2.0f;

  static constexpr float kMinSensitivity = 0.01f, kMaxSensitivity = 1.0f;
  static constexpr float kMinFieldOfView = 50.0f, kMaxFieldOfView = 110.0f;

  bool operator==(const Settings&) const = default;
};

/// A setting that scene sliders share with the settings screen (Slider::setting), with the
/// screen's bounds; nullptr for a name the screen does not have.
struct SharedSetting {
  const char* name;
  float minimum, maximum;
};
const SharedSetting* shared_setting(std::string_view name);

/// $XDG_CONFIG_HOME/horde/settings.json, or ~/.config/horde/settings.json when the variable is
/// unset or not absolute; empty when neither names a directory.
std::filesystem::path settings_path();

/// Reads the settings. A missing file gives the defaults silently. A damaged one (not JSON, a
/// value of the wrong type or out of range) gives the defaults, is replaced by them on disk,
/// and `report` gets one line saying so.
Settings load_settings(const std::filesystem::path& file, std::string& report);

/// Writes the settings (creating the directory); false with `error` set when it cannot.
bool save_settings(const std::filesystem::path& file, const Settings& settings, std::string& error);

}  // namespace horde
