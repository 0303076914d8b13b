#include "app/Settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/vfs.h>
#endif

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

// /proc and /sys entries call themselves regular files of size 0, and read as anything but.
bool on_kernel_filesystem(const std::filesystem::path& file) {
#if defined(__linux__)
  struct statfs fs;
  if (::statfs(file.c_str(), &fs) != 0) return false;
  return fs.f_type == 0x9fa0 /* proc */ || fs.f_type == 0x62656572 /* sysfs */;
#else
  (void)file;
  return false;
#endif
}

// What is at the settings path, read once and not changed.
Inspected inspect(const std::filesystem::path& file) {
  Inspected r;
  r.path = file;
  std::error_code ec;
  // A link (dotfiles kept elsewhere) is followed: its target is the file, and stays a link.
  for (int hops = 0; hops < 40 && std::filesystem::is_symlink(r.path, ec); ++hops) {
    const auto target = std::filesystem::read_symlink(r.path, ec);
    if (ec) break;
    r.path = (target.is_absolute() ? target : r.path.parent_path() / target).lexically_normal();
  }
  const auto status = std::filesystem::status(r.path, ec);
  if (ec && ec != std::errc::no_such_file_or_directory) {
    r.kind = FileKind::NotAFile;
    r.why = "cannot be looked at (" + ec.message() + ")";
    return r;
  }
  if (!std::filesystem::exists(status)) return r;  // a link to a file yet to be: made there
  r.kind = FileKind::NotAFile;
  switch (status.type()) {
    case std::filesystem::file_type::regular:
      r.kind = FileKind::Foreign;
      break;
    case std::filesystem::file_type::directory:
      r.why = "is a folder, not a file";
      return r;
    case std::filesystem::file_type::fifo:
      r.why = "is a FIFO, not a file";
      return r;
    case std::filesystem::file_type::character:
    case std::filesystem::file_type::block:
      r.why = "is a device, not a file";
      return r;
    default:
      r.why = "is not a regular file";
      return r;
  }
  if (on_kernel_filesystem(r.path)) {
    r.kind = FileKind::NotAFile;
    r.why = "is a kernel entry, not a file";
    return r;
  }
  const auto size = std::filesystem::file_size(r.path, ec);
  if (ec) {
    r.why = "cannot be read (" + ec.message() + ")";
    return r;
  }
  if (size > kMaxFileSize) {
    r.why = "is " + std::to_string(size) + " bytes, far larger than a settings file";
    return r;
  }
  std::ifstream in(r.path, std::ios::binary);
  std::string text(static_cast<std::size_t>(size), '\0');
  in.read(text.data(), static_cast<std::streamsize>(size));
  if (!in || in.gcount() != static_cast<std::streamsize>(size)) {
    r.why = "cannot be read";
    return r;
  }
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

// Renames a damaged file to the first free FILE.bad, FILE.bad.2, ...; empty when it cannot.
std::filesystem::path keep_aside(const std::filesystem::path& file) {
  for (int n = 1; n <= 99; ++n) {
    std::string name = file.string() + ".bad";
    if (n > 1) name += '.' + std::to_string(n);
    const std::filesystem::path aside(name);
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::symlink_status(aside, ec))) continue;
    if (::link(file.c_str(), aside.c_str()) == 0) {  // never replaces: fails if taken meanwhile
      ::unlink(file.c_str());
      return aside;
    }
    if (errno != EEXIST) break;
  }
  return {};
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
  const std::filesystem::path& target = found.path;
  std::error_code ec;
  std::filesystem::create_directories(target.parent_path(), ec);
  // Written beside, flushed to disk and renamed over, so a crash or a power cut at any moment
  // leaves either the old file or the new one whole.
  const auto temporary = std::filesystem::path(target.string() + ".new");
  ::unlink(temporary.c_str());  // a stale one from a crash; O_EXCL below never follows a link
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = "cannot write " + temporary.string() + ": " + std::strerror(errno);
    return false;
  }
  const std::string text = to_json(settings).dump(2) + "\n";
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  const bool flushed = written == text.size() && ::fsync(fd) == 0;
  const int saved_errno = errno;
  const bool closed = ::close(fd) == 0;
  if (!flushed || !closed) {
    ::unlink(temporary.c_str());
    error = "cannot write " + temporary.string() + ": " + std::strerror(flushed ? errno : saved_errno);
    return false;
  }
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    error = "cannot replace " + target.string() + ": " + std::strerror(errno);
    ::unlink(temporary.c_str());
    return false;
  }
  // The rename itself reaches the disk with the folder.
  if (const int dir = ::open(target.parent_path().empty() ? "." : target.parent_path().c_str(),
                             O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

}  // namespace horde
