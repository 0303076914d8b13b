// One frame of the first level through the whole runtime with N zombies alive and walking:
// the level's own scene file, its controller, weapons and boss, and N copies of its zombie
// templates spawned before the first frame on rings 10 to 17.5 units round the target, each
// given the target as the spawning routine does. The routine's interval is pushed out of reach
// and the player's health made endless, so N stays constant and the level never freezes in
// game over. The player circles the target at 5 units, walking through the zombies (contacts,
// hits), and 10 closest-hit rays are cast from its eye every frame, as in bench_world.
//
// Beside it runs the same level with every game behaviour stripped from the scene file and a
// bare walker on the zombie templates (same templates, colliders, agents, sounds, rings and
// player): the world alone, so the game's own share of the frame reads directly.
//
// Each frame's thread CPU time is taken; lines per N, over all repetitions:
//   zombies=N frames=F ms_per_frame=X p99_ms=Y
//   world_only zombies=N frames=F ms_per_frame=X p99_ms=Y game_over_world=R alive=A
//
//   bench_level                        N = 100, 250, 500
//   bench_level --zombies N            only this N (may be repeated)
//   bench_level --content DIR          another content directory (build.json and scenes)
//   bench_level --frames F --repeat R  frames per run (default 900, 15 s at 60 Hz), runs per case
// Cases run interleaved, R rounds of every case, so that load on the machine spreads evenly.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "BenchSupport.h"
#include "FrameSummary.h"
#include "app/Runtime.h"
#include "enemies/dusman.h"
#include "level/kontrol.h"
#include "platform/Navigation.h"
#include "platform/Physics.h"
#include "platform/Registry.h"
#include "scene/RunningScene.h"

namespace horde {

/// The world-only stand-in for the zombie: a new destination every frame, nothing else.
class BenchLevelWalker : public Behaviour {
  HORDE_BEHAVIOUR(BenchLevelWalker)
 public:
  Ref<SceneObject> target;
  static void describe(ClassBuilder<BenchLevelWalker>& c) { c.field("target", &BenchLevelWalker::target); }

 private:
  void on_create() override { agent_ = object().get<NavigationAgent>(); }
  void on_update() override { agent_->set_destination(target->position()); }
  Ref<NavigationAgent> agent_;
};
HORDE_REGISTER(BenchLevelWalker);

}  // namespace horde

namespace {

using namespace horde;
using nlohmann::json;

constexpr float kDt = 1.0f / 60.0f;
constexpr int kRays = 10;

double thread_cpu_ms() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) * 1e-6;
}

json read_json(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) throw bench::Failure("cannot read " + file.string());
  try {
    return json::parse(in);
  } catch (const json::exception& e) {
    throw bench::Failure(file.string() + ": " + e.what());
  }
}

void strip_behaviours(json& objects) {
  for (auto& o : objects) {
    o.erase("behaviours");
    if (o.contains("children")) strip_behaviours(o["children"]);
  }
}

json* find_object(json& objects, const std::string& name) {
  for (auto& o : objects) {
    if (o.value("name", "") == name) return &o;
    if (o.contains("children")) {
      if (json* found = find_object(o["children"], name)) return found;
    }
  }
  return nullptr;
}

struct LevelPlan {
  std::vector<std::string> templates;  // the controller's dusmanlar, in order
  std::string target;                  // its hedef_nokta
};

LevelPlan plan_of(const json& scene) {
  for (const auto& o : scene["objects"]) {
    if (!o.contains("behaviours")) continue;
    for (const auto& b : o["behaviours"]) {
      if (b["class"] != "kontrol") continue;
      return {b["fields"]["dusmanlar"].get<std::vector<std::string>>(), b["fields"]["hedef_nokta"].get<std::string>()};
    }
  }
  throw bench::Failure("the first level has no kontrol");
}

// Whether an object tree holds a screen (whose buttons bind to its behaviours) or a nested include.
bool holds_screen_or_include(const json& objects) {
  for (const auto& o : objects) {
    if (o.contains("include")) return true;
    if (o.contains("components"))
      for (const auto& c : o["components"])
        if (c.value("type", "") == "Canvas") return true;
    if (o.contains("children") && holds_screen_or_include(o["children"])) return true;
  }
  return false;
}

/// The first level with every behaviour stripped and a bare walker on each zombie template,
/// written beside `level` so that its includes and clip files resolve as the level's own do.
std::filesystem::path write_world_only(const std::filesystem::path& level, const LevelPlan& plan) {
  json scene = read_json(level);
  // An included file holding the templates, or a placed piece of the level (the boss, a box: no
  // screen, no include of its own), is written in place with its clips, so its behaviours strip
  // too; the rig and the screens stay included, keeping their behaviours as the level holds them.
  for (json& entry : scene["objects"]) {
    if (!entry.is_object() || !entry.contains("include")) continue;
    json included = read_json(level.parent_path() / entry["include"].get<std::string>());
    json holder = json::array({included["object"]});
    if (std::none_of(plan.templates.begin(), plan.templates.end(),
                     [&](const std::string& name) { return find_object(holder, name) != nullptr; }) &&
        holds_screen_or_include(holder))
      continue;
    if (included.contains("clips"))
      for (auto& [name, clip] : included["clips"].items())
        if (!scene["clips"].contains(name)) scene["clips"][name] = clip;
    json object = std::move(included["object"]);
    for (auto& [key, value] : entry.items())
      if (key != "include" && key != "fields") object[key] = value;  // the fields go with the behaviours
    entry = std::move(object);
  }
  strip_behaviours(scene["objects"]);
  for (const auto& name : plan.templates) {
    json* t = find_object(scene["objects"], name);
    if (!t) throw bench::Failure("the first level has no zombie template " + name);
    (*t)["behaviours"] = json::array({{{"class", "BenchLevelWalker"}, {"fields", {{"target", plan.target}}}}});
  }
  const auto file = level.parent_path() / "bench-world-only.json";
  if (!(std::ofstream(file) << scene.dump())) throw bench::Failure("cannot write " + file.string());
  return file;
}

Vec3 ring_position(int i, int n) {
  const float angle = float(i) * 6.2831853f / float(n) * 7.0f;
  const float radius = 10.0f + float(i % 4) * 2.5f;
  return {radius * std::cos(angle), 0.0f, radius * std::sin(angle)};
}

struct Run {
  std::vector<double> frame_ms;
  int alive = 0;
  bool game_over = false;
};

Run run_case(const std::filesystem::path& content, const std::filesystem::path* world_only, const LevelPlan& plan,
             int zombies, int frames) {
  Runtime runtime(RuntimeOptions{content, 1, false});
  if (world_only) {
    runtime.open_scene_file(*world_only, 1);
  } else {
    runtime.open_scene(1);
  }
  Scene& scene = *runtime.scene();
  SceneObject* target_object = scene.find_by_name(plan.target).try_get();
  SceneObject* player_object = scene.find_with_tag("Player").try_get();
  if (!target_object || !player_object) throw bench::Failure("the first level has no " + plan.target + " or no Player");
  SceneObject& target = *target_object;
  SceneObject& player = *player_object;
  std::vector<SceneObject*> templates;
  for (const auto& name : plan.templates) {
    templates.push_back(scene.find_by_name(name).try_get());
    if (!templates.back()) throw bench::Failure("the first level has no zombie template " + name);
  }
  if (templates.empty()) throw bench::Failure("the first level's kontrol lists no zombie templates");
  if (!world_only) {
    SceneObject* controller = scene.find_with_tag("Anakontrolcu").try_get();
    kontrol* k = controller ? controller->find<kontrol>() : nullptr;
    if (!k) throw bench::Failure("the first level has no object tagged Anakontrolcu with a kontrol");
    // The level's pace is the bench's own: the director stays out of it.
    if (SceneObject* director = scene.find_by_name("Director").try_get()) director->set_active(false);
    k->Dusmancikmasuresi = 1.0e9f;
    k->saglik = 1.0e9f;
  }
  std::set<SceneObject*> spawned;
  for (int i = 0; i < zombies; ++i) {
    SceneObject& z = scene.spawn(*templates[static_cast<std::size_t>(i) % templates.size()],
                                 target.position() + ring_position(i, zombies), identity_rotation());
    if (!world_only) {
      dusman* walker = z.find<dusman>();
      if (!walker) throw bench::Failure("a zombie template has no dusman");
      walker->hedefbelirle(target);
    }
    spawned.insert(&z);
  }

  Run run;
  run.frame_ms.reserve(static_cast<std::size_t>(frames));
  for (int f = 0; f < frames; ++f) {
    const double start = thread_cpu_ms();
    const float t = float(f) * kDt;
    player.set_position(target.position() + Vec3(5.0f * std::cos(0.5f * t), 1.0f, 5.0f * std::sin(0.5f * t)));
    runtime.frame(FrameInput{kDt});
    const Vec3 eye = player.position() + Vec3(0.0f, 0.6f, 0.0f);
    for (int r = 0; r < kRays; ++r) {
      const float angle = 0.7f * t + 6.2831853f * float(r) / float(kRays);
      (void)scene.physics().ray_cast(eye, {std::cos(angle), -0.05f, std::sin(angle)}, 100.0f);
    }
    run.frame_ms.push_back(thread_cpu_ms() - start);
  }
  for (const auto& o : scene.objects()) run.alive += spawned.count(o.get()) ? 1 : 0;
  run.game_over = runtime.clock().scale() == 0.0f;
  return run;
}

}  // namespace

int run_main(int argc, char** argv) {
  int frames = 900;
  int repeat = 2;
  std::vector<int> sizes;
  std::filesystem::path content = HORDE_CONTENT_DIR;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--frames") && i + 1 < argc)
      frames = bench::positive_option(argv[++i], "--frames");
    else if (!std::strcmp(argv[i], "--repeat") && i + 1 < argc)
      repeat = bench::positive_option(argv[++i], "--repeat");
    else if (!std::strcmp(argv[i], "--zombies") && i + 1 < argc)
      sizes.push_back(bench::positive_option(argv[++i], "--zombies"));
    else if (!std::strcmp(argv[i], "--content") && i + 1 < argc)
      content = argv[++i];
    else {
      std::fprintf(stderr, "usage: bench_level [--frames F] [--repeat R] [--zombies N]... [--content DIR]\n");
      return 2;
    }
  }
  if (frames < 1 || repeat < 1 || std::any_of(sizes.begin(), sizes.end(), [](int n) { return n < 1; })) {
    std::fprintf(stderr, "bench_level: --frames, --repeat and --zombies must be at least 1\n");
    return 2;
  }
  if (sizes.empty()) sizes = {100, 250, 500};

  // The content is copied into this run's scratch folder, so the world-only level sits beside
  // the files it includes and nothing is written into the checkout.
  std::filesystem::path level;
  {
    const Runtime probe(RuntimeOptions{content, 1, false});
    level = probe.scene_file(1).lexically_relative(content);
  }
  if (level.empty()) throw bench::Failure((content / "build.json").string() + " has no first level (build index 1)");
  const bench::ScratchDir scratch("horde-bench-level");
  std::error_code copied;
  std::filesystem::copy(content, scratch.path(), std::filesystem::copy_options::recursive, copied);
  if (copied) {
    throw bench::Failure("cannot copy " + content.string() + " to " + scratch.path().string() + ": " +
                         copied.message());
  }
  content = scratch.path();
  level = content / level;
  const LevelPlan plan = plan_of(read_json(level));
  const auto world_only = write_world_only(level, plan);

  std::map<std::pair<int, bool>, Run> all;
  for (int r = 0; r < repeat; ++r) {
    for (int n : sizes) {
      for (bool bare : {false, true}) {
        Run run = run_case(content, bare ? &world_only : nullptr, plan, n, frames);
        Run& total = all[{n, bare}];
        total.frame_ms.insert(total.frame_ms.end(), run.frame_ms.begin(), run.frame_ms.end());
        total.alive = run.alive;
        total.game_over = total.game_over || run.game_over;
      }
    }
  }

  for (int n : sizes) {
    const Run& game = all[{n, false}];
    const Run& world = all[{n, true}];
    const bench::FrameSummary g = bench::summarise(game.frame_ms);
    const bench::FrameSummary w = bench::summarise(world.frame_ms);
    std::printf("zombies=%d frames=%zu ms_per_frame=%.3f p99_ms=%.3f\n", n, game.frame_ms.size(), g.mean, g.p99);
    std::printf("world_only zombies=%d frames=%zu ms_per_frame=%.3f p99_ms=%.3f game_over_world=%.2f alive=%d%s\n", n,
                world.frame_ms.size(), w.mean, w.p99, g.mean / w.mean, game.alive, game.game_over ? " GAME_OVER" : "");
  }
  return 0;
}

int main(int argc, char** argv) {
  return bench::guarded_main("bench_level", [&] { return run_main(argc, argv); });
}
