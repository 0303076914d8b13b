/*
 * Turns the command line into either a headless run or a windowed game and gives back the process
 * exit code. A headless run checks its options and input files first, then builds a Runtime, opens
 * the scene and feeds it one input per frame, from a replay, a script or the autopilot. Dumps,
 * reports and recordings are written around those frames, and a failed write ends the run. Refused
 * options and unusable files give 2, a scene that does not load or a failed write gives 1.
 */
#include "app/App.h"

#include <malloc.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <iostream>
#include <sstream>
#include <string>
#include <system_error>
#include <type_traits>

#include "app/Autopilot.h"
#include "app/InputScript.h"
#include "app/Replay.h"
#include "app/Records.h"
#include "app/Runtime.h"
#include "app/Settings.h"
#include "app/StateDump.h"
#include "app/Window.h"
#include "scene/RunningScene.h"
#include "text/NumberText.h"

namespace horde {

namespace {

// Goes to stdout when asked for with --help, and to stderr after an error message. The defaults it
// quotes are plain text, so they have to be kept in step by hand with RunOptions and the window's
// options.
constexpr const char* kUsage =
    "usage: horde [options]            play: opens a window at the main menu\n"
    "  --record FILE                   write a replay of the game to FILE\n"
    "  --dump-on-exit FILE             append a JSON state dump to FILE on exit, and one on F9\n"
    "  --scene N                       start in scene N (default 0, the main menu)\n"
    "  --seed K                        seed the shared random generator (default 1)\n"
    "  --gles                          draw through OpenGL ES 3.0 instead of OpenGL 3.3 core\n"
    "  --size WxH                      window size (default 1280x720)\n"
    "  --fullscreen, --windowed        override the fullscreen setting\n"
    "  --settings FILE                 settings file (default $XDG_CONFIG_HOME/horde/settings.json)\n"
    "  --records FILE                  records file (default $XDG_DATA_HOME/horde/records.json)\n"
    "  --attract-after S               seconds of no input at the main menu before the autopilot\n"
    "                                  plays (default 30); any key, click, touch or pad input stops it\n"
    "       horde run --scene N --frames F [--dt S] [--seed K] [--script FILE] [--dump FILE]\n"
    "                 [--difficulty easy|normal|hard] [--records FILE]\n"
    "                                  run scene N headless, with no window or sound device, for F\n"
    "                                  frames of S seconds (default 1/60), fed by an input script,\n"
    "                                  appending JSON state dumps to FILE; runs that end in game\n"
    "                                  over enter the records in FILE (else none are kept)\n"
    "       horde run --scene N --frames F --autopilot [--autopilot-seed K] [--game-over restart|stop]\n"
    "                 [--record FILE] [--report FILE] [--report-every S] [--dt S] [--seed K] [--dump FILE]\n"
    "                                  the same, played by the autopilot through the player's input;\n"
    "                                  --record writes that input as a replay, --report appends its\n"
    "                                  counts and the resident memory every S seconds (default 300)\n"
    "       horde run --replay FILE [--dump FILE]\n"
    "                                  play a recorded game back headless, writing the same dumps\n"
    "       horde --help                this text\n";

// What `horde run` was given. An empty path means that the option is off.
struct RunOptions {
  std::string replay;
  bool replay_alone = true;  // nothing but --replay and --dump given
  // -1 here and in frames marks a value not given: the parser takes only scenes from 0 and frames
  // from 1, so it cannot come from the command line.
  int scene = -1;
  long long frames = -1;
  float dt = 1.0f / 60.0f;
  std::uint64_t seed = 1;
  std::string script;
  std::string dump;
  // Index into Settings::kDifficulties.
  int difficulty = 1;
  std::string records;
  bool autopilot = false;
  // Stays empty unless given, so that the autopilot can fall back to the run's seed and the option
  // can be refused without --autopilot.
  std::optional<std::uint64_t> autopilot_seed;
  bool restart_on_game_over = true;
  std::string record;
  std::string report;
  double report_every = 300.0;
};

// Bytes the allocator has handed out and not had back, in KiB: growth here is memory kept, where
// resident memory also counts what the allocator holds on to for later.
#if defined(__GLIBC__)
long long heap_in_use_kib() { return static_cast<long long>(mallinfo2().uordblks / 1024); }
#else
// The browser build's C library has only the older call; a page's heap fits its int fields.
long long heap_in_use_kib() { return static_cast<long long>(mallinfo().uordblks) / 1024; }
#endif

// Resident memory of this process in KiB, from the kernel's status page; -1 when unreadable.
long long resident_kib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) {
      long long kib = -1;
      // Six characters is the length of the label; the extraction skips the padding before the
      // number and stops at the unit after it.
      std::istringstream(line.substr(6)) >> kib;
      return kib;
    }
  }
  return -1;
}

// Accepts a text only when all of it is the number. For integers, "12x", an empty text, a leading
// space or plus sign, a value too large for T, and a minus sign for an unsigned T are all refused.
template <class T>
bool parse_number(const char* text, T& out) {
  if constexpr (std::is_same_v<T, float>) {
    return text::parse_float(text, out);
  } else if constexpr (std::is_same_v<T, double>) {
    return text::parse_double(text, out);
  } else {
    const char* end = text + std::strlen(text);
    auto [p, ec] = std::from_chars(text, end, out);
    return ec == std::errc() && p == end;
  }
}

// Returns the exit code, so that a caller can report and leave in one statement.
int bad_option(const std::string& why) {
  std::fprintf(stderr, "horde run: %s\n%s", why.c_str(), kUsage);
  return 2;
}

// Appends one dump line and flushes it: a full disk must end the run with a message, not pass
// as a dump that was never written.
bool append_dump(std::ofstream& out, Runtime& runtime, bool screen_up = false, const std::string& screen = {},
                 const std::string& awaiting = {}) {
  out << dump_state(runtime, screen_up, screen, awaiting).dump() << '\n' << std::flush;
  return static_cast<bool>(out);
}

// Checks the whole file before the run, so that a bad line is refused up front, then plays it.
int run_replay(const std::string& file, const std::string& dump_file, const std::filesystem::path& content_dir) {
  std::string error;
  auto reader = ReplayReader::open(file, error);
  ReplayFrame frame;
  // An empty body: this pass only parses. next returns false at the end of the file as well as at
  // a bad line, and the error text tells the two apart.
  while (reader && reader->next(frame, error)) {
  }
  if (!reader || !error.empty()) {
    std::fprintf(stderr, "horde run: %s\n", error.c_str());
    return 2;
  }
  // The checking pass has used up the reader, so it goes back to the first frame before the real
  // one.
  reader->restart();
  try {
    Runtime runtime(RuntimeOptions{content_dir, reader->header().seed, false});
    // The number of scenes is known only once the runtime exists, so this check cannot join those
    // above; it still comes before the scene is opened.
    if (reader->header().scene >= runtime.scene_count()) {
      std::fprintf(stderr, "horde run: %s:1: \"scene\" is %d, but the build has scenes 0 to %d\n", file.c_str(),
                   reader->header().scene, runtime.scene_count() - 1);
      return 2;
    }
    runtime.open_scene(reader->header().scene);
    std::ofstream dump;
    if (!dump_file.empty()) {
      // Appends, so several runs can collect their dumps in one file.
      dump.open(dump_file, std::ios::app);
      if (!dump) return bad_option("cannot write the dump file " + dump_file);
    }
    const auto dump_failed = [&] {
      std::fprintf(stderr, "horde run: cannot write the dump file %s (frame %lld)\n", dump_file.c_str(),
                   static_cast<long long>(runtime.clock().frame()));
      return 1;
    };
    long long count = 0;
    // Quit is tested first, so no frame is read or played after the game has asked to end.
    while (!runtime.quit_requested() && reader->next(frame, error)) {
      // This entry asks for a dump between frames: the state is written with the recorded screen
      // details, the game does not advance, and the entry is not counted as a frame.
      if (frame.paused_dump) {
        if (dump.is_open() && !append_dump(dump, runtime, true, frame.screen, frame.awaiting)) return dump_failed();
        continue;
      }
      ++count;
      std::string warning;
      // Building the input fills in the warning, which is why it is printed only afterwards.
      runtime.frame(replay_frame_input(frame, warning));
      if (!warning.empty()) std::fprintf(stderr, "horde run: replay frame %lld: %s", count, warning.c_str());
      if (dump.is_open() && frame.dump && !append_dump(dump, runtime)) return dump_failed();
    }
    // The window writes one on exit too.
    if (dump.is_open()) {
      // Written whether or not the last frame asked for a dump of its own, so the same final state
      // can stand in the file twice.
      if (!append_dump(dump, runtime)) return dump_failed();
      dump.close();
      // Closing can still fail to write, so the stream is tested once more after it.
      if (dump.fail()) return dump_failed();
    }
  } catch (const SceneLoadError& e) {
    std::fprintf(stderr, "horde: %s\n", e.what());
    return 1;
  }
  return 0;
}

// Plays a scene without a window. Options are read and checked against each other first, then the
// script is parsed, and only then is the runtime built, so a mistake in either costs no scene load
// and leaves the output files untouched.
int run_headless(int argc, char** argv, const std::filesystem::path& content_dir) {
  RunOptions o;
  // argv[1] is the word "run" itself.
  for (int i = 2; i < argc; ++i) {
    const std::string flag = argv[i];
    // The one option without a value, so it is handled before the next argument is taken as one.
    if (flag == "--autopilot") {
      o.autopilot = true;
      o.replay_alone = false;
      continue;
    }
    if (i + 1 >= argc) return bad_option(flag + " needs a value");
    const char* value = argv[++i];
    // Stays true for the plain path options, so an empty --dump, --script, --replay or --records
    // reads as not given, while --record and --report refuse an empty value.
    bool ok = true;
    if (flag == "--scene")
      ok = parse_number(value, o.scene) && o.scene >= 0;
    else if (flag == "--frames")
      ok = parse_number(value, o.frames) && o.frames >= 1;
    else if (flag == "--dt")
      ok = parse_number(value, o.dt) && o.dt > 0.0f && o.dt <= 1.0f;
    else if (flag == "--seed")
      ok = parse_number(value, o.seed);
    else if (flag == "--script")
      o.script = value;
    else if (flag == "--dump")
      o.dump = value;
    else if (flag == "--replay")
      o.replay = value;
    else if (flag == "--records")
      o.records = value;
    else if (flag == "--difficulty") {
      // Only a match with one of the three names makes the value good.
      ok = false;
      for (int d = 0; d < 3; ++d) {
        if (std::strcmp(value, Settings::kDifficulties[d]) == 0) o.difficulty = d, ok = true;
      }
    } else if (flag == "--autopilot-seed") {
      std::uint64_t k = 0;
      ok = parse_number(value, k);
      // Stored even when the number was bad; the check of ok below then ends the run before it is
      // used.
      o.autopilot_seed = k;
    } else if (flag == "--game-over") {
      ok = std::strcmp(value, "restart") == 0 || std::strcmp(value, "stop") == 0;
      o.restart_on_game_over = std::strcmp(value, "restart") == 0;
    } else if (flag == "--record")
      ok = !(o.record = value).empty();
    else if (flag == "--report")
      ok = !(o.report = value).empty();
    else if (flag == "--report-every")
      ok = parse_number(value, o.report_every) && o.report_every > 0.0 && o.report_every <= 1e9;
    else
      return bad_option("unknown option " + flag);
    // Any other option, even one that repeats its default, makes a replay refuse to start, since
    // the replay file already settles those things.
    if (flag != "--replay" && flag != "--dump") o.replay_alone = false;
    if (!ok) return bad_option("bad value '" + std::string(value) + "' for " + flag);
  }
  // Comes before the required options are checked, because a replay brings its own scene and
  // length.
  if (!o.replay.empty()) {
    if (!o.replay_alone)
      return bad_option("--replay takes its scene, seed, frames and frame times from the file; give only --dump");
    return run_replay(o.replay, o.dump, content_dir);
  }
  // Also catches a command line without any options, as both fields still hold -1.
  if (o.scene < 0) return bad_option("--scene is required");
  if (o.frames < 1) return bad_option("--frames is required");
  if (!o.autopilot && (o.autopilot_seed || !o.record.empty() || !o.report.empty()))
    return bad_option("--autopilot-seed, --record and --report go with --autopilot");
  // A replay holds only what a player gives; a script's place, move and call commands are not that.
  if (!o.record.empty() && !o.script.empty()) return bad_option("--record cannot hold a --script's commands");

  InputScript script;
  if (!o.script.empty()) {
    std::error_code ec;
    // A directory can be opened as a stream on some platforms and would then read as an empty
    // script. The error code version reports failure without throwing.
    if (!std::filesystem::is_regular_file(o.script, ec)) return bad_option("the script " + o.script + " is not a file");
    std::ifstream in(o.script);
    if (!in) return bad_option("cannot read the script " + o.script);
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    // Parsed against the number of frames, so the frame count has to be known and checked by now.
    auto parsed = parse_script(text.str(), o.frames, error);
    if (!parsed) {
      std::fprintf(stderr, "horde run: %s: %s\n", o.script.c_str(), error.c_str());
      return 2;
    }
    script = std::move(*parsed);
  }
  try {
    Runtime runtime(RuntimeOptions{content_dir, o.seed, false});
    // Set before the scene opens, so that its creation steps already run under the chosen
    // difficulty.
    runtime.set_setting("difficulty", static_cast<float>(o.difficulty));
    if (!o.records.empty()) {
      std::string report;
      runtime.set_records(RecordsBook::open(o.records, report));
      // Whatever opening the records reports is printed, and the run goes on.
      if (!report.empty()) std::fprintf(stderr, "%s\n", report.c_str());
    }
    runtime.open_scene(o.scene);
    // Opened only once the scene has loaded: a refused run leaves the dump file as it was.
    std::ofstream dump;
    if (!o.dump.empty()) {
      dump.open(o.dump, std::ios::app);
      if (!dump) return bad_option("cannot write the dump file " + o.dump);
    }
    std::unique_ptr<Autopilot> pilot;
    // Without a seed of its own the autopilot uses the run's, so --seed alone settles both.
    if (o.autopilot) pilot = std::make_unique<Autopilot>(Autopilot::Options{o.autopilot_seed.value_or(o.seed), o.restart_on_game_over});
    std::unique_ptr<ReplayWriter> recording;
    std::vector<UiAction> clicks;  // the autopilot's, taken before each frame
    if (!o.record.empty()) {
      std::string error;
      recording = ReplayWriter::open(o.record, {o.scene, o.seed}, error);
      if (!recording) return bad_option(error);
      // Clicks go through the interface and not through FrameInput, so they are collected here and
      // moved into the recorded frame.
      runtime.set_ui_listener([&clicks](const UiAction& a) { clicks.push_back(a); });
    }
    std::ofstream report;
    if (!o.report.empty()) {
      report.open(o.report, std::ios::app);
      if (!report) return bad_option("cannot write the report file " + o.report);
    }
    double next_report = o.report_every;
    // Appends one JSON object as a line and returns whether the stream still accepts writes.
    // Seconds are game time, frame number times --dt, not time on the clock.
    const auto write_report = [&](long long frame) {
      const double seconds = static_cast<double>(frame) * o.dt;
      report << "{\"frame\": " << frame << ", \"seconds\": " << seconds << ", \"scene\": " << runtime.active_scene_index()
             << ", \"objects\": " << (runtime.scene() ? runtime.scene()->objects().size() : 0)
             << ", \"rssKib\": " << resident_kib() << ", \"heapKib\": " << heap_in_use_kib() << ", \"autopilot\": " << autopilot_stats_json(pilot->stats()) << "}\n"
             << std::flush;
      return static_cast<bool>(report);
    };
    // Ends at the last frame without counting past it: --frames may be 2^63 - 1.
    for (long long frame = 1; !runtime.quit_requested(); ++frame) {
      bool want_dump = false;
      std::string warning;
      // A frame without script commands keeps this plain input, which carries only the frame time.
      FrameInput input(o.dt);
      if (auto it = script.by_frame.find(frame); it != script.by_frame.end()) {
        want_dump = wants_dump(it->second);
        input = script_frame(it->second, o.dt, warning);
      }
      // Runs after the script has built the input, so the autopilot works on top of the script's
      // commands for the frame.
      if (pilot) pilot->drive(runtime, input);
      ReplayFrame recorded;
      // Copied before the frame runs, so the recording holds exactly the input that the game is
      // about to get.
      if (recording) {
        recorded.dt = input.dt;
        recorded.keys = input.keys;
        recorded.look = input.look;
        recorded.ui = std::move(clicks);
        // A moved-from vector has no guaranteed content; clearing it starts the next frame's
        // clicks from nothing.
        clicks.clear();
        // The difficulty set before the first frame goes into it, as the window's settings do.
        recorded.settings = runtime.take_setting_changes();
      }
      runtime.frame(input);
      if (!warning.empty()) std::fprintf(stderr, "horde run: frame %lld: %s", frame, warning.c_str());
      if (recording) recording->write(recorded);
      // Worked out after the frame, so a quit or an autopilot stop during it still gets the final
      // dump and report.
      const bool last = frame == o.frames || runtime.quit_requested() || (pilot && pilot->stopped());
      if (dump.is_open() && (want_dump || last)) {
        // Flushed each time: a full disk must end the run here, not pass as a lost dump.
        dump << dump_state(runtime).dump() << '\n' << std::flush;
        if (!dump) {
          std::fprintf(stderr, "horde run: cannot write the dump file %s (frame %lld)\n", o.dump.c_str(), frame);
          return 1;
        }
      }
      // At most one line a frame, however many intervals have passed. With --dt 1 and
      // --report-every 0.4, frame 1 moves next_report from 0.4 past 0.8 to 1.2 and writes once.
      // The last frame reports even when none is due.
      if (report.is_open() && (last || static_cast<double>(frame) * o.dt >= next_report)) {
        while (next_report <= static_cast<double>(frame) * o.dt) next_report += o.report_every;
        if (!write_report(frame)) {
          std::fprintf(stderr, "horde run: cannot write the report file %s (frame %lld)\n", o.report.c_str(), frame);
          return 1;
        }
      }
      // Leaves before the loop's increment, which would overflow at the largest frame count.
      if (last) break;
    }
    // A recording counts as written only once finish succeeds, so its failure fails the run even
    // though every frame was played.
    if (recording && !recording->finish()) {
      std::fprintf(stderr, "horde run: cannot write the recording %s\n", o.record.c_str());
      return 1;
    }
    // The autopilot's totals go to stdout, apart from the messages on stderr.
    if (pilot) std::printf("%s\n", autopilot_stats_json(pilot->stats()).c_str());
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

// Reads the options of the windowed game and hands them to run_windowed, whose result becomes the
// exit code. Options without a value are taken first; the rest share one check for a missing
// value.
int play(int argc, char** argv, const std::filesystem::path& content_dir) {
  WindowOptions o;
  o.content_dir = content_dir;
  auto bad = [](const std::string& why) {
    std::fprintf(stderr, "horde: %s\n%s", why.c_str(), kUsage);
    return 2;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    // Ends at once with 0; options after it are not looked at, but a bad one before it has already
    // been refused.
    if (flag == "--help" || flag == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (flag == "--gles") {
      o.gles = true;
      continue;
    }
    if (flag == "--fullscreen") {
      // 1 and 0 override the stored setting; when both options are given, the later one counts.
      o.fullscreen = 1;
      continue;
    }
    if (flag == "--windowed") {
      o.fullscreen = 0;
      continue;
    }
    // Names are checked before the value is asked for, so a misspelt option at the end is called
    // unknown and not short of a value. A word without leading dashes is reported as a command.
    if (flag != "--record" && flag != "--dump-on-exit" && flag != "--scene" && flag != "--seed" && flag != "--size" &&
        flag != "--settings" && flag != "--records" && flag != "--attract-after")
      return bad(flag.rfind("--", 0) == 0 ? "unknown option " + flag : "unknown command '" + flag + "'");
    if (i + 1 >= argc) return bad(flag + " needs a value");
    const std::string value = argv[++i];
    bool ok = true;
    if (flag == "--record")
      o.record = value;
    else if (flag == "--dump-on-exit")
      o.dump = value;
    else if (flag == "--settings")
      o.settings = value;
    else if (flag == "--records")
      o.records = value;
    else if (flag == "--attract-after")
      ok = parse_number(value.c_str(), o.attract_after) && o.attract_after > 0.0 && o.attract_after <= 86400.0;
    else if (flag == "--scene")
      ok = parse_number(value.c_str(), o.scene) && o.scene >= 0;
    else if (flag == "--seed")
      ok = parse_number(value.c_str(), o.seed);
    else if (flag == "--size") {
      // Splits at the first x: "1280x720" gives 1280 and 720, while "1x2x3" leaves "2x3" as the
      // height, which is not a number. Sizes run from 160 by 120 up to 16384 each way.
      const auto x = value.find('x');
      ok = x != std::string::npos && parse_number(value.substr(0, x).c_str(), o.width) &&
           parse_number(value.substr(x + 1).c_str(), o.height) && o.width >= 160 && o.height >= 120 &&
           o.width <= 16384 && o.height <= 16384;
    }
    if (!ok) return bad("bad value '" + value + "' for " + flag);
    // Catches an empty path, which passed as good above; here, unlike in a headless run, it is
    // refused.
    if (value.empty()) return bad(flag + " needs a value");
  }
  return run_windowed(o);
}

}  // namespace

// Only the exact word "run" as the first argument selects the headless run; anything else,
// including no arguments, goes to the windowed game.
int run_program(int argc, char** argv, const std::filesystem::path& content_dir) {
  if (argc >= 2 && std::strcmp(argv[1], "run") == 0) return run_headless(argc, argv, content_dir);
  return play(argc, argv, content_dir);
}

}  // namespace horde
