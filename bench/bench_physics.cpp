// Physics costs of a wave: 500 kinematic zombies (capsule + trigger sphere) walking on a floor
// around one player capsule, as the runtime steps them at 0.02 s.

#include <cmath>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include "physics/PhysicsWorld.h"

namespace {

using namespace horde::physics;

constexpr int kZombies = 500;
constexpr float kSpacing = 1.6f;  // close enough for neighbouring triggers to touch capsules

struct Wave {
  PhysicsWorld world;
  std::vector<BodyId> zombies;
  std::vector<glm::vec3> homes;
  BodyId player = kNoBody;
  int frame = 0;

  Wave() {
    BodyDesc floor;
    floor.kind = BodyKind::Static;
    floor.position = {0.0f, -0.5f, 0.0f};
    floor.shapes = {box_shape({100.0f, 0.5f, 100.0f}, 1)};
    world.add_body(floor);

    for (int i = 0; i < kZombies; ++i) {
      const glm::vec3 home{(i % 25 - 12) * kSpacing, 0.0f, (i / 25 + 2) * kSpacing};
      ShapeDesc body = capsule_shape(0.4f, 1.8f, 100 + 2 * i);
      body.local_position = {0.0f, 0.9f, 0.0f};
      ShapeDesc reach = sphere_shape(1.0f, 101 + 2 * i);
      reach.local_position = {0.0f, 1.2f, 0.0f};
      reach.is_trigger = true;
      BodyDesc zombie;
      zombie.kind = BodyKind::Kinematic;
      zombie.position = home;
      zombie.shapes = {body, reach};
      zombies.push_back(world.add_body(zombie));
      homes.push_back(home);
    }

    ShapeDesc capsule = capsule_shape(0.4f, 1.8f, 2);
    capsule.local_position = {0.0f, 0.9f, 0.0f};
    BodyDesc player_desc;
    player_desc.kind = BodyKind::Kinematic;
    player_desc.shapes = {capsule};
    player = world.add_body(player_desc);
    world.step(PhysicsWorld::kFixedStep);
  }

  // Every zombie shuffles on a small circle round its home, as navigation would move it.
  void move_everyone() {
    ++frame;
    const float t = frame * PhysicsWorld::kFixedStep;
    for (int i = 0; i < kZombies; ++i) {
      const float phase = t * 2.0f + i;
      world.set_pose(zombies[i], homes[i] + 0.3f * glm::vec3(std::cos(phase), 0.0f, std::sin(phase)),
                     glm::angleAxis(phase, glm::vec3(0.0f, 1.0f, 0.0f)));
    }
    world.set_pose(player, {std::sin(t) * 5.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f, 0.0f});
  }
};

// One closest-hit ray from the player's eye through the crowd.
void BM_RayCastClosest(benchmark::State& state) {
  Wave wave;
  const glm::vec3 eye{0.0f, 1.6f, 0.0f};
  int hits = 0;
  int i = 0;
  for (auto _ : state) {
    const float angle = 0.5f * std::sin(0.1f * static_cast<float>(i++));
    auto hit = wave.world.ray_cast(eye, {std::sin(angle), -0.02f, std::cos(angle)}, 100.0f);
    hits += hit ? 1 : 0;
    benchmark::DoNotOptimize(hit);
  }
  state.counters["hit_ratio"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RayCastClosest)->Unit(benchmark::kMicrosecond);

// A frame's physics: teleport every zombie and the player, then one step with contact diffing.
void BM_StepWith500TeleportedZombies(benchmark::State& state) {
  Wave wave;
  std::size_t begins = 0;
  for (auto _ : state) {
    wave.move_everyone();
    wave.world.step(PhysicsWorld::kFixedStep);
    begins += wave.world.contact_begins().size();
  }
  state.counters["begins_per_step"] = static_cast<double>(begins) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_StepWith500TeleportedZombies)->Unit(benchmark::kMicrosecond);

// The teleport half alone, to tell it apart from the step.
void BM_Teleport500Zombies(benchmark::State& state) {
  Wave wave;
  for (auto _ : state) {
    wave.move_everyone();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Teleport500Zombies)->Unit(benchmark::kMicrosecond);

// A grenade's blast query in the middle of the crowd.
void BM_SphereOverlap(benchmark::State& state) {
  Wave wave;
  std::size_t found = 0;
  for (auto _ : state) {
    auto refs = wave.world.sphere_overlap({0.0f, 1.0f, 10.0f}, 4.0f);
    found += refs.size();
    benchmark::DoNotOptimize(refs);
  }
  state.counters["shapes"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SphereOverlap)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return horde::bench::guarded_main("bench_physics",
                                    [&] { return horde::bench::run_benchmarks("bench_physics", argc, argv); });
}
