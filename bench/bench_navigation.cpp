// Navigation costs: baking a level-sized mesh, and a crowd frame at wave sizes for each
// obstacle-avoidance quality. A crowd run is one wave: agents start on a ring round the level
// and walk to its centre for 15 s of game time (900 frames at 60 Hz), so the figures include
// the first path requests and the jam at the goal. Each frame's thread CPU time is taken; mean and 99th
// percentile are the benchmark's counters, and a summary line per case, over all repetitions,
// is printed at the end:
//   agents=N quality=Q mean_ms=X p99_ms=Y max_ms=Z
// On a shared machine, interleave the cases so load spreads evenly over them:
//   bench_navigation --benchmark_repetitions=3 --benchmark_enable_random_interleaving=true
// `--frames F` shortens a wave (the tests' smoke run).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "BenchSupport.h"
#include "FrameSummary.h"
#include "navigation/Crowd.h"
#include "navigation/NavigationMesh.h"

namespace {

using namespace horde;
using namespace horde::nav;

// A 100 x 100 floor (top at y = 0) with 20 boxes of assorted sizes and turns, none at the
// centre. Fixed numbers, so every run bakes the same level.
struct Level {
  std::vector<Vec3> vertices;
  std::vector<int> indices;
};

Level make_level() {
  Level level;
  append_box(level.vertices, level.indices, {0.0f, -0.5f, 0.0f}, {50.0f, 0.5f, 50.0f});
  std::uint32_t seed = 12345;
  auto next = [&seed] {  // small LCG: the same boxes with every standard library
    seed = seed * 1664525u + 1013904223u;
    return float(seed >> 8) / float(1u << 24);
  };
  for (int i = 0; i < 20; ++i) {
    const float angle = float(i) * 6.2831853f / 20.0f;
    const float ring = i % 2 == 0 ? 18.0f : 32.0f;
    const Vec3 center{ring * std::cos(angle), 1.5f, ring * std::sin(angle)};
    const Vec3 half{1.0f + 3.0f * next(), 1.5f, 0.5f + 2.0f * next()};
    const float yaw = 180.0f * next();
    append_box(level.vertices, level.indices, center, half, glm::angleAxis(glm::radians(yaw), kWorldUp));
  }
  return level;
}

const Level& level() {
  static const Level l = make_level();
  return l;
}

const NavigationMesh& level_mesh() {
  static const BakeResult baked = NavigationMesh::bake(level().vertices, level().indices);
  if (!baked) throw bench::Failure("the level does not bake: " + baked.error);
  return *baked.mesh;
}

void BM_Bake(benchmark::State& state) {
  BakeSettings settings;
  settings.partition = static_cast<Partition>(state.range(0));
  int polygons = 0;
  for (auto _ : state) {
    BakeResult baked = NavigationMesh::bake(level().vertices, level().indices, settings);
    if (!baked)
      state.SkipWithError(baked.error.c_str());
    else
      polygons = baked.mesh->polygon_count();
    benchmark::DoNotOptimize(baked);
  }
  state.counters["polygons"] = polygons;
  state.SetLabel(state.range(0) == 0 ? "watershed" : state.range(0) == 1 ? "monotone" : "layers");
}
BENCHMARK(BM_Bake)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// Every timed frame per (agents, quality), over all repetitions, for the closing summary.
std::map<std::pair<int, int>, std::vector<double>>& all_frames() {
  static std::map<std::pair<int, int>, std::vector<double>> frames;
  return frames;
}

// The update runs on one thread, so its CPU time is its frame cost; unlike wall time it does
// not count the moments another process held the core, which on a shared machine would make
// the 99th percentile a measure of the neighbours.
double thread_cpu_ms() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) * 1e-6;
}

int wave_frames = 900;  // --frames
constexpr float kDt = 1.0f / 60.0f;

void BM_CrowdUpdate(benchmark::State& state) {
  const int agents = static_cast<int>(state.range(0));
  const int quality = static_cast<int>(state.range(1));
  const NavigationMesh& mesh = level_mesh();
  std::vector<double> frame_ms;
  frame_ms.reserve(static_cast<std::size_t>(wave_frames) * 4);

  std::optional<Crowd> wave;
  for (auto _ : state) {
    state.PauseTiming();  // building (and dropping the last) crowd is not a frame
    CrowdSettings settings;
    settings.avoidance_quality = quality;
    wave.reset();
    Crowd& crowd = wave.emplace(mesh, settings);
    for (int i = 0; i < agents; ++i) {
      // Rows of spawn points on a ring of radius 40..46, as the wave spawners stand.
      const float angle = float(i) * 6.2831853f / float(agents) * 7.0f;
      const float radius = 40.0f + float(i % 4) * 2.0f;
      const AgentId id = crowd.add_agent({radius * std::cos(angle), 0.0f, radius * std::sin(angle)});
      if (!id.is_null()) crowd.set_destination(id, {0.0f, 0.0f, 0.0f});
    }
    state.ResumeTiming();
    for (int f = 0; f < wave_frames; ++f) {
      const double t0 = thread_cpu_ms();
      crowd.update(kDt);
      frame_ms.push_back(thread_cpu_ms() - t0);
    }
  }
  wave.reset();

  const bench::FrameSummary s = bench::summarise(frame_ms);
  auto& all = all_frames()[{agents, quality}];
  all.insert(all.end(), frame_ms.begin(), frame_ms.end());
  state.counters["mean_ms"] = s.mean;
  state.counters["p99_ms"] = s.p99;
  state.counters["max_ms"] = s.max;
  state.counters["frames"] = double(frame_ms.size());
}
BENCHMARK(BM_CrowdUpdate)
    ->ArgsProduct({{100, 250, 500}, {0, 1, 2, 3}})
    ->ArgNames({"agents", "quality"})
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return bench::guarded_main("bench_navigation", [&] {
    if (auto frames = bench::take_option(argc, argv, "--frames")) wave_frames = bench::positive_option(*frames, "--frames");
    std::printf("bake: %d polygons\n", level_mesh().polygon_count());
    const int status = bench::run_benchmarks("bench_navigation", argc, argv);
    for (const auto& [key, frames] : all_frames()) {
      const bench::FrameSummary s = bench::summarise(frames);
      std::printf("agents=%d quality=%d mean_ms=%.3f p99_ms=%.3f max_ms=%.3f\n", key.first, key.second, s.mean, s.p99,
                  s.max);
    }
    return status;
  });
}
