#include "app/Settings.h"

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

namespace horde {

namespace {

using nlohmann::json;

// A settings file is a few hundred bytes; anything far larger is not ours.
constexpr std::uintmax_t kMaxFileSize = 64 * 1024;

struct Damaged {
  std::string why;
};

void read_number(const json& j, const char* key, float lo, float hi, float& out) {
  if (!j.contains(key)) return;
  const json& v = j[key];
  if (!v.is_number()) throw Damaged{std::string("\"") + key + "\" is not a number"};
  const double d = v.get<double>();
  if (!(d >= lo && d <= hi)) {
    std::ostringstream s;
    s << '"' << key << "\" is " << d << ", outside " << lo << " to " << hi;
    throw Damaged{s.str()};
  }
  out = static_cast<float>(d);
}

void read_flag(const json& j, const char* key, bool& out) {
  if (!j.contains(key)) return;
  if (!j[key].is_boolean()) throw Damaged{std::string("\"") + key + "\" is not true or false"};
  out = j[key].get<bool>();
}

json to_json(const Settings& s) {
  return json{{"mouseSensitivity", s.mouse_sensitivity},
              {"invertLook", s.invert_look},
              {"fieldOfView", s.field_of_view},
              {"masterVolume", s.master_volume},
              {"musicVolume", s.music_volume},
              {"effectsVolume", s.effects_volume},
              {"fullscreen", s.fullscreen},
              {"vsync", s.vsync},
              {"touchControls", s.touch_controls},
              {"brightness", s.brightness}};
}

}  // namespace

const SharedSetting* shared_setting(std::string_view name) {
  static constexpr SharedSetting kShared[] = {{"brightness", Settings::kMinBrightness, Settings::kMaxBrightness}};
  for (const SharedSetting& s : kShared) {
    if (name == s.name) return &s;
  }
  return nullptr;
}

std::filesystem::path settings_path() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && *xdg && std::filesystem::path(xdg).is_absolute())
    return std::filesystem::path(xdg) / "horde" / "settings.json";
  const char* home = std::getenv("HOME");
  if (home && *home) return std::filesystem::path(home) / ".config" / "horde" / "settings.json";
  return {};
}

Settings load_settings(const std::filesystem::path& file, std::string& report) {
  report.clear();
  std::error_code ec;
  if (file.empty() || !std::filesystem::exists(file, ec)) return {};
  Settings s;
  try {
    const auto size = std::filesystem::file_size(file, ec);
    if (ec) throw Damaged{"cannot be read"};
    if (size > kMaxFileSize) throw Damaged{"is " + std::to_string(size) + " bytes, too large"};
    std::ifstream in(file);
    if (!in) throw Damaged{"cannot be read"};
    json j;
    try {
      j = json::parse(in);
    } catch (const json::exception&) {
      throw Damaged{"is not valid JSON"};
    }
    if (!j.is_object()) throw Damaged{"is not a JSON object"};
    read_number(j, "mouseSensitivity", Settings::kMinSensitivity, Settings::kMaxSensitivity, s.mouse_sensitivity);
    read_flag(j, "invertLook", s.invert_look);
    read_number(j, "fieldOfView", Settings::kMinFieldOfView, Settings::kMaxFieldOfView, s.field_of_view);
    read_number(j, "masterVolume", 0.0f, 1.0f, s.master_volume);
    read_number(j, "musicVolume", 0.0f, 1.0f, s.music_volume);
    read_number(j, "effectsVolume", 0.0f, 1.0f, s.effects_volume);
    read_flag(j, "fullscreen", s.fullscreen);
    read_flag(j, "vsync", s.vsync);
    read_flag(j, "touchControls", s.touch_controls);
    read_number(j, "brightness", Settings::kMinBrightness, Settings::kMaxBrightness, s.brightness);
    return s;
  } catch (const Damaged& d) {
    std::string error;
    const bool replaced = save_settings(file, Settings{}, error);
    report = "horde: settings file " + file.string() + " " + d.why + "; " +
             (replaced ? "replaced by the defaults" : "using the defaults (" + error + ")");
    return {};
  }
}

bool save_settings(const std::filesystem::path& file, const Settings& settings, std::string& error) {
  if (file.empty()) {
    error = "no configuration directory (set XDG_CONFIG_HOME or HOME)";
    return false;
  }
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  // Written beside and renamed over, so a crash mid-write never leaves half a file.
  const auto temporary = std::filesystem::path(file.string() + ".new");
  {
    std::ofstream out(temporary, std::ios::trunc);
    if (!out) {
      error = "cannot write " + temporary.string();
      return false;
    }
    out << to_json(settings).dump(2) << '\n';
    if (!out) {
      error = "cannot write " + temporary.string();
      return false;
    }
  }
  std::filesystem::rename(temporary, file, ec);
  if (ec) {
    error = "cannot replace " + file.string() + ": " + ec.message();
    return false;
  }
  return true;
}

}  // namespace horde
