// Costs of the runtime core that the game leans on every frame: the weapon slots set six active
// flags per frame, waves leave many routines waiting, and every shot spawns and removes copies.
//
//   build/release/bench_core

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "BenchSupport.h"
#include "app/Runtime.h"
#include "platform/Behaviour.h"
#include "platform/Registry.h"
#include "platform/Routine.h"
#include "scene/RunningScene.h"

namespace horde {

/// Starts `count` routines that wait far longer than any benchmark runs.
class BenchSleeper : public Behaviour {
  HORDE_BEHAVIOUR(BenchSleeper)
 public:
  std::int32_t count = 0;
  static void describe(ClassBuilder<BenchSleeper>& c) { c.field("count", &BenchSleeper::count); }

 private:
  static Routine sleep_long() { co_await wait(1.0e9); }
  void on_create() override {
    for (int i = 0; i < count; ++i) start_routine(sleep_long());
  }
};
HORDE_REGISTER(BenchSleeper);

namespace {

const bench::ScratchDir* scratch = nullptr;  // made by main for this run

std::unique_ptr<Runtime> open(const std::string& json) {
  const auto file = scratch->path() / "scene.json";
  if (!(std::ofstream(file) << json)) throw bench::Failure("cannot write " + file.string());
  auto runtime = std::make_unique<Runtime>(RuntimeOptions{HORDE_CONTENT_DIR, 1, false});
  runtime->open_scene_file(file, 0);
  std::filesystem::remove(file);
  return runtime;
}

void frame(Runtime& runtime) { runtime.frame(FrameInput{1.0f / 60.0f}); }

void BM_SetUnchangedActiveFlag(benchmark::State& state) {
  auto runtime = open(R"({"objects": [{"name": "Rifle", "children": [{"name": "Muzzle"}, {"name": "Sight"}]}]})");
  frame(*runtime);
  SceneObject& rifle = *runtime->scene()->find_by_name("Rifle").try_get();
  for (auto _ : state) {
    rifle.set_active(true);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SetUnchangedActiveFlag);

void BM_FrameWithWaitingRoutines(benchmark::State& state) {
  auto runtime =
      open(R"({"objects": [{"name": "Waves", "behaviours": [{"class": "BenchSleeper", "fields": {"count": )" +
           std::to_string(state.range(0)) + "}}]}]}");
  frame(*runtime);
  for (auto _ : state) frame(*runtime);
}
BENCHMARK(BM_FrameWithWaitingRoutines)->Arg(0)->Arg(10000)->Unit(benchmark::kMicrosecond);

// A zombie-sized template: a root with a body collider and four parts, one with a trigger.
constexpr const char* kTemplateScene = R"({"objects": [
  {"name": "Template", "active": false, "tag": "Dusman",
   "components": [{"type": "Collider", "shape": "capsule", "radius": 0.4, "height": 1.8}],
   "children": [
     {"name": "Head", "position": [0, 1.6, 0]},
     {"name": "Reach", "components": [{"type": "Collider", "shape": "sphere", "radius": 1, "trigger": true}]},
     {"name": "ArmL", "position": [-0.4, 1.2, 0]},
     {"name": "ArmR", "position": [0.4, 1.2, 0]}]}]})";

void BM_SpawnAndRemoveCopies(benchmark::State& state) {
  auto runtime = open(kTemplateScene);
  frame(*runtime);
  Scene& scene = *runtime->scene();
  SceneObject& original = *scene.find_by_name("Template").try_get();
  std::vector<SceneObject*> copies(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    for (std::size_t i = 0; i < copies.size(); ++i) {
      copies[i] = &scene.spawn(original, Vec3(static_cast<float>(i % 40), 0.0f, static_cast<float>(i / 40)),
                               Quat(1.0f, 0.0f, 0.0f, 0.0f));
    }
    for (SceneObject* copy : copies) scene.remove(*copy);
    frame(*runtime);  // removals apply at the end of the frame
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SpawnAndRemoveCopies)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace horde

int main(int argc, char** argv) {
  return horde::bench::guarded_main("bench_core", [&] {
    const horde::bench::ScratchDir dir("horde-bench-core");
    horde::scratch = &dir;
    return horde::bench::run_benchmarks("bench_core", argc, argv);
  });
}
