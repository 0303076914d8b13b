#pragma once
// The `horde` program: the windowed game (`horde [options]`), and the headless runner
//   horde run --scene N --frames F [--dt S] [--seed K] [--script FILE] [--dump FILE]
//   horde run --replay FILE [--dump FILE]
// `horde --help` lists every option. The program entry (app/main.cpp) calls it; game/ never does.

#include <filesystem>

namespace horde {

/// Runs the program with its command line; returns the exit status.
int run_program(int argc, char** argv, const std::filesystem::path& content_dir);

}  // namespace horde
