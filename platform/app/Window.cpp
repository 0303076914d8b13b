#include <cstdio>
#include <filesystem>

namespace horde {

int run_windowed(const std::filesystem::path&) {
  std::puts("horde: the windowed game is not built yet; run a scene headless instead:");
  std::puts("  horde run --scene N --frames F [--dt S] [--seed K] [--script FILE] [--dump FILE]");
  return 0;
}

}  // namespace horde
