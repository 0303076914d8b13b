// One frame of the world through the runtime: a generated level (a 100 x 100 floor with 20
// obstacles, navigation baked at load), N walking agents built like the zombies (kinematic body,
// capsule collider, trigger sphere, navigation agent, a behaviour that sets its destination to
// the player every frame), one player capsule that circles the centre, and 10 closest-hit ray
// casts per frame from the player's eye (the player on the ray-skip layer, as in the levels; the
// run fails unless the rays reach both walkers and the floor). The agents start on a ring 24 to 30 units out and walk
// in at zombie speed, so a run holds the first path requests, the approach (about 10 s) and the
// jam round the player.
//
// Each frame's thread CPU time is taken (on a shared machine wall time would also count the
// neighbours); a line per case, over all repetitions:
//   agents=N quality=Q frames=F ms_per_frame=X p99_ms=Y ... ray_hits_walker=W ray_hits_floor=G
//   trigger_begins=T near_player=P
// (hits summed over the runs; trigger_begins and near_player, walkers within 8 units of the
// player at the end, of the last run: they show the crowd walked the same way).
// p99_ms pools every frame of every run; p99_median_of_runs_ms is the median of the runs' own
// 99th percentiles, steadier when a neighbour's build spoils one run.
//
//   bench_world                        100, 250, 500 and 1,000 agents at the shipped avoidance quality
//   bench_world --qualities            and 500 agents at every avoidance quality 0..3
//   bench_world --phases               each step of the frame timed apart (physics, behaviours
//                                      with their rays, navigation with the late updates)
//   bench_world --frames F --repeat R  frames per run (default 900, 15 s at 60 Hz), runs per case
// Cases run interleaved, R rounds of every case, so that load on the machine spreads evenly.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "FrameSummary.h"
#include "platform/Navigation.h"
#include "platform/Physics.h"
#include "platform/Registry.h"
#include "app/Runtime.h"
#include "scene/RunningScene.h"
#include "platform/SceneObject.h"

namespace horde {

/// Walks to the player, as a zombie does: a new destination every frame.
class BenchWalker : public Behaviour {
  HORDE_BEHAVIOUR(BenchWalker)
 public:
  Ref<SceneObject> target;
  static void describe(ClassBuilder<BenchWalker>& c) { c.field("target", &BenchWalker::target); }
  static inline long long trigger_begins = 0;  // all walkers' trigger contacts, for the check

 private:
  void on_create() override { agent_ = object().find<NavigationAgent>(); }
  void on_update() override { agent_->set_destination(target->position()); }
  void on_trigger_begin(SceneObject&) override { ++trigger_begins; }
  NavigationAgent* agent_ = nullptr;
};

/// Circles the centre and casts a fan of closest-hit rays from eye height every frame.
class BenchShooter : public Behaviour {
  HORDE_BEHAVIOUR(BenchShooter)
 public:
  int rays = 10;
  int walker_hits = 0;  // rays that stopped on a walker's capsule
  int floor_hits = 0;
  int other_hits = 0;   // obstacles
  static void describe(ClassBuilder<BenchShooter>& c) {
    c.field("rays", &BenchShooter::rays);
    c.state("walker_hits", &BenchShooter::walker_hits);
    c.state("floor_hits", &BenchShooter::floor_hits);
    c.state("other_hits", &BenchShooter::other_hits);
  }

 private:
  void on_update() override {
    const float t = static_cast<float>(time().now());
    object().set_position({5.0f * std::cos(0.5f * t), 1.0f, 5.0f * std::sin(0.5f * t)});
    const Vec3 eye = object().position() + Vec3(0.0f, 0.6f, 0.0f);
    for (int i = 0; i < rays; ++i) {
      const float angle = 0.7f * t + 6.2831853f * static_cast<float>(i) / static_cast<float>(rays);
      const auto hit = physics().ray_cast(eye, {std::cos(angle), -0.05f, std::sin(angle)}, 100.0f);
      if (!hit) continue;
      if (hit->object->has_tag("Dusman")) ++walker_hits;
      else if (hit->object->name() == "Floor") ++floor_hits;
      else ++other_hits;
    }
  }
};

HORDE_REGISTER(BenchWalker);
HORDE_REGISTER(BenchShooter);

}  // namespace horde

namespace {

using namespace horde;
using nlohmann::json;

json vec(float x, float y, float z) { return json::array({x, y, z}); }

// The level of bench_navigation (same boxes), as a scene file, with `agents` walkers.
json make_scene(int agents, int quality) {
  json objects = json::array();
  objects.push_back({{"name", "Floor"}, {"position", vec(0, -0.5f, 0)},
                     {"components", {{{"type", "Collider"}, {"shape", "box"}, {"size", vec(100, 1, 100)}}}}});
  std::uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return float(seed >> 8) / float(1u << 24);
  };
  for (int i = 0; i < 20; ++i) {
    const float angle = float(i) * 6.2831853f / 20.0f;
    const float ring = i % 2 == 0 ? 18.0f : 32.0f;
    const float hx = 1.0f + 3.0f * next(), hz = 0.5f + 2.0f * next();
    const float yaw = 180.0f * next();
    objects.push_back({{"name", "Obstacle" + std::to_string(i)},
                       {"position", vec(ring * std::cos(angle), 1.5f, ring * std::sin(angle))},
                       {"rotation", vec(0, yaw, 0)},
                       {"components", {{{"type", "Collider"}, {"shape", "box"}, {"size", vec(2 * hx, 3, 2 * hz)}}}}});
  }
  objects.push_back({{"name", "Player"}, {"tag", "Player"}, {"position", vec(5, 1, 0)},
                     {"components", {{{"type", "RigidBody"}, {"kinematic", true}, {"useGravity", false}},
                                     {{"type", "Collider"}, {"shape", "capsule"}, {"radius", 0.4}, {"height", 1.8}, {"layer", kIgnoreRaysLayer}}}},
                     {"behaviours", {{{"class", "BenchShooter"}, {"fields", {{"rays", 10}}}}}}});
  for (int i = 0; i < agents; ++i) {
    const float angle = float(i) * 6.2831853f / float(agents) * 7.0f;
    const float radius = 24.0f + float(i % 4) * 2.0f;  // between the obstacle rings
    objects.push_back(
        {{"name", "Walker" + std::to_string(i)}, {"tag", "Dusman"},
         {"position", vec(radius * std::cos(angle), 0, radius * std::sin(angle))},
         {"components",
          {{{"type", "RigidBody"}, {"kinematic", true}, {"useGravity", false}},
           {{"type", "Collider"}, {"shape", "capsule"}, {"center", vec(0, 0.9f, 0)}, {"radius", 0.35}, {"height", 1.8}, {"layer", 8}},
           {{"type", "Collider"}, {"shape", "sphere"}, {"center", vec(0, 1, 0)}, {"radius", 0.6}, {"trigger", true}, {"layer", 8}},
           {{"type", "NavigationAgent"}, {"speed", 2.0}, {"radius", 0.4}, {"height", 1.8}, {"acceleration", 8}}}},
         {"behaviours", {{{"class", "BenchWalker"}, {"fields", {{"target", "Player"}}}}}}});
  }
  return {{"name", "World bench"},
          // The crowd's layer does not meet itself, as in the levels: triggers meet the player only.
          {"settings", {{"physics", {{"ignoreLayerPairs", json::array({json::array({8, 8})})}}}, {"navigation", {{"bake", true}, {"avoidanceQuality", quality}}}}},
          {"objects", objects}};
}

double thread_cpu_ms() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) * 1e-6;
}

struct Run {
  std::vector<double> frame_ms;
  std::vector<double> run_p99;  // each run's own 99th percentile
  double physics_ms = 0.0, behaviours_ms = 0.0, late_ms = 0.0;  // sums, with --phases
  double load_ms = 0.0;
  long long walker_hits = 0, floor_hits = 0, other_hits = 0;
  long long trigger_begins = 0;
  int near_player = 0;  // walkers within 8 units of the player at the end: they did walk
};

Run run_case(const std::filesystem::path& dir, int agents, int quality, int frames, bool phases) {
  const auto file = dir / ("world-" + std::to_string(agents) + "-" + std::to_string(quality) + ".json");
  std::ofstream(file) << make_scene(agents, quality).dump();
  Run run;
  BenchWalker::trigger_begins = 0;
  Runtime runtime(RuntimeOptions{dir, 1, false});
  const auto t0 = std::chrono::steady_clock::now();
  runtime.open_scene_file(file, 1);
  run.load_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  run.frame_ms.reserve(static_cast<std::size_t>(frames));
  constexpr float kDt = 1.0f / 60.0f;
  if (phases) {
    // Each phase's time runs from its start to the start of the next one.
    FramePhase current = FramePhase::Done;
    double since = 0.0;
    runtime.set_phase_hook([&](FramePhase next) {
      const double now = thread_cpu_ms();
      const double spent = now - since;
      if (current == FramePhase::Physics) run.physics_ms += spent;
      else if (current == FramePhase::Behaviours || current == FramePhase::Routines) run.behaviours_ms += spent;
      else if (current == FramePhase::LateUpdate) run.late_ms += spent;
      current = next;
      since = now;
    });
  }
  for (int f = 0; f < frames; ++f) {
    const double start = thread_cpu_ms();
    runtime.frame(FrameInput{kDt});
    run.frame_ms.push_back(thread_cpu_ms() - start);
  }
  run.run_p99.push_back(bench::summarise(run.frame_ms).p99);
  Scene& scene = *runtime.scene();
  SceneObject* player = scene.find_by_name("Player").try_get();
  const BenchShooter& shooter = *player->find<BenchShooter>();
  run.walker_hits = shooter.walker_hits;
  run.floor_hits = shooter.floor_hits;
  run.other_hits = shooter.other_hits;
  run.trigger_begins = BenchWalker::trigger_begins;
  for (const auto& o : scene.objects()) {
    if (o->has_tag("Dusman") && glm::distance(o->position(), player->position()) < 8.0f) ++run.near_player;
  }
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  int frames = 900;
  int repeat = 2;
  bool qualities = false;
  bool phases = false;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--qualities")) qualities = true;
    else if (!std::strcmp(argv[i], "--phases")) phases = true;
    else if (!std::strcmp(argv[i], "--frames") && i + 1 < argc) frames = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--repeat") && i + 1 < argc) repeat = std::atoi(argv[++i]);
    else {
      std::fprintf(stderr, "usage: bench_world [--qualities] [--phases] [--frames F] [--repeat R]\n");
      return 2;
    }
  }
  if (frames < 1 || repeat < 1) {
    std::fprintf(stderr, "bench_world: --frames and --repeat must be at least 1\n");
    return 2;
  }

  const auto dir = std::filesystem::temp_directory_path() / "horde-bench-world";
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "build.json") << R"({"scenes": []})";

  const int shipped = NavigationSettings{}.avoidance_quality;
  std::vector<std::pair<int, int>> cases = {{100, shipped}, {250, shipped}, {500, shipped}, {1000, shipped}};
  if (qualities) {
    for (int q = 0; q <= 3; ++q) {
      if (q != shipped) cases.push_back({500, q});
    }
  }

  std::map<std::pair<int, int>, Run> all;
  for (int r = 0; r < repeat; ++r) {
    for (const auto& [agents, quality] : cases) {
      Run run = run_case(dir, agents, quality, frames, phases);
      Run& total = all[{agents, quality}];
      total.frame_ms.insert(total.frame_ms.end(), run.frame_ms.begin(), run.frame_ms.end());
      total.run_p99.insert(total.run_p99.end(), run.run_p99.begin(), run.run_p99.end());
      total.physics_ms += run.physics_ms;
      total.behaviours_ms += run.behaviours_ms;
      total.late_ms += run.late_ms;
      total.load_ms = std::max(total.load_ms, run.load_ms);
      total.walker_hits += run.walker_hits;
      total.floor_hits += run.floor_hits;
      total.other_hits += run.other_hits;
      total.trigger_begins = run.trigger_begins;
      total.near_player = run.near_player;
    }
  }
  bool rays_ok = true;
  for (const auto& [key, run] : all) {
    const bench::FrameSummary s = bench::summarise(run.frame_ms);
    std::printf("agents=%d quality=%d frames=%zu ms_per_frame=%.3f p99_ms=%.3f p99_median_of_runs_ms=%.3f "
                "max_ms=%.3f load_ms=%.1f ray_hits_walker=%lld ray_hits_floor=%lld ray_hits_other=%lld "
                "trigger_begins=%lld near_player=%d",
                key.first, key.second, run.frame_ms.size(), s.mean, s.p99, bench::summarise(run.run_p99).median,
                s.max, run.load_ms, run.walker_hits, run.floor_hits, run.other_hits, run.trigger_begins,
                run.near_player);
    if (phases) {
      const double n = double(run.frame_ms.size());
      std::printf(" physics_ms=%.3f behaviours_ms=%.3f navigation_and_late_ms=%.3f", run.physics_ms / n,
                  run.behaviours_ms / n, run.late_ms / n);
    }
    std::printf("\n");
    // Rays that stop inside the shooter's own capsule measure nothing: they must reach both.
    if (run.walker_hits == 0 || run.floor_hits == 0) rays_ok = false;
  }
  if (!rays_ok) {
    std::fprintf(stderr, "bench_world: the rays did not reach both walkers and the floor\n");
    return 1;
  }
  return 0;
}
