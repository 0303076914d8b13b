#pragma once
// Starting the real executable (or a shell command) from a test and reading what it said.

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace horde::testing {

struct Outcome {
  int status = -1;     // exit status, or -1 when it did not exit normally
  std::string output;  // stdout and stderr together
};

inline Outcome run_command(const std::string& command) {
  Outcome out;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return out;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe)) out.output += buffer;
  const int raw = ::pclose(pipe);
  out.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return out;
}

inline Outcome run_horde_with(const std::string& arguments) {
  return run_command(std::string(HORDE_EXE) + " " + arguments);
}

/// Every JSON line of a file.
inline std::vector<nlohmann::json> read_json_lines(const std::filesystem::path& file) {
  std::vector<nlohmann::json> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) lines.push_back(nlohmann::json::parse(line));
  }
  return lines;
}

/// The first object of a dump with this name, or null.
inline const nlohmann::json* dumped_object(const nlohmann::json& dump, const std::string& name) {
  for (const auto& o : dump["objects"]) {
    if (o["name"] == name) return &o;
  }
  return nullptr;
}

}  // namespace horde::testing
