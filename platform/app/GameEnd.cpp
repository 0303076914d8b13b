#include "app/GameEnd.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <signal.h>
#include <sys/stat.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace horde {

namespace {

constexpr std::array<int, 4> kStopSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
volatile std::sig_atomic_t g_caught = 0;
std::array<struct sigaction, 4> g_before{};
struct sigaction g_pipe_before {};

void on_stop(int signal) { g_caught = signal; }

std::function<void()> g_last_words;
int (*g_io_before)(Display*) = nullptr;
bool g_io_installed = false;

int on_io_error(Display*) {
  if (g_last_words) {
    auto last = std::move(g_last_words);
    g_last_words = nullptr;
    last();
  }
  std::fflush(nullptr);
  std::_Exit(1);  // the game's state is whole, the GL and sound teardown would not be
}

}  // namespace

StopSignals::StopSignals() {
  g_caught = 0;
  struct sigaction action {};
  action.sa_handler = on_stop;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < kStopSignals.size(); ++i) sigaction(kStopSignals[i], &action, &g_before[i]);
  // A write to an X server that has gone away raises SIGPIPE, which would end the game there
  // and then (status 141) with the exit dump unwritten. Ignored, the write fails and the X
  // library reports the broken connection to on_display_lost's handler.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &g_pipe_before);
}

StopSignals::~StopSignals() {
  for (std::size_t i = 0; i < kStopSignals.size(); ++i) sigaction(kStopSignals[i], &g_before[i], nullptr);
  sigaction(SIGPIPE, &g_pipe_before, nullptr);
}

int StopSignals::caught() { return g_caught; }

void on_display_lost(std::function<void()> last_words) {
  const bool set = static_cast<bool>(last_words);
  g_last_words = std::move(last_words);
  if (set && !g_io_installed) {
    g_io_before = XSetIOErrorHandler(on_io_error);
    g_io_installed = true;
  } else if (!set && g_io_installed) {
    XSetIOErrorHandler(g_io_before);
    g_io_installed = false;
  }
}

bool display_connection_gone(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  // Under heavy load the X library was seen to lose its socket without calling its handler;
  // the game then drew on for ever into a window no one could see.
  struct stat st;
  return fstat(ConnectionNumber(info.info.x11.display), &st) != 0 || !S_ISSOCK(st.st_mode);
}

}  // namespace horde
