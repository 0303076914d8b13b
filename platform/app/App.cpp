#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "app/InputScript.h"
#include "platform/App.h"
#include "app/Runtime.h"
#include "scene/Dump.h"

namespace horde {

namespace {

constexpr const char* kUsage =
    "usage: horde                      play (opens a window at the main menu)\n"
    "       horde run --scene N --frames F [--dt S] [--seed K] [--script FILE] [--dump FILE]\n"
    "                                  run scene N headless for F frames of S seconds (default 1/60),\n"
    "                                  fed by an input script, appending JSON state dumps to FILE\n";

struct RunOptions {
  int scene = -1;
  long long frames = -1;
  float dt = 1.0f / 60.0f;
  std::uint64_t seed = 1;
  std::string script;
  std::string dump;
};

template <class T>
bool parse_number(const char* text, T& out) {
  const char* end = text + std::strlen(text);
  auto [p, ec] = std::from_chars(text, end, out);
  return ec == std::errc() && p == end;
}

int bad_option(const std::string& why) {
  std::fprintf(stderr, "horde run: %s\n%s", why.c_str(), kUsage);
  return 2;
}

int run_headless(int argc, char** argv, const std::filesystem::path& content_dir) {
  RunOptions o;
  for (int i = 2; i < argc; ++i) {
    const std::string flag = argv[i];
    if (i + 1 >= argc) return bad_option(flag + " needs a value");
    const char* value = argv[++i];
    bool ok = true;
    if (flag == "--scene") ok = parse_number(value, o.scene) && o.scene >= 0;
    else if (flag == "--frames") ok = parse_number(value, o.frames) && o.frames >= 1;
    else if (flag == "--dt") ok = parse_number(value, o.dt) && o.dt > 0.0f && o.dt <= 1.0f;
    else if (flag == "--seed") ok = parse_number(value, o.seed);
    else if (flag == "--script") o.script = value;
    else if (flag == "--dump") o.dump = value;
    else return bad_option("unknown option " + flag);
    if (!ok) return bad_option("bad value '" + std::string(value) + "' for " + flag);
  }
  if (o.scene < 0) return bad_option("--scene is required");
  if (o.frames < 1) return bad_option("--frames is required");

  InputScript script;
  if (!o.script.empty()) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(o.script, ec)) return bad_option("the script " + o.script + " is not a file");
    std::ifstream in(o.script);
    if (!in) return bad_option("cannot read the script " + o.script);
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    auto parsed = parse_script(text.str(), o.frames, error);
    if (!parsed) {
      std::fprintf(stderr, "horde run: %s: %s\n", o.script.c_str(), error.c_str());
      return 2;
    }
    script = std::move(*parsed);
  }
  try {
    Runtime runtime(RuntimeOptions{content_dir, o.seed, false});
    runtime.open_scene(o.scene);
    // Opened only once the scene has loaded: a refused run leaves the dump file as it was.
    std::ofstream dump;
    if (!o.dump.empty()) {
      dump.open(o.dump, std::ios::app);
      if (!dump) return bad_option("cannot write the dump file " + o.dump);
    }
    // Ends at the last frame without counting past it: --frames may be 2^63 - 1.
    for (long long frame = 1; !runtime.quit_requested(); ++frame) {
      bool want_dump = false;
      if (auto it = script.by_frame.find(frame); it != script.by_frame.end()) {
        std::string warning;
        want_dump = wants_dump(it->second);
        runtime.frame(script_frame(it->second, o.dt, warning));
        if (!warning.empty()) std::fprintf(stderr, "horde run: frame %lld: %s", frame, warning.c_str());
      } else {
        runtime.frame(FrameInput{o.dt});
      }
      if (dump.is_open() && (want_dump || frame == o.frames || runtime.quit_requested())) {
        // Flushed each time: a full disk must end the run here, not pass as a lost dump.
        dump << dump_state(runtime).dump() << '\n' << std::flush;
        if (!dump) {
          std::fprintf(stderr, "horde run: cannot write the dump file %s (frame %lld)\n", o.dump.c_str(), frame);
          return 1;
        }
      }
      if (frame == o.frames) break;
    }
    if (dump.is_open()) {
      dump.close();
      if (dump.fail()) {
        std::fprintf(stderr, "horde run: cannot write the dump file %s\n", o.dump.c_str());
        return 1;
      }
    }
  } catch (const SceneLoadError& e) {
    std::fprintf(stderr, "horde: %s\n", e.what());
    return 1;
  }
  return 0;
}

}  // namespace

int run_windowed(const std::filesystem::path& content_dir);  // app/Window.cpp

int run_program(int argc, char** argv, const std::filesystem::path& content_dir) {
  if (argc >= 2 && std::strcmp(argv[1], "run") == 0) return run_headless(argc, argv, content_dir);
  if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc >= 2) {
    std::fprintf(stderr, "horde: unknown command '%s'\n%s", argv[1], kUsage);
    return 2;
  }
  return run_windowed(content_dir);
}

}  // namespace horde
