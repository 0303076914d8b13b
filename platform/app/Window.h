#pragma once
// The windowed game: SDL2 window and input, the runtime's frames at the display's pace, the
// renderer and the UI, sound on the real device, the pause and settings screens, replays.

#include <cstdint>
#include <filesystem>
#include <string>

namespace horde {

struct WindowOptions {
  std::filesystem::path content_dir;
  int scene = 0;  // build index to start in
  std::uint64_t seed = 1;
  std::string record;  // replay file to write, or empty
  std::string dump;    // dump file: a dump on F9 and one on exit, or empty
  bool gles = false;   // an OpenGL ES 3.0 context in place of GL 3.3 core
  int width = 1280, height = 720;
  int fullscreen = -1;             // -1: as the settings say; 0 or 1 overrides them
  std::filesystem::path settings;  // settings file; empty: the XDG location
  std::filesystem::path records;   // records file; empty: the XDG location
  double attract_after = 30.0;     // seconds of no input at the main menu before the autopilot plays
};

/// Plays until the game quits or the window closes; returns the exit status. With no display
/// it prints one line naming the headless runner and returns 1.
int run_windowed(const WindowOptions& options);

}  // namespace horde
