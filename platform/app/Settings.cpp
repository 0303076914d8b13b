#include "app/Settings.h"

#include "app/PlayerFile.h"


#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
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

// Only the keys that differ from the defaults are written, so a later version's new defaults
// reach a player who never changed them.
json keys_to_json(const KeyBindings& keys) {
  json j = json::object();
  const KeyBindings defaults;
  for (const ActionInfo& a : action_table()) {
    if (a.rebindable && keys.key(a.action) != defaults.key(a.action)) j[a.id] = key_name(keys.key(a.action));
  }
  return j;
}

// The keys object holds action names and key names as input scripts write them; an unknown
// one, or a key given to two actions, is a damaged file like any bad value.
void read_keys(const json& j, KeyBindings& out) {
  if (!j.contains("keys")) return;
  const json& keys = j["keys"];
  if (!keys.is_object()) throw Damaged{"\"keys\" is not an object of action names and keys"};
  KeyBindings bindings;
  // Two passes: the file's keys first leave their defaults' places, so that a swap of two
  // actions' keys reads back as written.
  for (auto it = keys.begin(); it != keys.end(); ++it) {
    const auto action = action_named(it.key());
    if (!action) throw Damaged{"\"keys\" has an unknown action \"" + it.key() + "\""};
    if (!action_info(*action).rebindable) throw Damaged{"\"keys\": \"" + it.key() + "\" keeps its key"};
    if (!it->is_string()) throw Damaged{"\"keys\": \"" + it.key() + "\" is not a key name"};
    const auto key = parse_key(it->get<std::string>());
    if (!key) throw Damaged{"\"keys\": \"" + it.key() + "\" names an unknown key \"" + it->get<std::string>() + "\""};
    bindings.bind(*action, Key::None);
  }
  for (auto it = keys.begin(); it != keys.end(); ++it) {
    const Action action = *action_named(it.key());
    const Key key = *parse_key(it->get<std::string>());
    if (const auto refused = bindings.bind(action, key)) {
      throw Damaged{"\"keys\": \"" + it.key() + "\" takes " + it->get<std::string>() + ", which " +
                    action_info(refused->holder).id + " has"};
    }
  }
  out = bindings;
}

json to_json(const Settings& s) {
  return json{{"mouseSensitivity", s.mouse_sensitivity},
              {"invertLook", s.invert_look},
              {"scopedSensitivity", s.scoped_sensitivity},
              {"fieldOfView", s.field_of_view},
              {"masterVolume", s.master_volume},
              {"musicVolume", s.music_volume},
              {"effectsVolume", s.effects_volume},
              {"fullscreen", s.fullscreen},
              {"vsync", s.vsync},
              {"touchControls", s.touch_controls},
              {"brightness", s.brightness},
              {"gamepadLookSpeed", s.gamepad_look_speed},
              {"gamepadDeadZone", s.gamepad_dead_zone},
              {"keys", keys_to_json(s.keys)},
              {"hintShown", s.hint_shown},
              {"difficulty", Settings::kDifficulties[std::clamp(s.difficulty, 0, 2)]}};
}

}  // namespace

float look_scale(const Settings& settings, float view_fov) {
  if (!settings.scoped_sensitivity || !(view_fov > 0.0f && view_fov < 180.0f)) return 1.0f;
  const float half = 0.5f * 3.14159265f / 180.0f;
  return std::tan(view_fov * half) / std::tan(settings.field_of_view * half);
}

const SharedSetting* shared_setting(std::string_view name) {
  static constexpr SharedSetting kShared[] = {{"brightness", Settings::kMinBrightness, Settings::kMaxBrightness},
                                              {"difficulty", 0.0f, 2.0f}};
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

namespace {

enum class FileKind { Missing, Settings, Damaged, Foreign, NotAFile };

struct Inspected {
  FileKind kind = FileKind::Missing;
  std::filesystem::path path;  // the file itself, a symbolic link followed
  std::string why;             // what is wrong, for every kind but Missing and Settings
  Settings settings;           // when kind is Settings
};

// What is at the settings path, read once and not changed.
Inspected inspect(const std::filesystem::path& file) {
  Inspected r;
  const PlayerFile found = read_player_file(file, kMaxFileSize);
  r.path = found.path;
  r.why = found.why;
  switch (found.kind) {
    case PlayerFile::Kind::Missing:
      return r;
    case PlayerFile::Kind::NotAFile:
      r.kind = FileKind::NotAFile;
      return r;
    case PlayerFile::Kind::TooLarge:
      r.why += ", far larger than a settings file";
      r.kind = FileKind::Foreign;
      return r;
    case PlayerFile::Kind::Unreadable:
      r.kind = FileKind::Foreign;  // a regular file, but not settings of ours to move
      return r;
    case PlayerFile::Kind::Text:
      break;
  }
  const std::string& text = found.text;
  // An empty file holds nothing to lose (a write cut short by a crash before this version):
  // the defaults, and the next save fills it.
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
    r.kind = FileKind::Settings;
    return r;
  }
  std::string why;
  if (auto parsed = parse_settings(text, why)) {
    r.kind = FileKind::Settings;
    r.settings = *parsed;
    return r;
  }
  // Text that begins as a JSON object is settings, damaged (a hand edit gone wrong): it is
  // kept aside. Anything else (someone's notes named by --settings) is not ours to move.
  const auto first = text.find_first_not_of(" \t\r\n");
  r.kind = text[first] == '{' ? FileKind::Damaged : FileKind::Foreign;
  r.why = r.kind == FileKind::Damaged ? why : "does not hold settings (" + why + ")";
  return r;
}

}  // namespace

std::optional<Settings> parse_settings(const std::string& text, std::string& why) {
  Settings s;
  try {
    json j;
    try {
      j = json::parse(text);
    } catch (const json::exception&) {
      throw Damaged{"is not valid JSON"};
    }
    if (!j.is_object()) throw Damaged{"is not a JSON object"};
    read_number(j, "mouseSensitivity", Settings::kMinSensitivity, Settings::kMaxSensitivity, s.mouse_sensitivity);
    read_flag(j, "invertLook", s.invert_look);
    read_flag(j, "scopedSensitivity", s.scoped_sensitivity);
    read_number(j, "fieldOfView", Settings::kMinFieldOfView, Settings::kMaxFieldOfView, s.field_of_view);
    read_number(j, "masterVolume", 0.0f, 1.0f, s.master_volume);
    read_number(j, "musicVolume", 0.0f, 1.0f, s.music_volume);
    read_number(j, "effectsVolume", 0.0f, 1.0f, s.effects_volume);
    read_flag(j, "fullscreen", s.fullscreen);
    read_flag(j, "vsync", s.vsync);
    read_flag(j, "touchControls", s.touch_controls);
    read_number(j, "brightness", Settings::kMinBrightness, Settings::kMaxBrightness, s.brightness);
    read_number(j, "gamepadLookSpeed", Settings::kMinGamepadLookSpeed, Settings::kMaxGamepadLookSpeed,
                s.gamepad_look_speed);
    read_number(j, "gamepadDeadZone", Settings::kMinGamepadDeadZone, Settings::kMaxGamepadDeadZone,
                s.gamepad_dead_zone);
    read_keys(j, s.keys);
    read_flag(j, "hintShown", s.hint_shown);
    if (j.contains("difficulty")) {
      const json& d = j["difficulty"];
      int found = -1;
      for (int i = 0; i < 3; ++i) {
        if (d.is_string() && d.get<std::string>() == Settings::kDifficulties[i]) found = i;
      }
      if (found < 0) throw Damaged{"\"difficulty\" is not \"easy\", \"normal\" or \"hard\""};
      s.difficulty = found;
    }
    return s;
  } catch (const Damaged& d) {
    why = d.why;
    return std::nullopt;
  }
}

Settings load_settings(const std::filesystem::path& file, std::string& report) {
  report.clear();
  if (file.empty()) return {};
  const Inspected found = inspect(file);
  const std::string name = "horde: settings file " + file.string() + " ";
  switch (found.kind) {
    case FileKind::Missing:
      return {};
    case FileKind::Settings:
      return found.settings;
    case FileKind::NotAFile:
    case FileKind::Foreign:
      report = name + found.why + "; left as it is: using the defaults, and settings are not saved there";
      return {};
    case FileKind::Damaged: {
      const auto aside = keep_aside(found.path);
      report = name + found.why + "; " +
               (aside.empty() ? "left as it is (it cannot be moved aside): using the defaults"
                              : "kept as " + aside.string() + ": using the defaults");
      return {};
    }
  }
  return {};
}

bool save_settings(const std::filesystem::path& file, const Settings& settings, std::string& error) {
  if (file.empty()) {
    error = "no configuration directory (set XDG_CONFIG_HOME or HOME)";
    return false;
  }
  const Inspected found = inspect(file);
  if (found.kind == FileKind::NotAFile || found.kind == FileKind::Foreign) {
    error = file.string() + " " + found.why + "; left as it is";
    return false;
  }
  if (found.kind == FileKind::Damaged && keep_aside(found.path).empty()) {
    error = file.string() + " " + found.why + ", and it cannot be moved aside; left as it is";
    return false;
  }
  return write_player_file(found.path, to_json(settings).dump(2) + "\n", error);
}

}  // namespace horde
