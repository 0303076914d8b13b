#pragma once
// The player's settings: look, field of view, volumes, display. Kept in one JSON file in the
// user's configuration directory, read at start and written when the settings screen closes.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "input/Actions.h"

namespace horde {

struct Settings {
  float mouse_sensitivity = 0.12f;  // degrees turned per pixel of mouse motion
  bool invert_look = false;         // mouse forward looks down
  bool scoped_sensitivity = true;   // a zoomed view turns slower, by the zoom (look_scale())
  float field_of_view = 60.0f;      // degrees, vertical, at the game's normal zoom
  float master_volume = 1.0f;       // 0..1, all sound
  float music_volume = 0.8f;        // 0..1, looping music
  float effects_volume = 1.0f;      // 0..1, every other sound
  bool fullscreen = false;
  bool vsync = true;
  bool touch_controls = false;  // show the on-screen touch layout even without a touch screen
  float brightness = 1.0f;      // the picture's brightness, 0.5..2 (the brightness effect)
  float gamepad_look_speed = 180.0f;  // degrees a second the right stick turns at full tilt
  float gamepad_dead_zone = 0.2f;     // share of a stick's travel, from its centre, that does nothing
  KeyBindings keys;             // which physical key drives each action
  bool hint_shown = false;      // the first-start hint line has been shown on this installation
  int difficulty = 1;           // 0 Easy, 1 Normal, 2 Hard: read by each level as it starts

  static constexpr float kMinBrightness = 0.5f, kMaxBrightness = 2.0f;
  /// The difficulties by their number, as the file and the screen name them.
  static constexpr const char* kDifficulties[] = {"easy", "normal", "hard"};

  static constexpr float kMinSensitivity = 0.01f, kMaxSensitivity = 1.0f;
  static constexpr float kMinFieldOfView = 50.0f, kMaxFieldOfView = 110.0f;
  static constexpr float kMinGamepadLookSpeed = 30.0f, kMaxGamepadLookSpeed = 720.0f;
  static constexpr float kMinGamepadDeadZone = 0.05f, kMaxGamepadDeadZone = 0.6f;

  bool operator==(const Settings&) const = default;
};

/// What the mouse's look is multiplied by while the view is drawn at `view_fov` degrees
/// (vertical): with scoped sensitivity the ratio tan(view_fov / 2) / tan(field_of_view / 2), so
/// a pixel moves the picture as far at any zoom; 1 without it.
float look_scale(const Settings& settings, float view_fov);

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

/// Reads settings from the text of a settings file; nothing, with `why` set, when the text is
/// not a JSON object or a value has the wrong type or lies out of range.
std::optional<Settings> parse_settings(const std::string& text, std::string& why);

/// Reads the settings; the file is the player's, so nothing in it is ever lost:
///  - missing: the defaults, silently;
///  - not a regular file (a folder, device, FIFO, a /proc entry), or a file that holds no
///    settings (not JSON, or far too large): the defaults, `report` gets one line, and
///    save_settings() will not write there;
///  - settings that are damaged (a JSON object with a bad value, or JSON cut short): kept
///    aside as FILE.bad (FILE.bad.2, ... when that is taken), the defaults, one line.
Settings load_settings(const std::filesystem::path& file, std::string& report);

/// Writes the settings (creating the directory) to a new file beside, flushed to disk and
/// renamed over. Only where the file is missing or holds settings; false with `error` set,
/// and nothing left behind, otherwise.
bool save_settings(const std::filesystem::path& file, const Settings& settings, std::string& error);

}  // namespace horde
