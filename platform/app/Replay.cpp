/*
 * Turns recorded frames into lines of JSON and back, and prepares them for playing. A replay is a
 * header line followed by one line per frame. ReplayWriter::open writes the header, write gathers
 * formatted frames in a buffer that flush empties, and finish brings them to the disk.
 * ReplayReader holds the whole file in memory, checks the header before it is handed out, and
 * parses one frame per call of next; replay_frame_input makes a FrameInput of it. The helpers
 * refuse input by throwing Bad, which the parsers turn into an error text.
 */
#include "app/Replay.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

#include "app/Settings.h"
#include "render/ImageEffectBackend.h"
#include "scene/JsonFile.h"

namespace horde {

namespace {

using nlohmann::json;

// Bounds on what one line may ask for, so that a damaged or hand-written replay cannot demand
// endless work or memory. The messages below repeat several of them as plain numbers (256
// characters, 256 key edges, 64 UI actions), so change both together.
constexpr std::size_t kMaxLine = 64 * 1024;
constexpr std::size_t kMaxKeys = 256;
constexpr long long kMaxWeaponSteps = 256;
constexpr std::size_t kMaxActions = 64;
constexpr std::size_t kMaxName = 256;
constexpr float kMaxLook = 10000.0f;

struct Bad {
  std::string why;
};

// Must stay in the order of UiAction::Kind: kind_name uses the kind as an index, and read_action
// casts the index back to a kind. A new kind needs its name at the matching place and a higher
// bound in that loop.
constexpr const char* kKindNames[] = {"click", "press", "release", "choose", "call"};

const char* kind_name(UiAction::Kind kind) { return kKindNames[static_cast<int>(kind)]; }

// An absent optional key gives an empty string. The contains test has to come first, because [] on
// a const json has no defined result for a key that is not there.
std::string text(const json& j, const char* key, bool required = true) {
  if (!j.contains(key)) {
    if (required) throw Bad{std::string("a UI action needs \"") + key + "\""};
    return {};
  }
  if (!j[key].is_string()) throw Bad{std::string("\"") + key + "\" must be a string"};
  std::string s = j[key].get<std::string>();
  if (s.size() > kMaxName) throw Bad{std::string("\"") + key + "\" is longer than 256 characters"};
  return s;
}

// Works in 64 bits and leaves the narrowing to the caller, after lo and hi have been applied: a
// component of 1023 passes and 1024 is refused. An absent optional key gives 0, whatever the
// range.
long long integer(const json& j, const char* key, long long lo, long long hi, bool required = true) {
  if (!j.contains(key)) {
    if (required) throw Bad{std::string("a UI action needs \"") + key + "\""};
    return 0;
  }
  if (!j[key].is_number_integer()) throw Bad{std::string("\"") + key + "\" must be a whole number"};
  const long long v = j[key].get<long long>();
  if (v < lo || v > hi) throw Bad{std::string("\"") + key + "\" is out of range"};
  return v;
}

UiAction read_action(const json& j) {
  if (!j.is_object()) throw Bad{"a UI action must be an object"};
  UiAction a;
  const std::string kind = text(j, "kind");
  bool known = false;
  for (int k = 0; k < 5; ++k) {
    if (kind == kKindNames[k]) {
      a.kind = static_cast<UiAction::Kind>(k);
      known = true;
    }
  }
  if (!known) throw Bad{"unknown UI action '" + kind + "'"};
  a.object = static_cast<std::uint32_t>(integer(j, "object", 0, UINT32_MAX));
  a.name = text(j, "name");
  a.component = static_cast<int>(integer(j, "component", 0, 1023, false));
  // Only choose and call must carry a value; for the other kinds an absent one reads as 0.
  const bool needs_value = a.kind == UiAction::Kind::Choose || a.kind == UiAction::Kind::Call;
  a.value = static_cast<int>(integer(j, "value", INT32_MIN, INT32_MAX, needs_value));
  if (a.kind == UiAction::Kind::Call) {
    a.class_name = text(j, "class");
    a.operation = text(j, "operation");
    a.use_value = true;
  }
  return a;
}

// The counterpart of read_action: a component of 0 is left out because an absent one reads as 0,
// and class and operation are written just for a call, where the reader requires them.
json write_action(const UiAction& a) {
  json j{{"kind", kind_name(a.kind)}, {"object", a.object}, {"name", a.name}};
  if (a.component != 0) j["component"] = a.component;
  if (a.kind == UiAction::Kind::Choose || a.kind == UiAction::Kind::Call) j["value"] = a.value;
  if (a.kind == UiAction::Kind::Call) {
    j["class"] = a.class_name;
    j["operation"] = a.operation;
  }
  return j;
}

float finite(const json& v, const char* what, float limit) {
  if (!v.is_number()) throw Bad{std::string(what) + " must be a number"};
  const double d = v.get<double>();
  // isfinite needs its own test: a comparison with NaN is false, so NaN would pass the limit.
  if (!std::isfinite(d) || std::abs(d) > limit) throw Bad{std::string(what) + " is out of range"};
  return static_cast<float>(d);
}

// Parsed as scene files are: a key twice in one object is refused, not silently the last.
json parse_line(const std::string& line, const char* what) {
  // `what` stands in for the file name in the loader's context, and the loader's exception becomes
  // Bad, so that callers have one type to catch.
  LoadContext context;
  context.file = what;
  try {
    return parse_json_text(line, context);
  } catch (const SceneLoadError& e) {
    throw Bad{e.what()};
  }
}

// A stream gives six significant digits without trailing zeros, so the float 0.1 appears in a
// message as 0.1, where std::to_string would give 0.100000.
std::string number_text(double d) {
  std::ostringstream s;
  s << d;
  return s.str();
}

}  // namespace

// Reads one line as one of two shapes: a paused dump, or a played frame with its dt. The first
// fault ends it with `why` set and no frame returned, so callers never get a half-filled one. The
// rules here and in format_replay_frame must change together, or new recordings will be refused on
// playback.
std::optional<ReplayFrame> parse_replay_frame(const std::string& line, std::string& why) {
  try {
    const json j = parse_line(line, "a frame");
    if (!j.is_object()) throw Bad{"not a JSON object"};
    // The key's presence picks the shape, and must be tested before the member check further down,
    // which would refuse it as unknown.
    if (j.contains("pausedDump")) {
      const auto text = [&](const char* key) {
        if (!j.contains(key)) return std::string();
        if (!j[key].is_string()) throw Bad{std::string("a paused dump's \"") + key + "\" is a name"};
        return j[key].get<std::string>();
      };
      ReplayFrame f;
      f.paused_dump = true;
      f.screen = text("screen");
      f.awaiting = text("awaiting");
      // Counting catches an extra member without naming it: pausedDump, screen and dt together are
      // 3 members where 2 are expected.
      const std::size_t members = 1 + j.contains("screen") + j.contains("awaiting");
      if (j.size() != members || j["pausedDump"] != true)
        throw Bad{"a paused dump is {\"pausedDump\": true} with at most \"screen\" and \"awaiting\""};
      if (!f.screen.empty() && f.screen != "pause" && f.screen != "settings" && f.screen != "controls" &&
          f.screen != "help")
        throw Bad{"a paused dump's screen is pause, settings, controls or help"};
      if (!f.awaiting.empty() && !action_named(f.awaiting)) throw Bad{"a paused dump awaits an unknown action"};
      return f;
    }
    // A misspelt member is refused, not ignored: dropping it would quietly play a different run.
    for (const auto& [key, value] : j.items()) {
      if (key != "dt" && key != "keys" && key != "look" && key != "walk" && key != "ui" && key != "dump" &&
          key != "touch" && key != "settings" && key != "refusedShaders" && key != "weaponSteps")
        throw Bad{"unknown member \"" + key + "\""};
    }
    ReplayFrame f;
    if (!j.contains("dt")) throw Bad{"a frame needs \"dt\""};
    f.dt = finite(j["dt"], "dt", 1.0f);
    // Tested after the narrowing to float: 1e-60 is within the limit of finite() but becomes 0
    // here. Negative steps, which finite() lets through down to -1, are refused too.
    if (!(f.dt > 0.0f)) throw Bad{"dt must be above 0 and at most 1"};
    if (j.contains("keys")) {
      const json& keys = j["keys"];
      if (!keys.is_array()) throw Bad{"\"keys\" must be a list"};
      if (keys.size() > kMaxKeys) throw Bad{"more than 256 key edges in one frame"};
      // The order of the list is kept, so a key pressed and released within one frame gives two
      // entries, true and then false.
      for (const json& k : keys) {
        if (!k.is_array() || k.size() != 2 || !k[0].is_string() || !k[1].is_boolean())
          throw Bad{"a key edge is [KEY, true|false]"};
        const auto key = parse_key(k[0].get<std::string>());
        if (!key || *key == Key::None) throw Bad{"unknown key '" + k[0].get<std::string>() + "'"};
        f.keys.push_back({*key, k[1].get<bool>()});
      }
    }
    if (j.contains("look")) {
      const json& look = j["look"];
      if (!look.is_array() || look.size() != 2) throw Bad{"\"look\" is [DX, DY]"};
      f.look = {finite(look[0], "look", kMaxLook), finite(look[1], "look", kMaxLook)};
    }
    if (j.contains("walk")) {
      const json& walk = j["walk"];
      if (!walk.is_array() || walk.size() != 2) throw Bad{"\"walk\" is [X, Y]"};
      // Each axis is bounded on its own, so [1, 1] is accepted although its length is above 1.
      f.walk = {finite(walk[0], "walk", 1.0f), finite(walk[1], "walk", 1.0f)};
    }
    if (j.contains("weaponSteps")) {
      const json& steps = j["weaponSteps"];
      if (!steps.is_number_integer() || steps.get<long long>() < -kMaxWeaponSteps ||
          steps.get<long long>() > kMaxWeaponSteps)
        throw Bad{"\"weaponSteps\" is a whole number from -256 to 256"};
      f.weapon_steps = static_cast<int>(steps.get<long long>());
    }
    if (j.contains("ui")) {
      const json& ui = j["ui"];
      if (!ui.is_array()) throw Bad{"\"ui\" must be a list"};
      if (ui.size() > kMaxActions) throw Bad{"more than 64 UI actions in one frame"};
      for (const json& a : ui) f.ui.push_back(read_action(a));
    }
    if (j.contains("dump")) {
      if (!j["dump"].is_boolean()) throw Bad{"\"dump\" must be true or false"};
      f.dump = j["dump"].get<bool>();
    }
    if (j.contains("touch")) {
      if (!j["touch"].is_boolean()) throw Bad{"\"touch\" must be true or false"};
      // A recorded false differs from an absent member: false is passed on to the runtime, absence
      // passes nothing.
      f.touch = j["touch"].get<bool>();
    }
    if (j.contains("settings")) {
      const json& settings = j["settings"];
      if (!settings.is_object()) throw Bad{"\"settings\" must be an object of numbers"};
      if (settings.size() > 16) throw Bad{"more than 16 settings in one frame"};
      for (const auto& [name, value] : settings.items()) {
        if (name.empty() || name.size() > kMaxName) throw Bad{"a setting's name must have 1 to 256 characters"};
        // A name that shared_setting does not know is held to this wide bound alone; a known one
        // must also fit its own range below.
        const float v = finite(value, "a setting", 1e6f);
        // Held to the settings screen's own bounds: a replay sets nothing a player could not.
        if (const SharedSetting* known = shared_setting(name); known && !(v >= known->minimum && v <= known->maximum))
          throw Bad{"the setting \"" + name + "\" is " + number_text(v) + ", outside " + number_text(known->minimum) +
                    " to " + number_text(known->maximum)};
        f.settings.emplace_back(name, v);
      }
    }
    if (j.contains("refusedShaders")) {
      const json& shaders = j["refusedShaders"];
      if (!shaders.is_array()) throw Bad{"\"refusedShaders\" must be a list of shader files"};
      if (shaders.size() > 16) throw Bad{"more than 16 refused shaders in one frame"};
      for (const json& file : shaders) {
        if (!file.is_string() || file.get<std::string>().empty() || file.get<std::string>().size() > kMaxName)
          throw Bad{"a refused shader is a file name of 1 to 256 characters"};
        f.refused_shaders.push_back(file.get<std::string>());
      }
    }
    return f;
  } catch (const Bad& b) {
    why = b.why;
    return std::nullopt;
  }
}

// Writes only what differs from an idle frame, which comes out as its dt alone. The result is one
// line, as the reader needs: dump() without an indent adds no line breaks and escapes those inside
// strings.
std::string format_replay_frame(const ReplayFrame& f) {
  json j;
  if (f.paused_dump) {
    // Returns without the other members, since the parser counts them and would refuse the line.
    json p{{"pausedDump", true}};
    if (!f.screen.empty()) p["screen"] = f.screen;
    if (!f.awaiting.empty()) p["awaiting"] = f.awaiting;
    return p.dump();
  }
  // dump() writes enough digits for the number to read back unchanged, so playback steps by the
  // very dt that was recorded.
  j["dt"] = f.dt;
  if (!f.keys.empty()) {
    json keys = json::array();
    for (const KeyEvent& k : f.keys) keys.push_back(json::array({key_name(k.key), k.down}));
    j["keys"] = std::move(keys);
  }
  if (f.look != glm::vec2(0.0f)) j["look"] = json::array({f.look.x, f.look.y});
  if (f.walk != glm::vec2(0.0f)) j["walk"] = json::array({f.walk.x, f.walk.y});
  if (f.weapon_steps != 0) j["weaponSteps"] = f.weapon_steps;
  if (!f.ui.empty()) {
    json ui = json::array();
    for (const UiAction& a : f.ui) ui.push_back(write_action(a));
    j["ui"] = std::move(ui);
  }
  if (f.dump) j["dump"] = true;
  if (f.touch) j["touch"] = *f.touch;
  // Indexing creates the settings object at the first entry, so a frame without settings gets no
  // such member.
  for (const auto& [name, value] : f.settings) j["settings"][name] = value;
  if (!f.refused_shaders.empty()) j["refusedShaders"] = f.refused_shaders;
  return j.dump();
}

// Writer ------------------------------------------------------------------------------------------

std::unique_ptr<ReplayWriter> ReplayWriter::open(const std::filesystem::path& file, const ReplayHeader& header,
                                                 std::string& error) {
  const std::string name = "the replay file " + file.string();
  std::error_code ec;
  const auto status = std::filesystem::status(file, ec);
  if (std::filesystem::exists(status)) {
    // Refused before anything is opened: opening a FIFO for writing, for one, would wait until
    // somebody reads it.
    if (!std::filesystem::is_regular_file(status)) {
      error = name + (std::filesystem::is_directory(status) ? " is a folder" : " is not a regular file") +
              "; nothing is recorded there";
      return nullptr;
    }
    // Only an earlier recording (or nothing) is replaced: a player's other file is kept.
    std::ifstream in(file, std::ios::binary);
    std::string first(64, '\0');
    in.read(first.data(), static_cast<std::streamsize>(first.size()));
    // A file shorter than 64 bytes makes the read fail at its end, but gcount still tells how much
    // came. The zeros left over from the padding are cut off before the text is judged.
    first.resize(static_cast<std::size_t>(in.gcount()));
    const bool empty = first.find_first_not_of(" \t\r\n") == std::string::npos;
    // rfind from position 0 looks at the start alone. Headers written below pass because json
    // sorts its keys, and replay comes before scene, seed and version; a new header member that
    // sorts before replay would make old recordings unrecognisable here.
    if (!empty && first.rfind("{\"replay\":", 0) != 0 && first.rfind("{\"replay\": ", 0) != 0) {
      error = name + " exists and is not a replay; it is left as it is (name another file)";
      return nullptr;
    }
  }
  auto w = std::unique_ptr<ReplayWriter>(new ReplayWriter());
  // O_TRUNC empties the old recording at once, so this has to follow the checks above.
  w->fd_ = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (w->fd_ < 0) {
    error = "cannot write " + name + ": " + std::strerror(errno);
    return nullptr;
  }
  w->buffer_ =
      json{{"replay", "horde"}, {"version", kReplayVersion}, {"scene", header.scene}, {"seed", header.seed}}.dump() +
      '\n';
  // The header goes out immediately: a disk that takes no data is noticed before the run begins,
  // and a recording cut off early still starts with its header.
  if (!w->flush()) {
    error = "cannot write " + name + ": " + std::strerror(errno);
    return nullptr;
  }
  return w;
}

// Writes what is left when a writer is dropped without finish, but the result is lost; call finish
// to learn whether the recording is whole.
ReplayWriter::~ReplayWriter() {
  flush();
  if (fd_ >= 0) ::close(fd_);
}

// write() may take only a part, so the loop goes on from `done`. A failure stays in failed_ for
// good: later calls write nothing and return false, yet still empty the buffer, which would
// otherwise grow for the rest of the run.
bool ReplayWriter::flush() {
  std::size_t done = 0;
  while (done < buffer_.size() && !failed_) {
    const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      failed_ = true;
    else
      done += static_cast<std::size_t>(n);
  }
  buffer_.clear();
  buffered_seconds_ = 0.0f;
  return !failed_;
}

void ReplayWriter::write(const ReplayFrame& frame) {
  buffer_ += format_replay_frame(frame);
  buffer_ += '\n';
  // This is recorded game time, not clock time. The size bound below covers frames that are short
  // but carry much.
  buffered_seconds_ += frame.dt;
  // Whole lines only, so that a process killed between two writes leaves a readable file.
  if (buffered_seconds_ >= kFlushSeconds || buffer_.size() >= 64 * 1024) flush();
}

// False also when an earlier flush failed, since failed_ is never reset. fsync runs in either
// case, so that what did get written reaches the disk.
bool ReplayWriter::finish() {
  const bool written = flush();
  return ::fsync(fd_) == 0 && written;
}

// Reader ------------------------------------------------------------------------------------------

std::string ReplayReader::where() const { return name_ + ":" + std::to_string(line_); }

// Has three outcomes: true with a line, false with `error` untouched at the end of the bytes, and
// false with `error` set for an overlong line. Callers tell the last two apart by `error`, so it
// should be empty going in.
bool ReplayReader::read_line(std::string& line, std::string& error) {
  line.clear();
  if (at_ >= bytes_.size()) return false;
  // The last line may lack its newline: find gives npos, and min turns that into the size. With
  // the three bytes a, newline, b, at_ goes 0, 2, 4, and 4 is past the end.
  const std::size_t end = std::min(bytes_.find('\n', at_), bytes_.size());
  // Counted before the length check, so that where() names the line being refused.
  ++line_;
  if (end - at_ > kMaxLine) {
    error = where() + ": line longer than 64 KiB";
    return false;
  }
  line.assign(bytes_, at_, end - at_);
  at_ = end + 1;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

std::unique_ptr<ReplayReader> ReplayReader::open(const std::filesystem::path& file, std::string& error) {
  std::error_code ec;
  if (std::filesystem::is_directory(file, ec)) {
    error = file.string() + ":1: is a folder, not a replay file";
    return nullptr;
  }
  // Read once, in pieces up to the bound: a pipe cannot be read twice, and a device with no
  // end (/dev/zero) must not be read without one.
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = file.string() + ":1: cannot be read (" + std::strerror(errno) + ")";
    return nullptr;
  }
  std::string bytes;
  char buffer[64 * 1024];
  // A short piece sets the fail bit and ends the loop, but only after its bytes are added: a file
  // of 100000 bytes comes as 65536 and then 34464.
  while (in) {
    in.read(buffer, sizeof buffer);
    bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
    if (bytes.size() > kMaxReplayBytes) {
      error = file.string() + ":1: more than 128 MiB, larger than any replay this game writes";
      return nullptr;
    }
  }
  // Meeting the end sets eof and fail on every complete read, so bad() is what marks a real read
  // error.
  if (in.bad()) {
    error = file.string() + ":1: cannot be read to its end";
    return nullptr;
  }
  return from_bytes(std::move(bytes), file.string(), error);
}

// Hands out a reader only when the header is valid. The position and the line number after it are
// saved together, so that restart returns to the first frame and messages still name the right
// line.
std::unique_ptr<ReplayReader> ReplayReader::from_bytes(std::string bytes, std::string name, std::string& error) {
  auto r = std::unique_ptr<ReplayReader>(new ReplayReader());
  r->name_ = std::move(name);
  r->bytes_ = std::move(bytes);
  if (!r->read_header(error)) return nullptr;
  r->first_frame_at_ = r->at_;
  r->first_frame_line_ = r->line_;
  return r;
}

bool ReplayReader::read_header(std::string& error) {
  std::string line;
  if (!read_line(line, error)) {
    // Still empty means that read_line met the end; otherwise it has already named an overlong
    // line.
    if (error.empty()) error = name_ + ":1: empty file, not a replay";
    return false;
  }
  try {
    // accept gives a file of some other kind a plain message. parse_line then reads the line again
    // for its own checks, such as a repeated key.
    if (!json::accept(line)) throw Bad{"not a horde replay (the first line is not JSON)"};
    const json j = parse_line(line, "the first line");
    if (!j.is_object() || !j.contains("replay") || j["replay"] != "horde")
      throw Bad{"not a horde replay (no {\"replay\": \"horde\", ...} line)"};
    for (const auto& [key, value] : j.items()) {
      if (key != "replay" && key != "version" && key != "scene" && key != "seed")
        throw Bad{"unknown member \"" + key + "\" in the header"};
    }
    if (!j.contains("version") || !j["version"].is_number_integer()) throw Bad{"no format version"};
    if (j["version"].get<long long>() != kReplayVersion)
      throw Bad{"format version " + j["version"].dump() + ", this build reads version " +
                std::to_string(kReplayVersion)};
    if (!j.contains("scene") || !j["scene"].is_number_integer() || j["scene"].get<long long>() < 0 ||
        j["scene"].get<long long>() > 1000)
      throw Bad{"\"scene\" must be a build index"};
    header_.scene = j["scene"].get<int>();
    if (j.contains("seed")) {
      // The parser gives whole numbers from 0 up the unsigned type, so -1 and 1.5 are refused
      // while seeds above the range of long long are kept exactly.
      if (!j["seed"].is_number_unsigned()) throw Bad{"\"seed\" must be a whole number from 0"};
      header_.seed = j["seed"].get<std::uint64_t>();
    }
  } catch (const Bad& b) {
    error = where() + ": " + b.why;
    return false;
  }
  return true;
}

// setting_names_ is left alone: another pass meets the same names, which add nothing to its size.
void ReplayReader::restart() {
  at_ = first_frame_at_;
  line_ = first_frame_line_;
}

bool ReplayReader::next(ReplayFrame& frame, std::string& error) {
  std::string line;
  while (read_line(line, error)) {
    if (line.find_first_not_of(" \t") == std::string::npos) continue;  // a blank line ends nothing
    std::string why;
    auto parsed = parse_replay_frame(line, why);
    if (!parsed) {
      error = where() + ": " + why;
      return false;
    }
    for (const auto& [name, value] : parsed->settings) {
      // The limit is on different names over the whole replay, so a name already seen still passes
      // when the set is full.
      if (setting_names_.size() >= kMaxSettingNames && !setting_names_.contains(name)) {
        error = where() + ": more than 64 different setting names in one replay";
        return false;
      }
      setting_names_.insert(name);
    }
    // Reached only when the line has passed its checks; on a refusal the caller's frame keeps its
    // old content.
    frame = std::move(*parsed);
    return true;
  }
  return false;
}

// Playing back ------------------------------------------------------------------------------------

FrameInput replay_frame_input(const ReplayFrame& frame, std::string& warning) {
  FrameInput in(frame.dt);
  in.keys = frame.keys;
  in.look = frame.look;
  in.walk = frame.walk;
  in.weapon_steps = frame.weapon_steps;
  // frame.touch tests for presence, so a recorded false counts as well.
  if (!frame.ui.empty() || frame.touch || !frame.settings.empty() || !frame.refused_shaders.empty()) {
    in.before = [&frame, &warning](Runtime& runtime) {
      for (const std::string& file : frame.refused_shaders) render::refuse_shader(file);
      if (frame.touch) runtime.set_touch_controls(*frame.touch);
      for (const auto& [name, value] : frame.settings) runtime.set_setting(name, value);
      // The UI actions come last, so they act under the touch and settings values of their own
      // frame. One that is refused adds a line to `warning`, and those after it still run.
      for (const UiAction& a : frame.ui) {
        const std::string why = runtime.apply_ui_action(a);
        if (!why.empty()) warning += "replay " + std::string(kind_name(a.kind)) + ": " + why + "\n";
      }
    };
  }
  return in;
}

}  // namespace horde
