// One frame of the world through the runtime: a generated level (a 100 x 100 floor with 20
// obstacles, navigation baked at load), N walking agents built like the zombies (kinematic body,
// capsule collider, trigger sphere, navigation agent, a behaviour that sets its destination to
// the player every frame), one player capsule that circles the centre (a solid of the crowd:
// walkers stop at it and never enter it), and 10 closest-hit ray casts per frame from the player's eye (the player on
// the ray-skip layer, as in the levels; the run fails unless the rays reach both walkers and the floor). The agents
// start on a ring 24 to 30 units out and walk in at zombie speed, so a run holds the first path requests, the approach
// (about 10 s) and the jam round the player.
//
// Each frame's thread CPU time is taken (on a shared machine wall time would also count the
// neighbours); a line per case, over all repetitions:
//   agents=N quality=Q frames=F ms_per_frame=X p99_ms=Y ... ray_hits_walker=W ray_hits_floor=G
//   trigger_begins=T near_player=P path_requests=Q
// (hits summed over the runs; trigger_begins, near_player, walkers within 8 units of the
// player at the end, and the path requests handed to DetourCrowd, of the last run: they show
// the crowd walked the same way, and how often it asked for a path).
// p99_ms pools every frame of every run; p99_median_of_runs_ms is the median of the runs' own
// 99th percentiles, steadier when a neighbour's build spoils one run.
//
//   bench_world                        100, 250, 500 and 1,000 agents at the shipped avoidance quality
//   bench_world --qualities            and 500 agents at every avoidance quality 0..3
//   bench_world --raw                  the same work straight on Bullet and DetourCrowd at their
//                                      default settings, in turn with the runtime, N = 100 to 1,000:
//     zombies=N game_ms=X raw_ms=Y ratio=X/Y game_p99=.. raw_p99=.. | and both loops' end state
//     (walkers near the player, trigger contacts, ray hits, path requests); the first two must
//     agree (within a few per cent: the raw loop asks for a path every 0.1 m the player moves)
//   bench_world --agents N             only these N (may be repeated)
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
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMeshQuery.h>
#include <btBulletDynamicsCommon.h>
#include <nlohmann/json.hpp>

#include "BenchSupport.h"
#include "FrameSummary.h"
#include "app/Runtime.h"
#include "navigation/Crowd.h"
#include "navigation/NavigationMesh.h"
#include "navigation/SceneNavigation.h"
#include "platform/Navigation.h"
#include "platform/Physics.h"
#include "platform/Registry.h"
#include "platform/SceneObject.h"
#include "scene/RunningScene.h"

namespace horde {

// The world both loops build: the level's boxes, where walkers start, how the player moves and
// where its rays go.
struct LevelBox {
  Vec3 centre;
  Vec3 half_extents;
  float yaw_degrees = 0.0f;
};

// A 100 x 100 floor (top at y = 0), then the obstacles of bench_navigation on two rings.
std::vector<LevelBox> level_boxes() {
  std::vector<LevelBox> boxes = {{Vec3(0.0f, -0.5f, 0.0f), Vec3(50.0f, 0.5f, 50.0f), 0.0f}};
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
    boxes.push_back({Vec3(ring * std::cos(angle), 1.5f, ring * std::sin(angle)), Vec3(hx, 1.5f, hz), yaw});
  }
  return boxes;
}

Vec3 walker_start(int i, int agents) {
  const float angle = float(i) * 6.2831853f / float(agents) * 7.0f;
  const float radius = 24.0f + float(i % 4) * 2.0f;  // between the obstacle rings
  return {radius * std::cos(angle), 0.0f, radius * std::sin(angle)};
}

Vec3 player_position(float t) { return {5.0f * std::cos(0.5f * t), 1.0f, 5.0f * std::sin(0.5f * t)}; }
Vec3 eye_of(Vec3 player) { return player + Vec3(0.0f, 0.6f, 0.0f); }
Vec3 ray_direction(float t, int i, int rays) {
  const float angle = 0.7f * t + 6.2831853f * static_cast<float>(i) / static_cast<float>(rays);
  return {std::cos(angle), -0.05f, std::sin(angle)};
}
constexpr float kRayLength = 100.0f;
constexpr float kNearPlayer = 8.0f;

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
  int other_hits = 0;  // obstacles
  static void describe(ClassBuilder<BenchShooter>& c) {
    c.field("rays", &BenchShooter::rays);
    c.state("walker_hits", &BenchShooter::walker_hits);
    c.state("floor_hits", &BenchShooter::floor_hits);
    c.state("other_hits", &BenchShooter::other_hits);
  }

 private:
  void on_update() override {
    const float t = static_cast<float>(time().now());
    object().set_position(player_position(t));
    const Vec3 eye = eye_of(object().position());
    for (int i = 0; i < rays; ++i) {
      const auto hit = physics().ray_cast(eye, ray_direction(t, i, rays), kRayLength);
      if (!hit) continue;
      if (hit->object->has_tag("Dusman"))
        ++walker_hits;
      else if (hit->object->name() == "Floor")
        ++floor_hits;
      else
        ++other_hits;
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

// The level as a scene file, with `agents` walkers.
json make_scene(int agents, int quality) {
  json objects = json::array();
  const std::vector<LevelBox> boxes = level_boxes();
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    const LevelBox& box = boxes[i];
    const Vec3 size = 2.0f * box.half_extents;
    objects.push_back(
        {{"name", i == 0 ? std::string("Floor") : "Obstacle" + std::to_string(i - 1)},
         {"position", vec(box.centre.x, box.centre.y, box.centre.z)},
         {"rotation", vec(0, box.yaw_degrees, 0)},
         {"components", {{{"type", "Collider"}, {"shape", "box"}, {"size", vec(size.x, size.y, size.z)}}}}});
  }
  objects.push_back(
      {{"name", "Player"},
       {"tag", "Player"},
       {"position", vec(5, 1, 0)},
       {"components",
        {{{"type", "RigidBody"}, {"kinematic", true}, {"useGravity", false}},
         {{"type", "Collider"}, {"shape", "capsule"}, {"radius", 0.4}, {"height", 1.8}, {"layer", kIgnoreRaysLayer}}}},
       {"behaviours", {{{"class", "BenchShooter"}, {"fields", {{"rays", 10}}}}}}});
  for (int i = 0; i < agents; ++i) {
    const Vec3 start = walker_start(i, agents);
    objects.push_back(
        {{"name", "Walker" + std::to_string(i)},
         {"tag", "Dusman"},
         {"position", vec(start.x, start.y, start.z)},
         {"components",
          {{{"type", "RigidBody"}, {"kinematic", true}, {"useGravity", false}},
           {{"type", "Collider"},
            {"shape", "capsule"},
            {"center", vec(0, 0.9f, 0)},
            {"radius", 0.35},
            {"height", 1.8},
            {"layer", 8}},
           {{"type", "Collider"},
            {"shape", "sphere"},
            {"center", vec(0, 1, 0)},
            {"radius", 0.6},
            {"trigger", true},
            {"layer", 8}},
           {{"type", "NavigationAgent"}, {"speed", 2.0}, {"radius", 0.4}, {"height", 1.8}, {"acceleration", 8}}}},
         {"behaviours", {{{"class", "BenchWalker"}, {"fields", {{"target", "Player"}}}}}}});
  }
  return {{"name", "World bench"},
          // The crowd's layer does not meet itself, as in the levels: triggers meet the player only.
          {"settings",
           {{"physics", {{"ignoreLayerPairs", json::array({json::array({8, 8})})}}},
            {"navigation", {{"bake", true}, {"avoidanceQuality", quality}}}}},
          {"objects", objects}};
}

double thread_cpu_ms() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) * 1e-6;
}

struct Run {
  std::vector<double> frame_ms;
  std::vector<double> run_p99;                                  // each run's own 99th percentile
  double physics_ms = 0.0, behaviours_ms = 0.0, late_ms = 0.0;  // sums, with --phases
  double load_ms = 0.0;
  long long walker_hits = 0, floor_hits = 0, other_hits = 0;
  long long trigger_begins = 0;
  int near_player = 0;  // walkers within 8 units of the player at the end: they did walk
  long long path_requests = 0;
};

Run run_case(const std::filesystem::path& dir, int agents, int quality, int frames, bool phases) {
  // The case is the build's only scene, in this run's own scratch folder.
  const std::string name = "world-" + std::to_string(agents) + "-" + std::to_string(quality) + ".json";
  if (!(std::ofstream(dir / name) << make_scene(agents, quality).dump()))
    throw bench::Failure("cannot write " + (dir / name).string());
  if (!(std::ofstream(dir / "build.json") << json{{"scenes", {name}}}.dump()))
    throw bench::Failure("cannot write " + (dir / "build.json").string());
  Run run;
  BenchWalker::trigger_begins = 0;
  Runtime runtime(RuntimeOptions{dir, 1, false});
  const auto t0 = std::chrono::steady_clock::now();
  runtime.open_scene(0);
  run.load_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  run.frame_ms.reserve(static_cast<std::size_t>(frames));
  constexpr float kDt = 1.0f / 60.0f;
  // Each phase's time runs from its start to the start of the next one. Declared out here: the
  // hook runs in every frame below.
  FramePhase current = FramePhase::Done;
  double since = 0.0;
  if (phases) {
    runtime.set_phase_hook([&](FramePhase next) {
      const double now = thread_cpu_ms();
      const double spent = now - since;
      if (current == FramePhase::Physics)
        run.physics_ms += spent;
      else if (current == FramePhase::Behaviours || current == FramePhase::Routines)
        run.behaviours_ms += spent;
      else if (current == FramePhase::LateUpdate)
        run.late_ms += spent;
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
  const BenchShooter* found = player ? player->find<BenchShooter>() : nullptr;
  if (!found) throw bench::Failure("the world lost its Player and its BenchShooter");
  const BenchShooter& shooter = *found;
  run.walker_hits = shooter.walker_hits;
  run.floor_hits = shooter.floor_hits;
  run.other_hits = shooter.other_hits;
  run.trigger_begins = BenchWalker::trigger_begins;
  run.path_requests = SceneNavigation::of(scene.navigation()).path_requests();
  for (const auto& o : scene.objects()) {
    if (o->has_tag("Dusman") && glm::distance(o->position(), player->position()) < kNearPlayer) ++run.near_player;
  }
  return run;
}

// ---------------------------------------------------------------------------------------------
// The same world straight on Bullet and DetourCrowd, at the libraries' default settings: what a
// program without the runtime pays for the same work. The mesh is baked by the same Recast
// calls (the bake is load time, not frame time); from then on nothing of the runtime runs.
// ---------------------------------------------------------------------------------------------

// Collision groups: every role its own bit, pairs chosen by masks (the runtime's layer pair
// "walkers do not meet walkers" is a mask here).
enum RawGroup : int {
  kRawLevel = 1 << 1,
  kRawWalker = 1 << 2,
  kRawTrigger = 1 << 3,
  kRawPlayer = 1 << 4,
  kRawRay = 1 << 5
};

constexpr double kRawStep = 0.02;  // the runtime's fixed step

struct RawWorld {
  btDefaultCollisionConfiguration configuration;
  btCollisionDispatcher dispatcher{&configuration};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btCollisionObject>> objects;

  std::optional<nav::NavigationMesh> mesh;
  dtCrowd* crowd = nullptr;
  float height_offset = 0.0f;

  struct Walker {
    int agent = -1;
    btRigidBody* capsule = nullptr;
    btCollisionObject* trigger = nullptr;
    Vec3 requested{0.0f};
    float target[3] = {0, 0, 0};
    bool has_target = false;
    bool arrived = false;
  };
  std::vector<Walker> walkers;
  btRigidBody* player = nullptr;
  // The player's capsule as a solid of the crowd, as the runtime keeps it: an agent that steers
  // nowhere, put back where the player stands after every update.
  int solid = -1;
  dtPolyRef solid_ref = 0;
  float solid_at[3] = {0, 0, 0};
  float solid_velocity[3] = {0, 0, 0};
  Vec3 last_player{0.0f};
  bool solid_placed = false;

  std::vector<std::pair<const btCollisionObject*, const btCollisionObject*>> touching, now_touching;
  long long trigger_begins = 0;
  long long walker_hits = 0, floor_hits = 0, other_hits = 0;
  long long path_requests = 0;
  double accumulator = 0.0, now = 0.0;

  ~RawWorld() {
    for (auto& o : objects) world.removeCollisionObject(o.get());
    dtFreeCrowd(crowd);
  }

  btRigidBody* add_fixed(btCollisionShape* shape, const btTransform& pose, bool kinematic, int group, int mask) {
    btRigidBody::btRigidBodyConstructionInfo info(0.0f, nullptr, shape);
    info.m_startWorldTransform = pose;
    auto body = std::make_unique<btRigidBody>(info);
    if (kinematic) {
      body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
      body->setActivationState(DISABLE_DEACTIVATION);
    }
    btRigidBody* raw = body.get();
    world.addRigidBody(raw, group, mask);
    objects.push_back(std::move(body));
    return raw;
  }

  template <class Shape, class... Args>
  btCollisionShape* shape(Args... args) {
    return shapes.emplace_back(std::make_unique<Shape>(args...)).get();
  }

  void build(int agents) {
    const std::vector<LevelBox> boxes = level_boxes();
    std::vector<Vec3> vertices;
    std::vector<int> indices;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      const LevelBox& box = boxes[i];
      const Quat yaw = glm::angleAxis(glm::radians(box.yaw_degrees), Vec3(0.0f, 1.0f, 0.0f));
      nav::append_box(vertices, indices, box.centre, box.half_extents, yaw);
      btRigidBody* body =
          add_fixed(shape<btBoxShape>(btVector3(box.half_extents.x, box.half_extents.y, box.half_extents.z)),
                    btTransform(btQuaternion(yaw.x, yaw.y, yaw.z, yaw.w), to_bt(box.centre)), false, kRawLevel,
                    kRawTrigger | kRawRay);
      body->setUserIndex(i == 0 ? 1 : 2);  // 1 floor, 2 obstacle
    }
    auto baked = nav::NavigationMesh::bake(vertices, indices, nav::BakeSettings{});
    mesh = std::move(baked.mesh);
    height_offset = nav::detail_height_offset(mesh->settings());
    const NavigationSettings shipped;
    crowd = dtAllocCrowd();
    crowd->init(shipped.max_agents, 2.0f, mesh->detour_mesh());
    for (int q = 0; q < 4; ++q) {
      dtObstacleAvoidanceParams p = *crowd->getObstacleAvoidanceParams(q);
      const nav::AvoidanceLevel& level = nav::kAvoidanceLevels[static_cast<std::size_t>(q)];
      p.velBias = level.velocity_bias;
      p.adaptiveDivs = static_cast<unsigned char>(level.adaptive_divisions);
      p.adaptiveRings = static_cast<unsigned char>(level.adaptive_rings);
      p.adaptiveDepth = static_cast<unsigned char>(level.adaptive_depth);
      crowd->setObstacleAvoidanceParams(q, &p);
    }

    player = add_fixed(shape<btCapsuleShape>(0.4f, 1.0f), btTransform(btQuaternion::getIdentity(), btVector3(5, 1, 0)),
                       true, kRawPlayer, kRawTrigger);
    player->setUserIndex(3);
    player->setInterpolationWorldTransform(player->getWorldTransform());

    btCollisionShape* capsule = shape<btCapsuleShape>(0.35f, 1.1f);
    btCollisionShape* sphere = shape<btSphereShape>(0.6f);
    const float extents[3] = {2.0f, 4.0f, 2.0f};
    for (int i = 0; i < agents; ++i) {
      Walker w;
      const Vec3 start = walker_start(i, agents);
      dtPolyRef ref = 0;
      float nearest[3];
      mesh->detour_query()->findNearestPoly(&start.x, extents, crowd->getFilter(0), &ref, nearest);
      dtCrowdAgentParams p{};
      p.radius = 0.4f;
      p.height = 1.8f;
      p.maxAcceleration = 8.0f;
      p.maxSpeed = 2.0f;
      p.collisionQueryRange = p.radius * 12.0f;
      p.pathOptimizationRange = p.radius * 30.0f;
      p.separationWeight = 2.0f;
      p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                      DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
      p.obstacleAvoidanceType = static_cast<unsigned char>(shipped.avoidance_quality);
      w.agent = crowd->addAgent(nearest, &p);
      w.capsule = add_fixed(capsule, btTransform(btQuaternion::getIdentity(), to_bt(start + Vec3(0, 0.9f, 0))), true,
                            kRawWalker, kRawRay);
      w.capsule->setUserIndex(4);
      auto trigger = std::make_unique<btCollisionObject>();
      trigger->setCollisionShape(sphere);
      trigger->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
      trigger->setActivationState(DISABLE_DEACTIVATION);
      trigger->setWorldTransform(btTransform(btQuaternion::getIdentity(), to_bt(start + Vec3(0, 1.0f, 0))));
      trigger->setUserIndex(5);
      w.trigger = trigger.get();
      world.addCollisionObject(w.trigger, kRawTrigger, kRawLevel | kRawPlayer);
      objects.push_back(std::move(trigger));
      walkers.push_back(w);
    }
    // After the walkers, as the runtime adds it at its first update.
    {
      dtCrowdAgentParams p{};
      p.radius = 0.4f;
      p.height = 2.0f;
      p.collisionQueryRange = p.radius * 12.0f;
      p.pathOptimizationRange = p.radius * 30.0f;
      p.obstacleAvoidanceType = static_cast<unsigned char>(shipped.avoidance_quality);
      const float extents[3] = {2.0f, 4.0f, 2.0f};
      const Vec3 at = player_position(0.0f);
      mesh->detour_query()->findNearestPoly(&at.x, extents, crowd->getFilter(0), &solid_ref, solid_at);
      solid = crowd->addAgent(solid_at, &p);
    }
  }

  static btVector3 to_bt(Vec3 v) { return {v.x, v.y, v.z}; }

  void hold_solid() {
    dtCrowdAgent* a = crowd->getEditableAgent(solid);
    a->corridor.reset(solid_ref, solid_at);
    a->boundary.reset();
    dtVcopy(a->npos, solid_at);
    dtVset(a->disp, 0, 0, 0);
    dtVcopy(a->vel, solid_velocity);
    dtVcopy(a->nvel, solid_velocity);
    dtVcopy(a->dvel, solid_velocity);
    a->ncorners = 0;
    a->state = DT_CROWDAGENT_STATE_WALKING;
  }

  void place_solid(Vec3 at, float dt) {
    if (!solid_placed) last_player = at;
    solid_placed = true;
    Vec3 v = (at - last_player) / dt;
    if (glm::length(v) > 20.0f) v = Vec3(0.0f);
    last_player = at;
    const float extents[3] = {2.0f, 4.0f, 2.0f};
    dtPolyRef ref = 0;
    float nearest[3];
    if (dtStatusFailed(mesh->detour_query()->findNearestPoly(&at.x, extents, crowd->getFilter(0), &ref, nearest)) ||
        !ref)
      return;
    solid_ref = ref;
    dtVcopy(solid_at, nearest);
    dtVset(solid_velocity, v.x, 0.0f, v.z);
    hold_solid();
  }

  // Out of the solid along the mesh, with no velocity into it.
  void push_out(dtCrowdAgent* a) {
    const dtCrowdAgent* s = crowd->getAgent(solid);
    const float reach = a->params.radius + s->params.radius;
    const float dx = a->npos[0] - s->npos[0], dz = a->npos[2] - s->npos[2];
    const float d = std::sqrt(dx * dx + dz * dz);
    if (d >= reach) return;
    Vec3 out{1.0f, 0.0f, 0.0f};
    if (d > 1e-4f)
      out = Vec3{dx / d, 0.0f, dz / d};
    else if (const float v = std::hypot(a->vel[0], a->vel[2]); v > 1e-4f)
      out = Vec3{-a->vel[0] / v, 0.0f, -a->vel[2] / v};
    const Vec3 to{s->npos[0] + out.x * reach, a->npos[1], s->npos[2] + out.z * reach};
    a->corridor.movePosition(&to.x, mesh->detour_query(), crowd->getFilter(0));
    dtVcopy(a->npos, a->corridor.getPos());
    for (float* v : {a->vel, a->nvel, a->dvel}) {
      const float into = v[0] * out.x + v[2] * out.z;
      if (into < 0.0f) {
        v[0] -= into * out.x;
        v[2] -= into * out.z;
      }
    }
  }

  // Begins are touching pairs (a manifold with points) that were not touching after the last step.
  void step() {
    world.stepSimulation(static_cast<btScalar>(kRawStep), 0, static_cast<btScalar>(kRawStep));
    now_touching.clear();
    for (int i = 0; i < dispatcher.getNumManifolds(); ++i) {
      const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
      if (m->getNumContacts() == 0) continue;
      const btCollisionObject* a = m->getBody0();
      const btCollisionObject* b = m->getBody1();
      if (b < a) std::swap(a, b);
      now_touching.emplace_back(a, b);
    }
    std::sort(now_touching.begin(), now_touching.end());
    for (const auto& pair : now_touching) {
      if (!std::binary_search(touching.begin(), touching.end(), pair)) ++trigger_begins;
    }
    touching.swap(now_touching);
  }

  void frame(float dt) {
    now += dt;
    accumulator += dt;
    while (accumulator + 1e-6 >= kRawStep) {
      accumulator -= kRawStep;
      if (std::abs(accumulator) < 1e-6) accumulator = 0.0;
      step();
    }

    const float t = static_cast<float>(now);
    const Vec3 at = player_position(t);
    player->setWorldTransform(btTransform(btQuaternion::getIdentity(), to_bt(at)));
    const Vec3 eye = eye_of(at);
    for (int i = 0; i < 10; ++i) {
      const Vec3 to = eye + ray_direction(t, i, 10) / glm::length(ray_direction(t, i, 10)) * kRayLength;
      btCollisionWorld::ClosestRayResultCallback ray(to_bt(eye), to_bt(to));
      ray.m_collisionFilterGroup = kRawRay;
      ray.m_collisionFilterMask = kRawLevel | kRawWalker;
      world.rayTest(to_bt(eye), to_bt(to), ray);
      if (!ray.hasHit()) continue;
      const int what = ray.m_collisionObject->getUserIndex();
      if (what == 4)
        ++walker_hits;
      else if (what == 1)
        ++floor_hits;
      else
        ++other_hits;
    }

    // A new path only when the player moved further than the retarget distance.
    const float extents[3] = {2.0f, 4.0f, 2.0f};
    for (Walker& w : walkers) {
      const dtCrowdAgent* a = crowd->getAgent(w.agent);
      const bool has_path =
          w.arrived || (a->targetState != DT_CROWDAGENT_TARGET_NONE && a->targetState != DT_CROWDAGENT_TARGET_FAILED);
      if (w.has_target && has_path && glm::distance(at, w.requested) <= 0.1f) continue;
      dtPolyRef ref = 0;
      if (dtStatusFailed(mesh->detour_query()->findNearestPoly(&at.x, extents, crowd->getFilter(0), &ref, w.target)) ||
          !ref)
        continue;
      w.requested = at;
      w.has_target = true;
      crowd->requestMoveTarget(w.agent, ref, w.target);
      ++path_requests;
      w.arrived = false;
    }

    place_solid(at, dt);
    crowd->update(dt, nullptr);
    hold_solid();
    for (Walker& w : walkers) {
      dtCrowdAgent* a = crowd->getEditableAgent(w.agent);
      push_out(a);
      const float dx = a->npos[0] - w.target[0], dz = a->npos[2] - w.target[2];
      float d = std::sqrt(dx * dx + dz * dz);
      // A target within the solid's reach is reached at its edge.
      const float reach = a->params.radius + crowd->getAgent(solid)->params.radius;
      if (std::hypot(w.target[0] - solid_at[0], w.target[2] - solid_at[2]) < reach)
        d = std::min(d, std::hypot(a->npos[0] - solid_at[0], a->npos[2] - solid_at[2]) - reach);
      if (w.has_target && !w.arrived && d <= 0.1f) {
        crowd->resetMoveTarget(w.agent);
        dtVset(a->vel, 0, 0, 0);
        dtVset(a->nvel, 0, 0, 0);
        dtVset(a->dvel, 0, 0, 0);
        w.arrived = true;
      } else if (w.arrived && d > std::max(0.2f, a->params.radius)) {
        crowd->requestMoveTarget(w.agent, a->targetRef, w.target);
        ++path_requests;
        w.arrived = false;
      }
      const Vec3 feet(a->npos[0], a->npos[1] - height_offset, a->npos[2]);
      Quat facing = identity_rotation();
      if (a->vel[0] * a->vel[0] + a->vel[2] * a->vel[2] > 0.01f)
        facing = look_rotation(Vec3(a->vel[0], 0.0f, a->vel[2]));
      const btQuaternion q(facing.x, facing.y, facing.z, facing.w);
      w.capsule->setWorldTransform(btTransform(q, to_bt(feet)) *
                                   btTransform(btQuaternion::getIdentity(), btVector3(0, 0.9f, 0)));
      w.trigger->setWorldTransform(btTransform(q, to_bt(feet)) *
                                   btTransform(btQuaternion::getIdentity(), btVector3(0, 1.0f, 0)));
    }
  }

  int near_player() const {
    const Vec3 at = player_position(static_cast<float>(now));
    int n = 0;
    for (const Walker& w : walkers) {
      const float* p = crowd->getAgent(w.agent)->npos;
      if (glm::distance(Vec3(p[0], p[1] - height_offset, p[2]), at) < kNearPlayer) ++n;
    }
    return n;
  }
};

Run run_raw(int agents, int frames) {
  Run run;
  RawWorld raw;
  const auto t0 = std::chrono::steady_clock::now();
  raw.build(agents);
  run.load_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  constexpr float kDt = 1.0f / 60.0f;
  for (int f = 0; f < frames; ++f) {
    const double start = thread_cpu_ms();
    raw.frame(kDt);
    run.frame_ms.push_back(thread_cpu_ms() - start);
  }
  run.run_p99.push_back(bench::summarise(run.frame_ms).p99);
  run.walker_hits = raw.walker_hits;
  run.floor_hits = raw.floor_hits;
  run.other_hits = raw.other_hits;
  run.trigger_begins = raw.trigger_begins;
  run.near_player = raw.near_player();
  run.path_requests = raw.path_requests;
  return run;
}

// Game and raw loop in turn, R rounds of every N; one line per N over all rounds.
int compare_with_raw(const std::filesystem::path& dir, const std::vector<int>& sizes, int quality, int frames,
                     int repeat) {
  std::map<int, std::pair<Run, Run>> all;
  auto add = [](Run& total, const Run& run) {
    total.frame_ms.insert(total.frame_ms.end(), run.frame_ms.begin(), run.frame_ms.end());
    total.walker_hits += run.walker_hits;
    total.floor_hits += run.floor_hits;
    total.trigger_begins = run.trigger_begins;
    total.near_player = run.near_player;
    total.path_requests = run.path_requests;
  };
  for (int r = 0; r < repeat; ++r) {
    for (int n : sizes) {
      add(all[n].first, run_case(dir, n, quality, frames, false));
      add(all[n].second, run_raw(n, frames));
    }
  }
  bool rays_ok = true;
  bool same_state = true;
  for (const auto& [n, pair] : all) {
    const auto& [game, raw] = pair;
    const bench::FrameSummary g = bench::summarise(game.frame_ms);
    const bench::FrameSummary w = bench::summarise(raw.frame_ms);
    std::printf(
        "zombies=%d game_ms=%.3f raw_ms=%.3f ratio=%.2f game_p99=%.3f raw_p99=%.3f | "
        "near_player game=%d raw=%d trigger_begins game=%lld raw=%lld ray_hits_walker game=%lld raw=%lld "
        "ray_hits_floor game=%lld raw=%lld path_requests game=%lld raw=%lld\n",
        n, g.mean, w.mean, g.mean / w.mean, g.p99, w.p99, game.near_player, raw.near_player, game.trigger_begins,
        raw.trigger_begins, game.walker_hits, raw.walker_hits, game.floor_hits, raw.floor_hits, game.path_requests,
        raw.path_requests);
    for (const Run* run : {&game, &raw}) {
      if (run->walker_hits == 0 || run->floor_hits == 0) rays_ok = false;
    }
    // The crowd and the contacts must come out the same, or the two loops did different work.
    // The raw loop asks for a path whenever the player moved 0.1 m, as a plain program would;
    // the runtime asks again only when the player moved a fraction of the way to it, so single
    // walkers take slightly other paths and the jam settles a little differently: walkers near
    // the player agree within 5 %, contacts that began within 15 % (measured: 1 % and 10 % at
    // 500, 0 % and 8 % at 1,000). Ray hits may differ by a few: the runtime meets round shapes
    // exactly, Bullet's cast does not.
    const auto apart = [](long long a, long long b, double share) {
      return std::abs(double(a - b)) > share * double(std::max(a, b)) + 1.0;
    };
    if (apart(game.near_player, raw.near_player, 0.05) || apart(game.trigger_begins, raw.trigger_begins, 0.15)) {
      std::fprintf(stderr, "bench_world: zombies=%d: the runtime and the raw loop end in different states\n", n);
      same_state = false;
    }
  }
  if (!rays_ok) {
    std::fprintf(stderr, "bench_world: the rays did not reach both walkers and the floor\n");
    return 1;
  }
  return same_state ? 0 : 1;
}

}  // namespace

int run_main(int argc, char** argv) {
  int frames = 900;
  int repeat = 2;
  bool qualities = false;
  bool phases = false;
  bool raw = false;
  std::vector<int> only;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--qualities"))
      qualities = true;
    else if (!std::strcmp(argv[i], "--raw"))
      raw = true;
    else if (!std::strcmp(argv[i], "--agents") && i + 1 < argc)
      only.push_back(bench::positive_option(argv[++i], "--agents"));
    else if (!std::strcmp(argv[i], "--phases"))
      phases = true;
    else if (!std::strcmp(argv[i], "--frames") && i + 1 < argc)
      frames = bench::positive_option(argv[++i], "--frames");
    else if (!std::strcmp(argv[i], "--repeat") && i + 1 < argc)
      repeat = bench::positive_option(argv[++i], "--repeat");
    else {
      std::fprintf(stderr,
                   "usage: bench_world [--raw | --qualities] [--phases] [--agents N]... [--frames F] [--repeat R]\n");
      return 2;
    }
  }
  if (frames < 1 || repeat < 1 || std::any_of(only.begin(), only.end(), [](int n) { return n < 1; })) {
    std::fprintf(stderr, "bench_world: --agents, --frames and --repeat must be at least 1\n");
    return 2;
  }

  const bench::ScratchDir scratch("horde-bench-world");
  const std::filesystem::path& dir = scratch.path();

  const int shipped = NavigationSettings{}.avoidance_quality;
  std::vector<std::pair<int, int>> cases = {{100, shipped}, {250, shipped}, {500, shipped}, {1000, shipped}};
  if (qualities) {
    for (int q = 0; q <= 3; ++q) {
      if (q != shipped) cases.push_back({500, q});
    }
  }

  if (!only.empty()) {
    std::erase_if(cases, [&](const auto& c) { return std::find(only.begin(), only.end(), c.first) == only.end(); });
    for (int n : only) {
      if (std::none_of(cases.begin(), cases.end(), [&](const auto& c) { return c.first == n; }))
        cases.push_back({n, shipped});
    }
  }
  std::vector<int> sizes;
  for (const auto& c : cases) {
    if (std::find(sizes.begin(), sizes.end(), c.first) == sizes.end()) sizes.push_back(c.first);
  }
  if (raw) return compare_with_raw(dir, sizes, shipped, frames, repeat);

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
      total.path_requests = run.path_requests;
    }
  }
  bool rays_ok = true;
  for (const auto& [key, run] : all) {
    const bench::FrameSummary s = bench::summarise(run.frame_ms);
    std::printf(
        "agents=%d quality=%d frames=%zu ms_per_frame=%.3f p99_ms=%.3f p99_median_of_runs_ms=%.3f "
        "max_ms=%.3f load_ms=%.1f ray_hits_walker=%lld ray_hits_floor=%lld ray_hits_other=%lld "
        "trigger_begins=%lld near_player=%d path_requests=%lld",
        key.first, key.second, run.frame_ms.size(), s.mean, s.p99, bench::summarise(run.run_p99).median, s.max,
        run.load_ms, run.walker_hits, run.floor_hits, run.other_hits, run.trigger_begins, run.near_player,
        run.path_requests);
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

int main(int argc, char** argv) {
  return bench::guarded_main("bench_world", [&] { return run_main(argc, argv); });
}
