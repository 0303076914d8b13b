/*
 * Plays a text script into an SDL virtual joystick while the script is still being written. The
 * descriptor's own file offset remembers how far the script was read, so poll() picks up only new
 * bytes, cuts them into lines and passes each complete one to act(). There joystick_ is the state
 * that decides what is allowed: it is null while unplugged, and the axis and button commands need
 * it set. Errors go through fail(), which relies on line_ having been advanced first.
 */
#include "app/VirtualGamepad.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace horde {

std::unique_ptr<VirtualGamepad> VirtualGamepad::from_environment() {
  const char* file = std::getenv(kVariable);
  if (!file || !*file) return nullptr;
  // Non-blocking, so that a FIFO named here cannot hold the window; it is refused below anyway.
  const int fd = ::open(file, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    std::fprintf(stderr, "horde: %s=%s cannot be read (%s); no virtual gamepad\n", kVariable, file,
                 std::strerror(errno));
    return nullptr;
  }
  // The check is made on the open descriptor, not the path, so it holds for the very file that
  // will be read.
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    std::fprintf(stderr, "horde: %s=%s is not a regular file; no virtual gamepad\n", kVariable, file);
    return nullptr;
  }
  // The object owns the descriptor from here and closes it in its destructor.
  return std::unique_ptr<VirtualGamepad>(new VirtualGamepad(fd, file));
}

VirtualGamepad::~VirtualGamepad() {
  if (joystick_) {
    // The index has to be found before the close, because the lookup asks the open joystick for
    // its instance id.
    const int index = device_index();
    SDL_JoystickClose(joystick_);
    if (index >= 0) SDL_JoystickDetachVirtual(index);
  }
  ::close(fd_);
}

void VirtualGamepad::fail(const std::string& why) const {
  std::fprintf(stderr, "horde: %s:%lld: %s; line skipped\n", name_.c_str(), line_, why.c_str());
}

// SDL's device indices shift as other devices come and go, while an instance id stays with its
// device. So the index is searched for afresh at each use and not stored; -1 means the pad is not
// in the list.
int VirtualGamepad::device_index() const {
  if (!joystick_) return -1;
  const SDL_JoystickID id = SDL_JoystickInstanceID(joystick_);
  for (int i = 0; i < SDL_NumJoysticks(); ++i) {
    if (SDL_JoystickGetDeviceInstanceID(i) == id) return i;
  }
  return -1;
}

void VirtualGamepad::poll() {
  char buffer[4096];
  std::size_t read_now = 0;
  while (read_now < kMaxRead) {
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // At the end of a regular file read() gives 0; text appended later is found by the next poll
    // from the same offset.
    if (n <= 0) break;
    read_now += static_cast<std::size_t>(n);
    for (ssize_t i = 0; i < n; ++i) {
      const char c = buffer[i];
      if (c != '\n') {
        if (skipping_) continue;
        // A line of exactly kMaxLine characters still passes; the next character condemns it. The
        // line is counted and reported here, before its end has been seen.
        if (pending_.size() >= kMaxLine) {
          ++line_;
          fail("longer than " + std::to_string(kMaxLine) + " characters");
          pending_.clear();
          skipping_ = true;
          continue;
        }
        pending_ += c;
        continue;
      }
      // The newline that ends an overlong line only clears the flag: the line was counted when it
      // was reported, and counting it again would put later line numbers off by one.
      if (skipping_) {
        skipping_ = false;
        continue;
      }
      ++line_;
      act(pending_);
      pending_.clear();
    }
  }
}

void VirtualGamepad::act(const std::string& text) {
  // Without a '#', find() gives npos and substr() takes the whole text.
  const std::string line = text.substr(0, text.find('#'));
  std::istringstream words(line);
  std::string verb, name, extra;
  words >> verb;
  if (verb.empty()) return;
  if (verb == "attach" || verb == "detach") {
    if (words >> extra) return fail("'" + verb + "' takes nothing after it");
    if (verb == "attach") {
      if (joystick_) return fail("the virtual gamepad is already attached");
      SDL_VirtualJoystickDesc desc;
      SDL_zero(desc);
      desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
      desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
      desc.naxes = SDL_CONTROLLER_AXIS_MAX;
      desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
      desc.name = "Virtual gamepad";
      // A game controller of this type is mapped button for button and axis for axis by SDL.
      const int index = SDL_JoystickAttachVirtualEx(&desc);
      if (index < 0) return fail(std::string("cannot attach a virtual gamepad: ") + SDL_GetError());
      joystick_ = SDL_JoystickOpen(index);
      if (!joystick_) {
        fail(std::string("cannot open the virtual gamepad: ") + SDL_GetError());
        // joystick_ is still null here, so a later attach may try again; the device is taken out
        // so that no unopened pad stays behind.
        SDL_JoystickDetachVirtual(index);
      }
      return;
    }
    if (!joystick_) return fail("no virtual gamepad is attached");
    const int index = device_index();
    SDL_JoystickClose(joystick_);
    joystick_ = nullptr;
    if (index >= 0) SDL_JoystickDetachVirtual(index);
    return;
  }
  if (verb != "axis" && verb != "press" && verb != "release")
    return fail("unknown command '" + verb + "' (attach, detach, axis, press, release)");
  if (!(words >> name)) return fail("'" + verb + "' needs a name");
  if (!joystick_) return fail("no virtual gamepad is attached");
  if (verb == "axis") {
    const SDL_GameControllerAxis axis = SDL_GameControllerGetAxisFromString(name.c_str());
    if (axis == SDL_CONTROLLER_AXIS_INVALID) return fail("unknown axis '" + name + "'");
    double value = 0.0;
    if (!(words >> value) || !std::isfinite(value)) return fail("'axis " + name + "' needs a number");
    if (words >> extra) return fail("'axis' takes a name and a number");
    const bool trigger = axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT || axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
    if (trigger ? !(value >= 0.0 && value <= 1.0) : !(value >= -1.0 && value <= 1.0))
      return fail("'" + name + "' goes from " + (trigger ? "0" : "-1") + " to 1");
    // A trigger's joystick axis runs over the whole range: all the way down is its released end.
    const double raw = trigger ? -32768.0 + value * 65535.0 : value * 32767.0;
    SDL_JoystickSetVirtualAxis(joystick_, axis, static_cast<Sint16>(std::lround(raw)));
    SDL_JoystickUpdate();  // a press and release read in one go are two events, not none
    return;
  }
  const SDL_GameControllerButton button = SDL_GameControllerGetButtonFromString(name.c_str());
  if (button == SDL_CONTROLLER_BUTTON_INVALID) return fail("unknown button '" + name + "'");
  if (words >> extra) return fail("'" + verb + "' takes one button");
  SDL_JoystickSetVirtualButton(joystick_, button, verb == "press" ? 1 : 0);
  SDL_JoystickUpdate();
}

}  // namespace horde
