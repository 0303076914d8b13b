// Frames per second of the windowed game's drawing at 1280 x 720 with 0 to 500 zombies in view,
// shadows on and off: the world pass, the HUD and crosshair, and the swap, waited for to the
// end. Runs with no display (SDL's offscreen driver over EGL) in a GL 3.3 core context, or
// in GL ES 3.0 with HORDE_GL=es. Counters: fps, draw calls, shapes drawn.
//
//   build/release/bench_render
//   HORDE_GL=es build/release/bench_render
//   build/release/bench_render --benchmark_filter=BM_QualityLevel   (frame time per quality level)
//   --iterations N draws exactly N frames a case instead of 2 s of them (the tests' smoke run).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "BenchSupport.h"
#include "app/Runtime.h"
#include "platform/SceneObject.h"
#include "render/GraphicsContext.h"
#include "render/Renderer.h"
#include "scene/RunningScene.h"
#include "ui/UiDrawer.h"

namespace horde {
namespace {

constexpr glm::ivec2 kSize{1280, 720};

struct Stage {
  std::unique_ptr<render::GraphicsContext> context;
  std::unique_ptr<render::Renderer> renderer;
  std::unique_ptr<ui::UiDrawer> ui;
  std::string error;  // why there is no context

  static Stage& get() {
    static Stage stage = [] {
      Stage s;
      setenv("SDL_VIDEODRIVER", "offscreen", 0);
      render::GraphicsOptions options;
      options.width = kSize.x;
      options.height = kSize.y;
      options.vsync = false;
      const char* api = std::getenv("HORDE_GL");
      options.api = api && std::strcmp(api, "es") == 0 ? render::GlApi::es : render::GlApi::desktop_core;
      s.context = render::GraphicsContext::open(options, &s.error);
      if (!s.context) {
        s.error = "no GL context: " + s.error;
        return s;
      }
      std::printf("GL: %s\n", s.context->describe().c_str());
      s.renderer = std::make_unique<render::Renderer>(*s.context);
      s.ui = std::make_unique<ui::UiDrawer>(*s.context);
      return s;
    }();
    return stage;
  }
};

// The first level with `zombies` walkers in rows ahead of the player, all inside the view.
std::unique_ptr<Runtime> level_with(int zombies) {
  auto runtime = std::make_unique<Runtime>(RuntimeOptions{HORDE_CONTENT_DIR, 1, false});
  runtime->open_scene(1);
  runtime->frame(FrameInput{1.0f / 60.0f});
  Scene& scene = *runtime->scene();
  SceneObject* walker = scene.find_by_name("ZombieWalker").try_get();
  if (!walker) throw bench::Failure("the first level has no ZombieWalker to copy");
  const int per_row = 25;
  for (int i = 0; i < zombies; ++i) {
    const int row = i / per_row, column = i % per_row;
    // Rows widen with distance so each stays inside the 60 degree view.
    const float z = -5.0f + static_cast<float>(row) * 1.2f;
    const float half_width = 0.5f * (z + 10.0f);
    const float x = -half_width + (2.0f * half_width) * (static_cast<float>(column) + 0.5f) / per_row;
    scene.spawn(*walker, Vec3(x, 0.0f, z), look_rotation(Vec3(0, 0, -1)));
  }
  runtime->frame(FrameInput{1.0f / 60.0f});
  return runtime;
}

// The timed loop: the world, the UI, the swap, and a finish so that each frame is paid in full.
void draw_frames(benchmark::State& state, Stage& stage, Scene& scene) {
  for (auto _ : state) {
    stage.renderer->draw(scene, kSize);
    stage.ui->draw(scene, kSize, 1.0f / 60.0f);
    stage.context->swap();
    stage.context->finish();
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_RenderFrame(benchmark::State& state) {
  Stage& stage = Stage::get();
  if (!stage.context) {
    state.SkipWithError(stage.error.c_str());
    return;
  }
  const int zombies = static_cast<int>(state.range(0));
  stage.renderer->settings().shadows = state.range(1) != 0;
  auto runtime = level_with(zombies);
  Scene& scene = *runtime->scene();
  draw_frames(state, stage, scene);
  const auto& stats = stage.renderer->stats();
  state.counters["draw_calls"] = stats.draw_calls;
  state.counters["shapes"] = stats.instances;
  state.counters["culled"] = stats.culled;
  state.SetLabel(std::to_string(zombies) + " zombies, shadows " + (state.range(1) ? "on" : "off"));
}

// The same frame at each quality level with 0 to 500 zombies in view: each level above the
// lowest spends more on shadows, pixels, distance and effects. Counters add the world image's
// height, the terrain's triangles and the grass and stones drawn.
void BM_QualityLevel(benchmark::State& state) {
  Stage& stage = Stage::get();
  if (!stage.context) {
    state.SkipWithError(stage.error.c_str());
    return;
  }
  stage.renderer->settings().shadows = true;
  const int zombies = static_cast<int>(state.range(1));
  auto runtime = level_with(zombies);
  // After the level's own frames: the quality panel's set-up chooses the last level.
  const int level = static_cast<int>(state.range(0));
  runtime->quality().set_level(level, true);
  stage.renderer->set_quality(&runtime->quality());
  Scene& scene = *runtime->scene();
  draw_frames(state, stage, scene);
  const auto& stats = stage.renderer->stats();
  state.counters["draw_calls"] = stats.draw_calls;
  state.counters["world_h"] = stats.world_size.y;
  state.counters["terrain_tris"] = stats.terrain_triangles;
  state.counters["details"] = stats.details;
  state.counters["occluded"] = stats.occluded;
  state.SetLabel(runtime->quality().levels()[static_cast<std::size_t>(level)].name + ", " +
                 std::to_string(zombies) + " zombies");
  stage.renderer->set_quality(nullptr);
}
// Each case draws for 2 s, or exactly `iterations` frames when asked.
void register_cases(int iterations) {
  auto timing = [iterations](benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)->UseRealTime();
    if (iterations > 0)
      b->Iterations(iterations);
    else
      b->MinTime(2.0);
  };
  timing(benchmark::RegisterBenchmark("BM_RenderFrame", BM_RenderFrame)
             ->ArgsProduct({{0, 100, 250, 500}, {1, 0}})
             ->ArgNames({"zombies", "shadows"}));
  timing(benchmark::RegisterBenchmark("BM_QualityLevel", BM_QualityLevel)
             ->ArgsProduct({{0, 1, 2, 3}, {0, 100, 250, 500}})
             ->ArgNames({"level", "zombies"}));
}

}  // namespace
}  // namespace horde

int main(int argc, char** argv) {
  return horde::bench::guarded_main("bench_render", [&] {
    int iterations = 0;
    if (auto n = horde::bench::take_option(argc, argv, "--iterations"))
      iterations = horde::bench::positive_option(*n, "--iterations");
    horde::register_cases(iterations);
    return horde::bench::run_benchmarks("bench_render", argc, argv);
  });
}
