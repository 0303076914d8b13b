#include "navigation/Crowd.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <deque>
#include <vector>

namespace horde::nav {

namespace {

constexpr unsigned char kUpdateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                                       DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;

Vec3 to_vec3(const float* v) { return Vec3{v[0], v[1], v[2]}; }

float horizontal_distance(Vec3 a, Vec3 b) {
  const float dx = a.x - b.x, dz = a.z - b.z;
  return std::sqrt(dx * dx + dz * dz);
}

}  // namespace

struct Crowd::Impl {
  // Our bookkeeping per crowd slot; the slot index is the dtCrowd agent index.
  struct Slot {
    std::uint32_t generation = 1;
    bool has_destination = false;
    bool arrived = false;
    Vec3 requested{0.0f};    // the point last passed to set_destination
    Vec3 destination{0.0f};  // that point snapped to the mesh, in Detour's heights
    dtPolyRef destination_ref = 0;
    float stopping_distance = 0.1f;
    float separation_weight = 0.0f;  // the agent's own, before the cap near a solid
    bool solid = false;  // a solid: no destination, held where place_solid put it
    Vec3 solid_velocity{0.0f};
    // A new point waiting in the request queue.
    bool queued = false;
    Vec3 queued_point{0.0f};
    Vec3 queued_nearest{0.0f};
    dtPolyRef queued_ref = 0;
  };

  const NavigationMesh* mesh = nullptr;
  CrowdSettings settings;
  float height_offset = 0.0f;  // Detour's heights minus this lie on the level's floor
  dtCrowd* crowd = nullptr;
  std::vector<Slot> slots;
  std::vector<int> solids;    // their slot indices
  std::deque<AgentId> queue;  // agents whose new point waits for its path request
  long long path_requests = 0;
  int count = 0;

  ~Impl() { dtFreeCrowd(crowd); }

  dtCrowdAgent* agent(AgentId id) const {
    if (id.index < 0 || id.index >= static_cast<int>(slots.size())) return nullptr;
    if (slots[static_cast<std::size_t>(id.index)].generation != id.generation) return nullptr;
    dtCrowdAgent* a = crowd->getEditableAgent(id.index);
    return a && a->active ? a : nullptr;
  }

  Slot& slot(AgentId id) { return slots[static_cast<std::size_t>(id.index)]; }

  bool snap(Vec3 point, dtPolyRef& ref, Vec3& nearest) const {
    ref = 0;
    const dtStatus status = mesh->detour_query()->findNearestPoly(&point.x, &settings.snap_half_extents.x,
                                                                  crowd->getFilter(0), &ref, &nearest.x);
    return dtStatusSucceed(status) && ref != 0;
  }

  dtCrowdAgentParams detour_params(const AgentParams& p) const {
    assert(p.radius <= settings.max_agent_radius && "agent radius exceeds CrowdSettings::max_agent_radius; raise it");
    dtCrowdAgentParams d{};
    d.radius = std::clamp(p.radius, 0.0f, settings.max_agent_radius);
    d.height = std::max(p.height, 0.01f);
    d.maxAcceleration = std::max(p.acceleration, 0.0f);
    d.maxSpeed = std::max(p.speed, 0.0f);
    // Measured on waves of 500 and 1,000 (bench_world --raw): 6 to 10 radii cost up to 7 % less
    // a frame and 18 % less at the 99th percentile, but the crowd walks differently and up to a
    // third fewer walkers reach the player. It stays at DetourCrowd's usual 12.
    d.collisionQueryRange = d.radius * 12.0f;
    d.pathOptimizationRange = d.radius * 30.0f;
    d.separationWeight = p.separation_weight;
    d.updateFlags = kUpdateFlags;
    d.obstacleAvoidanceType = static_cast<unsigned char>(settings.avoidance_quality);
    d.queryFilterType = 0;
    d.userData = nullptr;
    return d;
  }

  static void stop(dtCrowdAgent* a) {
    dtVset(a->vel, 0, 0, 0);
    dtVset(a->nvel, 0, 0, 0);
    dtVset(a->dvel, 0, 0, 0);
  }

  // Puts a solid at `nearest` on polygon `ref`, going at `velocity`. A solid steers nowhere
  // (no target, no acceleration): the crowd's own update only moves it by pushes, undone by the
  // next hold.
  static void hold(dtCrowdAgent* a, dtPolyRef ref, const Vec3& nearest, const Vec3& velocity) {
    a->corridor.reset(ref, &nearest.x);
    a->boundary.reset();
    dtVcopy(a->npos, &nearest.x);
    dtVset(a->disp, 0, 0, 0);
    dtVcopy(a->vel, &velocity.x);
    dtVcopy(a->nvel, &velocity.x);
    dtVcopy(a->dvel, &velocity.x);
    a->ncorners = 0;
    a->state = DT_CROWDAGENT_STATE_WALKING;
  }

  // Moves agent `a` (radius ra) out of the solid `s` along the mesh, and takes away the part of
  // its velocity that goes into it.
  void push_out(dtCrowdAgent* a, const dtCrowdAgent* s) {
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
    a->corridor.movePosition(&to.x, mesh->detour_query(), crowd->getFilter(a->params.queryFilterType));
    dtVcopy(a->npos, a->corridor.getPos());
    for (float* v : {a->vel, a->nvel, a->dvel}) {
      const float into = v[0] * out.x + v[2] * out.z;
      if (into < 0.0f) {
        v[0] -= into * out.x;
        v[2] -= into * out.z;
      }
    }
  }

  void request(int index, Slot& s) {
    ++path_requests;
    crowd->requestMoveTarget(index, s.destination_ref, &s.destination.x);
    s.arrived = false;
    s.queued = false;
  }

  void aim(int index, Slot& s, Vec3 point, Vec3 nearest, dtPolyRef ref) {
    s.requested = point;
    s.destination = nearest;
    s.destination_ref = ref;
    s.has_destination = true;
    request(index, s);
  }

  // The queue's turn: the oldest waiting requests, as many as this update allows. An entry
  // whose agent went, or was given a path another way meanwhile, is skipped.
  void serve_queue() {
    const int budget = std::max(settings.min_requests_per_update,
                                static_cast<int>(static_cast<float>(count) * settings.requests_per_agent));
    for (int served = 0; served < budget && !queue.empty();) {
      const AgentId id = queue.front();
      queue.pop_front();
      if (!agent(id)) continue;
      Slot& s = slot(id);
      if (!s.queued) continue;
      aim(id.index, s, s.queued_point, s.queued_nearest, s.queued_ref);
      ++served;
    }
  }
};

Crowd::Crowd(const NavigationMesh& mesh, const CrowdSettings& settings) : impl_(std::make_unique<Impl>()) {
  Impl& m = *impl_;
  m.mesh = &mesh;
  m.height_offset = detail_height_offset(mesh.settings());
  m.settings = settings;
  m.settings.max_agents = std::max(settings.max_agents, 1);
  m.settings.avoidance_quality = std::clamp(settings.avoidance_quality, 0, 3);
  m.crowd = dtAllocCrowd();
  const bool ok = m.crowd && m.crowd->init(m.settings.max_agents, m.settings.max_agent_radius, mesh.detour_mesh());
  assert(ok && "dtCrowd::init failed: check max_agents and max_agent_radius");
  (void)ok;
  m.slots.resize(static_cast<std::size_t>(m.settings.max_agents));

  // Only the sampler's resolution changes between levels; the weights keep the library's
  // defaults, which dtCrowd::init put in every slot.
  for (int q = 0; q < 4; ++q) {
    dtObstacleAvoidanceParams p = *m.crowd->getObstacleAvoidanceParams(q);
    const AvoidanceLevel& level = m.settings.avoidance_levels[static_cast<std::size_t>(q)];
    p.velBias = level.velocity_bias;
    p.adaptiveDivs = static_cast<unsigned char>(std::clamp(level.adaptive_divisions, 1, 32));
    p.adaptiveRings = static_cast<unsigned char>(std::clamp(level.adaptive_rings, 1, 4));
    p.adaptiveDepth = static_cast<unsigned char>(std::clamp(level.adaptive_depth, 1, 10));
    m.crowd->setObstacleAvoidanceParams(q, &p);
  }
}

Crowd::~Crowd() = default;

AgentId Crowd::add_agent(Vec3 position, const AgentParams& params) {
  Impl& m = *impl_;
  dtPolyRef ref;
  Vec3 nearest;
  if (!m.snap(position, ref, nearest)) return {};
  const dtCrowdAgentParams p = m.detour_params(params);
  const int index = m.crowd->addAgent(&nearest.x, &p);
  if (index < 0) return {};
  Impl::Slot& s = m.slots[static_cast<std::size_t>(index)];
  s.has_destination = false;
  s.arrived = false;
  s.stopping_distance = std::max(params.stopping_distance, 0.0f);
  s.separation_weight = p.separationWeight;
  s.solid = false;
  ++m.count;
  return AgentId{index, s.generation};
}

AgentId Crowd::add_solid(Vec3 position, float radius) {
  Impl& m = *impl_;
  dtPolyRef ref;
  Vec3 nearest;
  if (!m.snap(position, ref, nearest)) return {};
  AgentParams params;
  params.radius = std::min(radius, m.settings.max_agent_radius);
  dtCrowdAgentParams p = m.detour_params(params);
  p.maxAcceleration = 0.0f;
  p.maxSpeed = 0.0f;
  p.separationWeight = 0.0f;
  p.updateFlags = 0;
  const int index = m.crowd->addAgent(&nearest.x, &p);
  if (index < 0) return {};
  Impl::Slot& s = m.slots[static_cast<std::size_t>(index)];
  s.has_destination = false;
  s.arrived = false;
  s.solid = true;
  s.destination = nearest;
  s.destination_ref = ref;
  s.solid_velocity = Vec3{0.0f};
  m.solids.push_back(index);
  ++m.count;
  return AgentId{index, s.generation};
}

bool Crowd::place_solid(AgentId id, Vec3 position, Vec3 velocity) {
  Impl& m = *impl_;
  dtCrowdAgent* a = m.agent(id);
  if (!a || !m.slot(id).solid) return false;
  dtPolyRef ref;
  Vec3 nearest;
  if (!m.snap(position, ref, nearest)) return false;
  Impl::Slot& s = m.slot(id);
  s.destination = nearest;  // a solid's own place
  s.destination_ref = ref;
  s.solid_velocity = Vec3{velocity.x, 0.0f, velocity.z};
  Impl::hold(a, ref, nearest, s.solid_velocity);
  return true;
}

void Crowd::remove_agent(AgentId id) {
  if (!impl_->agent(id)) return;
  impl_->crowd->removeAgent(id.index);
  Impl::Slot& s = impl_->slot(id);
  if (s.solid) std::erase(impl_->solids, id.index);
  s.solid = false;
  s.queued = false;
  ++s.generation;
  --impl_->count;
}

bool Crowd::contains(AgentId id) const { return impl_->agent(id) != nullptr; }
int Crowd::agent_count() const { return impl_->count; }

bool Crowd::set_destination(AgentId id, Vec3 point) {
  Impl& m = *impl_;
  dtCrowdAgent* a = m.agent(id);
  if (!a || m.slot(id).solid) return false;
  Impl::Slot& s = m.slot(id);
  const bool has_path =
      s.arrived || (a->targetState != DT_CROWDAGENT_TARGET_NONE && a->targetState != DT_CROWDAGENT_TARGET_FAILED);
  if (s.has_destination && has_path) {
    const float allowed =
        std::max(m.settings.retarget_distance, m.settings.retarget_fraction * glm::distance(to_vec3(a->npos), point));
    if (glm::distance(point, s.requested) <= allowed) {
      s.queued = false;  // back near the old point: what waited is moot
      return true;
    }
  }

  dtPolyRef ref;
  Vec3 nearest;
  if (!m.snap(point, ref, nearest)) return false;
  if (!s.has_destination || !has_path) {
    m.aim(id.index, s, point, nearest, ref);
    return true;
  }
  if (!s.queued) m.queue.push_back(id);
  s.queued = true;
  s.queued_point = point;
  s.queued_nearest = nearest;
  s.queued_ref = ref;
  return true;
}

void Crowd::clear_destination(AgentId id) {
  dtCrowdAgent* a = impl_->agent(id);
  if (!a || impl_->slot(id).solid) return;
  impl_->crowd->resetMoveTarget(id.index);
  Impl::stop(a);
  Impl::Slot& s = impl_->slot(id);
  s.has_destination = false;
  s.arrived = false;
  s.queued = false;
}

bool Crowd::has_destination(AgentId id) const { return impl_->agent(id) && impl_->slot(id).has_destination; }

std::optional<Vec3> Crowd::destination(AgentId id) const {
  if (!has_destination(id)) return std::nullopt;
  return impl_->slot(id).destination - Vec3{0.0f, impl_->height_offset, 0.0f};
}

bool Crowd::arrived(AgentId id) const { return has_destination(id) && impl_->slot(id).arrived; }

bool Crowd::teleport(AgentId id, Vec3 point) {
  Impl& m = *impl_;
  dtCrowdAgent* a = m.agent(id);
  if (!a) return false;
  if (m.slot(id).solid) return place_solid(id, point, Vec3{0.0f});
  dtPolyRef ref;
  Vec3 nearest;
  if (!m.snap(point, ref, nearest)) return false;
  // dtCrowd has no move-to: reset the agent's corridor in place, which keeps its slot (and
  // so its id) where remove and add would not.
  a->corridor.reset(ref, &nearest.x);
  a->boundary.reset();
  dtVcopy(a->npos, &nearest.x);
  dtVset(a->disp, 0, 0, 0);
  Impl::stop(a);
  a->ncorners = 0;
  a->topologyOptTime = 0;
  a->state = DT_CROWDAGENT_STATE_WALKING;
  Impl::Slot& s = m.slot(id);
  if (s.has_destination)
    m.request(id.index, s);
  else
    m.crowd->resetMoveTarget(id.index);
  return true;
}

void Crowd::set_params(AgentId id, const AgentParams& params) {
  if (!impl_->agent(id) || impl_->slot(id).solid) return;
  const dtCrowdAgentParams p = impl_->detour_params(params);
  impl_->crowd->updateAgentParameters(id.index, &p);
  impl_->slot(id).stopping_distance = std::max(params.stopping_distance, 0.0f);
  impl_->slot(id).separation_weight = p.separationWeight;
}

void Crowd::update(float dt) {
  if (!(dt > 0.0f)) return;
  Impl& m = *impl_;
  m.serve_queue();
  // DetourCrowd's separation pushes an agent off every neighbour within its query range, the
  // solids too, as hard as its weight at the closest, and it slows near its goal: an agent
  // slower than that weight (a brute) settled metres short of the player it walks to, the
  // others a little short of its edge. Near a solid there is no separation; the collision
  // step still keeps agents from overlapping.
  for (int i = 0, n = m.crowd->getAgentCount(); i < n; ++i) {
    dtCrowdAgent* a = m.crowd->getEditableAgent(i);
    const Impl::Slot& s = m.slots[static_cast<std::size_t>(i)];
    if (!a->active || s.solid) continue;
    float weight = s.separation_weight;
    for (int j : m.solids) {
      const dtCrowdAgent* solid = m.crowd->getAgent(j);
      if (horizontal_distance(to_vec3(a->npos), to_vec3(solid->npos)) < a->params.collisionQueryRange)
        weight = 0.0f;
    }
    a->params.separationWeight = weight;
  }
  m.crowd->update(dt, nullptr);
  // The crowd's collision step pushed the solids as much as the agents: they go back.
  for (int i : m.solids) {
    const Impl::Slot& s = m.slots[static_cast<std::size_t>(i)];
    Impl::hold(m.crowd->getEditableAgent(i), s.destination_ref, s.destination, s.solid_velocity);
  }

  // DetourCrowd slows agents near the goal but never stops them; arrival is ours.
  const int n = m.crowd->getAgentCount();
  for (int i = 0; i < n; ++i) {
    dtCrowdAgent* a = m.crowd->getEditableAgent(i);
    Impl::Slot& s = m.slots[static_cast<std::size_t>(i)];
    if (!a->active || s.solid) continue;
    for (int j : m.solids) m.push_out(a, m.crowd->getAgent(j));
    if (!s.has_destination) continue;
    float d = horizontal_distance(to_vec3(a->npos), s.destination);
    // A destination inside a solid's reach (the player a zombie walks to) is reached at its edge.
    for (int j : m.solids) {
      const dtCrowdAgent* solid = m.crowd->getAgent(j);
      const float reach = a->params.radius + solid->params.radius;
      if (horizontal_distance(s.destination, to_vec3(solid->npos)) < reach)
        d = std::min(d, horizontal_distance(to_vec3(a->npos), to_vec3(solid->npos)) - reach);
    }
    if (!s.arrived && d <= s.stopping_distance) {
      m.crowd->resetMoveTarget(i);
      Impl::stop(a);
      s.arrived = true;
    } else if (s.arrived && d > std::max(2.0f * s.stopping_distance, a->params.radius)) {
      m.request(i, s);  // pushed off its spot by others: walk back
    }
  }
}

Vec3 Crowd::position(AgentId id) const {
  const dtCrowdAgent* a = impl_->agent(id);
  if (!a) return Vec3{0.0f};
  return to_vec3(a->npos) - Vec3{0.0f, impl_->height_offset, 0.0f};
}

Vec3 Crowd::velocity(AgentId id) const {
  const dtCrowdAgent* a = impl_->agent(id);
  return a ? to_vec3(a->vel) : Vec3{0.0f};
}

void Crowd::set_avoidance_quality(int quality) {
  Impl& m = *impl_;
  m.settings.avoidance_quality = std::clamp(quality, 0, 3);
  const int n = m.crowd->getAgentCount();
  for (int i = 0; i < n; ++i) {
    const dtCrowdAgent* a = m.crowd->getAgent(i);
    if (!a->active) continue;
    dtCrowdAgentParams p = a->params;
    p.obstacleAvoidanceType = static_cast<unsigned char>(m.settings.avoidance_quality);
    m.crowd->updateAgentParameters(i, &p);
  }
}

int Crowd::avoidance_quality() const { return impl_->settings.avoidance_quality; }

long long Crowd::path_requests() const { return impl_->path_requests; }

}  // namespace horde::nav
