#pragma once
// The recorder's side of the window: each frame it runs goes into the replay with what fed
// it, the F9 and exit dumps go into the dump file, and both are finished once on any end.

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/Replay.h"
#include "app/Runtime.h"

namespace horde {

struct WindowOptions;

class FrameRecorder {
 public:
  /// Listens to the runtime's UI actions and to the shaders the graphics refuse, for the
  /// recording; the files open with open().
  FrameRecorder(const WindowOptions& options, Runtime& runtime);
  ~FrameRecorder();
  FrameRecorder(const FrameRecorder&) = delete;
  FrameRecorder& operator=(const FrameRecorder&) = delete;

  /// Opens the dump and the replay the options ask for: 0, or 2 with `error` set.
  int open(std::string& error);
  /// A dump after the next frame (F9).
  void ask_dump() { dump_after_ = true; }
  /// A dump at once, with a screen of the window's own up (no frame runs meanwhile), and a
  /// line in the recording so that a replay writes the same dump.
  /// `screen` and `awaiting` say which page is up and what it waits for (dump_state).
  void dump_now(const std::string& screen = {}, const std::string& awaiting = {});
  /// Runs one frame of play with `next`, recorded, and the dump asked for after it.
  void play(FrameInput& next);
  /// Forgets the UI actions taken while no frame runs (a screen of the window's own is up).
  void drop_ui() { pending_ui_.clear(); }
  /// The exit dump and the recording's last lines, once, on whichever end comes first: 0, or
  /// 1 with `error` set when the replay could not be finished, or 1 when a dump failed.
  int finish(std::string& error);

 private:
  bool write_dump(bool screen_up = false, const std::string& screen = {}, const std::string& awaiting = {});

  const WindowOptions& options_;
  Runtime& runtime_;
  std::unique_ptr<ReplayWriter> recorder_;
  std::ofstream dump_;
  bool dump_failed_ = false;  // a dump could not be written: the game ends with status 1
  bool finished_ = false;
  std::vector<UiAction> pending_ui_;
  std::vector<std::string> refused_shaders_;  // since the last recorded frame
  bool dump_after_ = false;
  bool touch_recorded_ = false;  // the touch layout as the replay knows it
};

}  // namespace horde
