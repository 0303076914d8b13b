#pragma once
// Waiting on the game's own state, never on the wall clock alone: a test polls what the game
// makes (a dump line, a file's size, a window) and gives up only after a generous bound, so a
// loaded machine makes it slower, never wrong. The shell side is tests/e2e/window_wait.sh.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

namespace horde::testing {

/// The bound of one wait: HORDE_TEST_WAIT seconds, 240 by default.
inline std::chrono::milliseconds state_wait_bound() {
  const char* text = std::getenv("HORDE_TEST_WAIT");
  const long seconds = text ? std::strtol(text, nullptr, 10) : 0;
  return std::chrono::seconds(seconds > 0 ? seconds : 240);
}

/// Polls `ready` every few milliseconds until it holds (true) or the bound has passed (false).
inline bool wait_until(const std::function<bool()>& ready,
                       std::chrono::milliseconds bound = state_wait_bound()) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (!ready()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

/// The number of complete lines (ending in a line break) in a file; 0 when it is missing.
/// A writer that flushes whole lines is read without ever seeing half of one.
inline std::size_t complete_lines(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::size_t lines = 0;
  char buffer[1 << 14];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    for (std::streamsize i = 0; i < in.gcount(); ++i) lines += buffer[i] == '\n';
  }
  return lines;
}

/// Line `index` (from 0) of a file, without its line break; empty when there is none.
inline std::string line_of(const std::filesystem::path& file, std::size_t index) {
  std::ifstream in(file);
  std::string line;
  for (std::size_t i = 0; i <= index; ++i) {
    if (!std::getline(in, line)) return {};
  }
  return line;
}

}  // namespace horde::testing
