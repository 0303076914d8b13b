// Smoke runs of every benchmark program: a few frames at one size, so a change that breaks one
// fails here rather than in the next person's measurement. Each run gets a TMPDIR of its own,
// which must be empty again afterwards (the benchmark removed its scratch folder). No figure is
// checked: only the exit status and the shape of the lines.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/Process.h"
#include "support/TempDir.h"

namespace {

using horde::testing::TempDir;

// Runs each benchmark program through a shell with its output sent to log files, then reads those
// files back and holds them against regular expressions. run_in fills a Result, and the table of
// smoke runs, the parallel runs and the failure cases are all judged from it, with describe adding
// the captured output to their messages. The logs go to a folder apart from the TMPDIR handed to
// the program, so the emptiness check at the end of a run sees what the program left and not the
// test's own files.
struct Result {
  int status = -1;
  std::string out;
  std::vector<std::string> err_lines;
};

// A file that cannot be opened gives an empty string rather than an error, so a missing log shows
// up later as a missing line.
std::string slurp(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs `command` with TMPDIR set to `tmp`, stdout and stderr kept apart.
Result run_in(const TempDir& tmp, const TempDir& logs, const std::string& command, const std::string& tag = "run") {
  // The tag keeps the logs of runs sharing one folder apart: "a" and "b" write a.out and b.out.
  // TMPDIR is set inside the shell line and not in this process, so two threads can call this at
  // once without changing each other's environment.
  const auto out = logs.file(tag + ".out"), err = logs.file(tag + ".err");
  // In a subshell: run_command sends the subshell's (empty) stderr to its pipe, not the program's.
  const std::string line = "(export TMPDIR='" + tmp.path().string() + "'; " + command + " >'" + out.string() +
                           "' 2>'" + err.string() + "')";
  // The redirections bind to the end of the command text, so it has to be one simple command: with
  // "x; y" only y's output would reach the logs. A leading assignment such as SDL_VIDEODRIVER=...
  // still works.
  Result r;
  r.status = horde::testing::run_command(line).status;
  r.out = slurp(out);
  std::istringstream lines(slurp(err));
  for (std::string l; std::getline(lines, l);) {
    // Blank lines are dropped, so a count of err_lines counts lines that say something.
    if (!l.empty()) r.err_lines.push_back(l);
  }
  return r;
}

// Throws if the folder itself is gone, so a program that deletes its whole TMPDIR fails the test
// too.
bool empty_dir(const TempDir& dir) { return std::filesystem::is_empty(dir.path()); }

std::string bench(const std::string& name) { return std::string(HORDE_BENCH_DIR) + "/" + name; }

// The name becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores. One program can have several entries, as bench_world does.
struct Smoke {
  const char* name;
  std::string command;
  std::vector<const char*> lines;  // each must match some line of stdout
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Smoke.
void PrintTo(const Smoke& s, std::ostream* os) { *os << s.name; }  // test names stay short

std::string describe(const Result& r) {
  std::string text = "status " + std::to_string(r.status) + "\nstdout:\n" + r.out + "stderr:\n";
  for (const auto& l : r.err_lines) text += l + "\n";
  return text;
}

// Patterns are matched one line at a time, so ^ and $ mean the ends of a line. Each search starts
// again from the top: the order of the lines is not checked, and two patterns may be met by the
// same line.
void expect_lines(const Result& r, const std::vector<const char*>& patterns) {
  for (const char* pattern : patterns) {
    const std::regex re(pattern);
    bool found = false;
    std::istringstream lines(r.out);
    for (std::string l; !found && std::getline(lines, l);) found = std::regex_search(l, re);
    EXPECT_TRUE(found) << "no line matches /" << pattern << "/\n" << describe(r);
  }
}

// In the patterns, [1-9][0-9]* demands a count above zero while [0-9]+ also accepts 0:
// ray_hits_floor=0 fails, trigger_begins=0 passes. The benchmark filters stand in single quotes
// where they hold a bar, which the shell would otherwise take as a pipe.
std::vector<Smoke> smokes() {
  return {
      {"bench_core", bench("bench_core") + " --benchmark_min_time=0.01",
       {"^BM_SetUnchangedActiveFlag ", "^BM_FrameWithWaitingRoutines/10000 ", "^BM_SpawnAndRemoveCopies/1000 "}},
      {"bench_physics", bench("bench_physics") + " --benchmark_min_time=0.01",
       {"^BM_RayCastClosest ", "^BM_StepWith500TeleportedZombies ", "^BM_Teleport500Zombies ", "^BM_SphereOverlap "}},
      {"bench_navigation",
       bench("bench_navigation") + " --frames 5 --benchmark_filter='BM_Bake/0$|BM_CrowdUpdate/agents:100/quality:1'",
       {"^bake: [1-9][0-9]* polygons$", "^BM_Bake/0 .* watershed", "^BM_CrowdUpdate/agents:100/quality:1",
        "^agents=100 quality=1 mean_ms=[0-9.]+ p99_ms=[0-9.]+ max_ms=[0-9.]+$"}},
      {"bench_render",
       bench("bench_render") +
           " --iterations 2 --benchmark_filter='BM_RenderFrame/zombies:100/shadows:1|BM_QualityLevel/level:3/zombies:250'",
       {"^GL: ", "^BM_RenderFrame/zombies:100/shadows:1.* 100 zombies, shadows on",
        "^BM_QualityLevel/level:3/zombies:250.* Low, 250 zombies"}},
      {"bench_world", bench("bench_world") + " --frames 5 --repeat 1 --agents 100",
       {"^agents=100 quality=[0-3] frames=5 ms_per_frame=[0-9.]+ p99_ms=[0-9.]+ .*ray_hits_walker=[1-9][0-9]* "
        "ray_hits_floor=[1-9][0-9]* .*trigger_begins=[0-9]+ near_player=[0-9]+ path_requests=[1-9][0-9]*$"}},
      {"bench_world_phases", bench("bench_world") + " --frames 5 --repeat 1 --agents 100 --phases",
       {"^agents=100 .* physics_ms=[0-9.]+ behaviours_ms=[0-9.]+ navigation_and_late_ms=[0-9.]+$"}},
      {"bench_world_raw", bench("bench_world") + " --raw --frames 5 --repeat 1 --agents 100",
       {"^zombies=100 game_ms=[0-9.]+ raw_ms=[0-9.]+ ratio=[0-9.]+ game_p99=[0-9.]+ raw_p99=[0-9.]+ \\| "
        "near_player game=[0-9]+ raw=[0-9]+ trigger_begins game=[0-9]+ raw=[0-9]+"}},
      {"bench_level", bench("bench_level") + " --frames 5 --repeat 1 --zombies 20",
       {"^zombies=20 frames=5 ms_per_frame=[0-9.]+ p99_ms=[0-9.]+$",
        "^world_only zombies=20 frames=5 ms_per_frame=[0-9.]+ p99_ms=[0-9.]+ game_over_world=[0-9.]+ alive=20$"}},
      {"bench_sound_minute", bench("bench_sound_minute") + " --seconds 3 --second-level 50",
       {"^recorded 3.0 s: peak -[0-9.]+ dBFS, mean \\(rms\\) -[0-9.]+ dBFS, full-scale samples 0$",
        "^heard [1-9][0-9]* of [1-9][0-9]* sounds: .*menu_music x1", "^not heard:", "^silent plays: 0$"}},
      {"largest_scene",
       "python3 " + std::string(HORDE_SOURCE_DIR) + "/bench/largest_scene.py --measure " + std::string(HORDE_EXE),
       {"^largest_scene bytes=[1-9][0-9]* objects=[1-9][0-9]* frames=1 load_and_run_s=[0-9.]+ "
        "peak_rss_mib=[0-9.]+$"}},
      {"startup", "python3 " + std::string(HORDE_SOURCE_DIR) + "/bench/startup.py " + std::string(HORDE_EXE) + " --runs 2",
       {"^run 2 ms=[0-9.]+$", "^startup scene=1 runs=2 median_ms=[0-9.]+ min_ms=[0-9.]+ max_ms=[0-9.]+ load=[0-9.]+$"}},
  };
}

class BenchSmoke : public ::testing::TestWithParam<Smoke> {};

TEST_P(BenchSmoke, RunsCleanlyAndPrintsItsLines) {
  const TempDir tmp("horde-bench-tmp"), logs("horde-bench-logs");
  const Result r = run_in(tmp, logs, GetParam().command);
  // EXPECT and not ASSERT, so after a bad status the missing lines and leftover files are still
  // reported.
  EXPECT_EQ(r.status, 0) << describe(r);
  expect_lines(r, GetParam().lines);
  EXPECT_TRUE(empty_dir(tmp)) << "scratch files left in TMPDIR";
}

// The last argument names each case after its entry, giving
// Programs/BenchSmoke.RunsCleanlyAndPrintsItsLines/bench_core instead of a bare index.
INSTANTIATE_TEST_SUITE_P(Programs, BenchSmoke, ::testing::ValuesIn(smokes()),
                         [](const auto& info) { return std::string(info.param.name); });

// Two runs at once, sharing a TMPDIR: each has its own scratch folder, both pass, none is left.
TEST(BenchScratch, TwoRunsAtOnceDoNotCollide) {
  const TempDir tmp("horde-bench-tmp"), logs("horde-bench-logs");
  for (const std::string program : {"bench_world --raw --frames 30 --repeat 2 --agents 100",
                                    "bench_level --frames 10 --repeat 2 --zombies 20"}) {
    // launch::async forces a thread of its own; the default policy may defer the call until get(),
    // and the runs would then never overlap. The captured references hold because both results are
    // collected within the same pass of the loop.
    auto a = std::async(std::launch::async, [&] { return run_in(tmp, logs, bench(program), "a"); });
    auto b = std::async(std::launch::async, [&] { return run_in(tmp, logs, bench(program), "b"); });
    const Result ra = a.get(), rb = b.get();
    EXPECT_EQ(ra.status, 0) << program << "\n" << describe(ra);
    EXPECT_EQ(rb.status, 0) << program << "\n" << describe(rb);
    // Checked only after both runs have ended, since a run still going may have its scratch folder
    // here.
    EXPECT_TRUE(empty_dir(tmp)) << program << " left scratch files in TMPDIR";
  }
}

// A failure is one line on stderr, naming the program, with a non-zero status; the scratch
// folder is removed on the way out as well.
TEST(BenchFailure, IsOneLineAndANonZeroStatus) {
  // A content folder without a build.json, for the bench_level case that must fail on it.
  const TempDir empty("horde-bench-empty");
  struct Case {
    std::string command;
    int status;
    const char* says;
  };
  // Status 2 goes with arguments that are refused, status 1 with a run that fails at its work,
  // such as an absent build.json or no GL context.
  const std::vector<Case> cases = {
      {bench("bench_world") + " --agents 0", 2, "^bench_world: --agents must be"},
      {bench("bench_world") + " --frames", 2, "^usage: bench_world"},
      {bench("bench_level") + " --zombies x", 2, "^bench_level: --zombies must be"},
      {bench("bench_level") + " --content '" + empty.path().string() + "'", 1, "^bench_level: .*build.json"},
      {bench("bench_sound_minute") + " --seconds 1", 2, "^bench_sound_minute: --seconds must be"},
      {bench("bench_core") + " --no-such-flag", 2, "^bench_core: unknown argument '--no-such-flag'"},
      {bench("bench_navigation") + " --frames 0", 2, "^bench_navigation: --frames must be"},
      {"SDL_VIDEODRIVER=no-such-driver " + bench("bench_render") +
           " --iterations 1 --benchmark_filter=BM_QualityLevel/level:0",
       1, "^bench_render: BM_QualityLevel/level:0.*no GL context"},
      {"python3 " + std::string(HORDE_SOURCE_DIR) + "/bench/largest_scene.py --measure /bin/false", 1,
       "^largest_scene.py: /bin/false exited with status 1"},
      {"python3 " + std::string(HORDE_SOURCE_DIR) + "/bench/startup.py " + std::string(HORDE_EXE) + " --scene 99", 1,
       "^startup.py: .* exited with status 1: horde: no scene with build index 99"},
      {"python3 " + std::string(HORDE_SOURCE_DIR) + "/bench/startup.py " + std::string(HORDE_EXE) + " --runs 0", 2,
       "^startup.py: --runs must be a whole number from 1 to 1000"},
  };
  for (const Case& c : cases) {
    // Fresh folders for each case, so a leftover file is blamed on the command that made it.
    const TempDir tmp("horde-bench-tmp"), logs("horde-bench-logs");
    const Result r = run_in(tmp, logs, c.command);
    EXPECT_EQ(r.status, c.status) << c.command << "\n" << describe(r);
    // ASSERT, because the next check reads err_lines[0], which does not exist when stderr was
    // empty. It ends the whole test, so the cases after it do not run.
    ASSERT_EQ(r.err_lines.size(), 1u) << c.command << "\n" << describe(r);
    EXPECT_TRUE(std::regex_search(r.err_lines[0], std::regex(c.says))) << c.command << "\n" << describe(r);
    EXPECT_TRUE(empty_dir(tmp)) << c.command << " left scratch files in TMPDIR";
  }
}

}  // namespace
