#pragma once
// Replays: what the window fed each frame, written as it plays and read back by the headless
// runner, which then runs the same frames to the same state. JSON lines:
//
//   {"replay": "horde", "version": 1, "scene": 0, "seed": 1}
//   {"dt": 0.016667, "keys": [["w", true], ["Mouse0", false]], "look": [1.5, -0.25],
//    "ui": [{"kind": "click", "object": 12, "name": "StartButton", "component": 0}], "dump": true}
//
// The first line names the format, its version, the build index the game started in and the
// seed. Then one line per frame, in order: its real length in seconds, its key edges in the
// order they arrived (key names as in input scripts; true is down), the look delta in degrees
// (x turns right, y pitches up), "walk": [x, y] for a stick's walk (x right, y ahead, each
// within -1..1), "weaponSteps" the weapon slots the wheel stepped, what the player did on
// screen before it (click, press,
// release or choose a button or dropdown, or a call queued from outside a frame; see
// UiAction), whether a dump was written after it (a line {"pausedDump": true, "screen": "help"}
// is a dump taken while the window's own page was up, with "awaiting": ACTION on the controls
// page while it waits for a key), and "touch": true or false when the touch
// layout was switched on or off before it (a first touch, or the setting), and "settings":
// {"brightness": 1.25} for shared settings changed before it (a slider, the settings screen),
// and "refusedShaders": ["brightness.frag"] for shaders the window's graphics could not build
// during it (the headless run refuses them too, so that both turn the same effects off).
// Empty members are left out.
//
// Limits, so that a file never chooses how much is read at once: a line holds at most 64 KiB,
// a frame at most 256 key edges, 256 weapon steps either way, 64 UI actions and 16 settings, a name at most 256 characters,
// a file at most 128 MiB and 64 setting names; dt lies in (0, 1], each look component within
// +-10000 degrees, each walk component within +-1, and a setting the settings screen has
// within the screen's bounds. A key appears once in an object, as in scene files.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <unordered_set>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Runtime.h"

namespace horde {

struct ReplayHeader {
  int scene = 0;
  std::uint64_t seed = 1;
};

struct ReplayFrame {
  float dt = 1.0f / 60.0f;
  std::vector<KeyEvent> keys;
  glm::vec2 look{0.0f};
  glm::vec2 walk{0.0f};  // a stick's walk (FrameInput::walk)
  int weapon_steps = 0;  // weapon slots stepped before it (the wheel): FrameInput::weapon_steps
  std::vector<UiAction> ui;
  bool dump = false;
  std::optional<bool> touch;                            // the touch layout switched on or off before this frame
  std::vector<std::pair<std::string, float>> settings;  // shared settings changed before it
  std::vector<std::string> refused_shaders;              // shader files the device refused in it
  // Not a frame: a dump taken while the window's own screen (pause, settings) was up and no
  // frame ran. It shows the pointer the screen frees.
  bool paused_dump = false;
  std::string screen, awaiting;  // a paused dump's page and the action it awaited a key for
};

inline constexpr int kReplayVersion = 1;

/// Writes a replay as the game plays; each frame is one line. Lines reach the file (the
/// kernel's, so they outlive a killed process) within half a second of frame time.
class ReplayWriter {
 public:
  static constexpr float kFlushSeconds = 0.5f;

  /// Creates (truncates) the file and writes the header; nullptr with `error` set when it
  /// cannot, or when the path holds something that is not ours to replace: a folder, device or
  /// FIFO, or a file that is not empty and not a replay.
  static std::unique_ptr<ReplayWriter> open(const std::filesystem::path& file, const ReplayHeader& header,
                                            std::string& error);
  ~ReplayWriter();
  ReplayWriter(const ReplayWriter&) = delete;
  ReplayWriter& operator=(const ReplayWriter&) = delete;

  void write(const ReplayFrame& frame);
  /// Writes what is gathered and flushes it to disk; false when something could not be
  /// written. Safe to call more than once, and from the game's last moments.
  bool finish();

 private:
  ReplayWriter() = default;
  bool flush();

  int fd_ = -1;
  std::string buffer_;
  float buffered_seconds_ = 0.0f;
  bool failed_ = false;
};

/// Reads a replay. The file is read once, whole (so a pipe works), up to kMaxReplayBytes;
/// its frames can then be walked again with restart(). Errors read "FILE:LINE: why".
class ReplayReader {
 public:
  static constexpr std::size_t kMaxReplayBytes = 128u << 20;  // some twenty hours of play
  /// Distinct setting names a whole file may set: the screen's few and a scene's sliders.
  static constexpr std::size_t kMaxSettingNames = 64;

  /// Reads the file and its header; nullptr with `error` set when it cannot or it is not one.
  static std::unique_ptr<ReplayReader> open(const std::filesystem::path& file, std::string& error);
  /// The same over bytes already in memory; `name` stands for the file in messages.
  static std::unique_ptr<ReplayReader> from_bytes(std::string bytes, std::string name, std::string& error);
  const ReplayHeader& header() const { return header_; }
  /// The next frame; false at the end of the file or on a bad line (then `error` is set).
  bool next(ReplayFrame& frame, std::string& error);
  /// Back to the first frame.
  void restart();
  /// "FILE:LINE" of the line read last.
  std::string where() const;

 private:
  bool read_line(std::string& line, std::string& error);
  bool read_header(std::string& error);

  std::string name_;
  std::string bytes_;
  std::size_t at_ = 0, first_frame_at_ = 0;
  long long line_ = 0, first_frame_line_ = 0;
  ReplayHeader header_;
  std::unordered_set<std::string> setting_names_;
};

/// One frame line, or nothing with `why` set.
std::optional<ReplayFrame> parse_replay_frame(const std::string& line, std::string& why);
std::string format_replay_frame(const ReplayFrame& frame);

/// The frame input of a replayed frame: its time, keys and look, and its UI actions repeated
/// before the frame runs. An action that finds nothing to act on adds a line to `warning`,
/// which must outlive the frame.
FrameInput replay_frame_input(const ReplayFrame& frame, std::string& warning);

}  // namespace horde
