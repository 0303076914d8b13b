#pragma once
// A gamepad for window tests, plugged in and moved from outside the game. With
// HORDE_VIRTUAL_GAMEPAD naming a file, the window reads the lines appended to it, each frame
// before its events, and works SDL's virtual joystick by them; the game then meets the pad
// through the game controller API exactly as it meets a real one. Without the variable nothing
// of this runs.
//
//   attach                  plug the pad in (a game controller of every button and axis)
//   detach                  pull it out
//   axis NAME VALUE         leftx, lefty, rightx, righty (-1..1; y grows downwards, as the
//                           pad reports it), lefttrigger, righttrigger (0..1)
//   press NAME, release NAME   a button: a, b, x, y, back, start, leftshoulder, dpup, ...
//
// `#` starts a comment. A bad line is reported on stderr with the file and line and skipped.

#include <SDL.h>

#include <cstddef>
#include <memory>
#include <string>

namespace horde {

class VirtualGamepad {
 public:
  /// The environment variable that names the file.
  static constexpr const char* kVariable = "HORDE_VIRTUAL_GAMEPAD";
  /// A line holds at most this many characters; a poll reads at most kMaxRead bytes.
  static constexpr std::size_t kMaxLine = 256, kMaxRead = 64 * 1024;

  /// The pad the environment asks for, or nullptr (variable unset or empty). A file that is
  /// missing or not a regular file is reported on stderr, and then nullptr too.
  static std::unique_ptr<VirtualGamepad> from_environment();
  ~VirtualGamepad();
  VirtualGamepad(const VirtualGamepad&) = delete;
  VirtualGamepad& operator=(const VirtualGamepad&) = delete;

  /// Reads what was appended since the last call and acts on its complete lines. Needs SDL's
  /// joystick subsystem (the window's Gamepad starts it).
  void poll();

 private:
  VirtualGamepad(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
  void act(const std::string& line);
  void fail(const std::string& why) const;
  int device_index() const;

  int fd_ = -1;
  std::string name_;
  std::string pending_;    // a line not yet ended
  bool skipping_ = false;  // inside a line that was too long
  long long line_ = 0;
  SDL_Joystick* joystick_ = nullptr;  // open while attached: the virtual axes are set through it
};

}  // namespace horde
