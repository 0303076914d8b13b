// Navigation agents of a scene on top of the mesh and crowd backends. The mesh is baked once,
// when the scene starts, from its level geometry: static colliders that belong to no rigid body,
// are no trigger and carry no agent.

#include "platform/Navigation.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "hooks/SceneObjectAccess.h"
#include "navigation/Crowd.h"
#include "navigation/NavigationMesh.h"
#include "navigation/SceneNavigation.h"
#include "platform/Physics.h"
#include "platform/Scene.h"
#include "platform/SceneObject.h"

namespace horde {

namespace {

bool carries_agent(const SceneObject& o) {
  for (const SceneObject* p = &o; p; p = p->parent()) {
    if (p->find<NavigationAgent>()) return true;
  }
  return false;
}

void append_collider(const Collider& c, std::vector<Vec3>& vertices, std::vector<int>& indices) {
  const SceneObject& o = c.object();
  const glm::mat4 m = o.world_matrix();
  const Vec3 scale(glm::length(Vec3(m[0])), glm::length(Vec3(m[1])), glm::length(Vec3(m[2])));
  const Vec3 centre = Vec3(m * glm::vec4(c.center, 1.0f));
  switch (c.shape) {
    case ColliderShape::Box:
      nav::append_box(vertices, indices, centre, c.size * scale * 0.5f, o.rotation());
      break;
    case ColliderShape::Sphere:
    case ColliderShape::Capsule: {
      const float r = c.radius * std::max(scale.x, scale.z);
      const float h = c.shape == ColliderShape::Sphere ? r : std::max(c.height * scale.y * 0.5f, r);
      nav::append_box(vertices, indices, centre, Vec3(r, h, r), o.rotation());
      break;
    }
    case ColliderShape::Mesh: {
      const int base = static_cast<int>(vertices.size());
      for (Vec3 v : c.vertices) vertices.push_back(Vec3(m * glm::vec4(v + c.center, 1.0f)));
      for (auto i : c.indices) indices.push_back(base + static_cast<int>(i));
      break;
    }
    case ColliderShape::HeightField: {
      const int base = static_cast<int>(vertices.size());
      for (int r = 0; r < c.rows; ++r) {
        for (int col = 0; col < c.columns; ++col) {
          const Vec3 local(col * c.cell_size, c.heights[static_cast<std::size_t>(r * c.columns + col)],
                           r * c.cell_size);
          vertices.push_back(Vec3(m * glm::vec4(local + c.center, 1.0f)));
        }
      }
      for (int r = 0; r + 1 < c.rows; ++r) {
        for (int col = 0; col + 1 < c.columns; ++col) {
          const int a = base + r * c.columns + col, b = a + 1, d = a + c.columns, e = d + 1;
          // Counter-clockwise seen from above, so the faces are walkable.
          indices.insert(indices.end(), {a, d, b, b, d, e});
        }
      }
      break;
    }
  }
}

}  // namespace

struct Navigation::Impl {
  Scene& scene;
  NavigationSettings settings;
  std::optional<nav::NavigationMesh> mesh;
  std::unique_ptr<nav::Crowd> crowd;
  std::vector<NavigationAgent*> agents;  // those in the crowd

  // The player as the crowd's one solid: agents walk up to its capsule, never into it.
  Ref<SceneObject> player;
  nav::AgentId solid;
  float solid_radius = 0.0f;
  Vec3 last_player{0.0f};

  nav::AgentId id_of(const NavigationAgent& a) const { return {a.agent_index_, a.agent_generation_}; }

  void enter(NavigationAgent& a) {
    if (!crowd || a.agent_index_ >= 0) return;
    nav::AgentParams p;
    p.radius = a.radius;
    p.height = a.height;
    p.speed = a.speed;
    p.acceleration = a.acceleration;
    const nav::AgentId id = crowd->add_agent(a.object().position(), p);
    if (id.is_null()) return;
    a.agent_index_ = id.index;
    a.agent_generation_ = id.generation;
    a.written_version_ = SceneObjectAccess::pose_version(a.object());
    agents.push_back(&a);
    if (a.destination_) crowd->set_destination(id, *a.destination_);
  }

  void leave(NavigationAgent& a) {
    if (a.agent_index_ < 0) return;
    crowd->remove_agent(id_of(a));
    a.agent_index_ = -1;
    std::erase(agents, &a);
  }
};

Navigation::Navigation(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Navigation::~Navigation() = default;

SceneNavigation::SceneNavigation(Scene& scene, const NavigationSettings& settings)
    : Navigation(std::make_unique<Impl>(Impl{scene, settings, std::nullopt, nullptr, {}, {}, {}, 0.0f, Vec3(0.0f)})) {}
SceneNavigation::~SceneNavigation() = default;

namespace {

// The static level the mesh is baked from. Only colliders without a body count; at load, before
// start, no collider has one yet, so the load-time check sees at least what the bake will.
void collect_level(Scene& scene, std::vector<Vec3>& vertices, std::vector<int>& indices) {
  for (const auto& o : scene.objects()) {
    for (const auto& comp : o->components()) {
      const auto* c = dynamic_cast<const Collider*>(comp.get());
      if (!c || c->is_trigger || !c->navigation_static || c->body() || carries_agent(*o)) continue;
      append_collider(*c, vertices, indices);
    }
  }
}

const Collider* capsule_of(const SceneObject& o) {
  for (std::size_t i = 0;; ++i) {
    const Collider* c = o.find<Collider>(i);
    if (!c) return nullptr;
    if (c->shape == ColliderShape::Capsule && !c->is_trigger) return c;
  }
}

// Where the player's capsule stands and how wide it is, or nothing while there is no active
// player with a capsule (the object tagged "Player", which the first-person controller walks).
struct PlayerSolid {
  Vec3 centre;
  float radius;
};
std::optional<PlayerSolid> player_solid(Scene& scene, Ref<SceneObject>& cached) {
  SceneObject* p = cached.try_get();
  if (!p || !p->has_tag("Player")) {
    cached = scene.find_with_tag("Player");
    p = cached.try_get();
  }
  if (!p || !p->active_in_scene()) return std::nullopt;
  const Collider* c = capsule_of(*p);
  if (!c) return std::nullopt;
  const glm::mat4 m = p->world_matrix();
  const float scale = std::max(glm::length(Vec3(m[0])), glm::length(Vec3(m[2])));
  return PlayerSolid{Vec3(m * glm::vec4(c->center, 1.0f)), c->radius * scale};
}

nav::BakeSettings bake_settings(const NavigationSettings& s) {
  nav::BakeSettings b;
  b.cell_size = s.cell_size;
  b.cell_height = s.cell_height;
  b.agent_height = s.agent_height;
  b.agent_radius = s.agent_radius;
  b.agent_max_climb = s.agent_max_climb;
  b.agent_max_slope = s.agent_max_slope;
  return b;
}

}  // namespace

std::string SceneNavigation::bake_problem() const {
  if (!impl_->settings.bake) return {};
  std::vector<Vec3> vertices;
  std::vector<int> indices;
  collect_level(impl_->scene, vertices, indices);
  return nav::NavigationMesh::grid_problem(vertices, indices, bake_settings(impl_->settings));
}

void SceneNavigation::bake() {
  auto& s = impl_->settings;
  if (!s.bake) return;
  std::vector<Vec3> vertices;
  std::vector<int> indices;
  collect_level(impl_->scene, vertices, indices);
  const nav::BakeSettings b = bake_settings(s);
  auto result = nav::NavigationMesh::bake(vertices, indices, b);
  if (!result) {
    std::fprintf(stderr, "horde: navigation bake failed, agents will stand still: %s\n", result.error.c_str());
    return;
  }
  impl_->mesh = std::move(result.mesh);
  nav::CrowdSettings cs;
  cs.max_agents = s.max_agents;
  // Also sizes the crowd's neighbour grid (cells of three radii). Measured: 0.6 or 1 m grids
  // (nearer the agents' 0.4 m) cost more and walk fewer to the player, 3 m changes the walk too.
  cs.max_agent_radius = kMaxAgentRadius;
  cs.avoidance_quality = s.avoidance_quality;
  impl_->crowd = std::make_unique<nav::Crowd>(*impl_->mesh, cs);
}

bool Navigation::has_mesh() const { return impl_->mesh.has_value(); }
int Navigation::polygon_count() const { return impl_->mesh ? impl_->mesh->polygon_count() : 0; }

void SceneNavigation::update(float game_dt) {
  auto& impl = *impl_;
  if (!impl.crowd || game_dt <= 0.0f) return;
  track_player(game_dt);
  for (NavigationAgent* a : impl.agents) {
    // Game code placed the object since the crowd last moved it: the agent follows.
    if (SceneObjectAccess::pose_version(a->object()) != a->written_version_)
      impl.crowd->teleport(impl.id_of(*a), a->object().position());
  }
  impl.crowd->update(game_dt);
  for (NavigationAgent* a : impl.agents) {
    SceneObject& o = a->object();
    const nav::AgentId id = impl.id_of(*a);
    o.set_position(impl.crowd->position(id));
    const Vec3 v = impl.crowd->velocity(id);
    if (v.x * v.x + v.z * v.z > 0.01f) o.set_rotation(look_rotation(Vec3(v.x, 0.0f, v.z)));
    a->written_version_ = SceneObjectAccess::pose_version(o);
  }
}

std::vector<Vec3> SceneNavigation::find_path(Vec3 from, Vec3 to, bool& complete) const {
  complete = false;
  if (!impl_->mesh) return {};
  return impl_->mesh->find_path(from, to, complete);
}

long long SceneNavigation::path_requests() const { return impl_->crowd ? impl_->crowd->path_requests() : 0; }

void SceneNavigation::track_player(float game_dt) {
  auto& impl = *impl_;
  const auto player = impl.agents.empty() ? std::nullopt : player_solid(impl.scene, impl.player);
  if (!player || (impl.crowd->contains(impl.solid) && player->radius != impl.solid_radius)) {
    impl.crowd->remove_agent(impl.solid);
    impl.solid = {};
    if (!player) return;
  }
  if (!impl.crowd->contains(impl.solid)) {
    impl.solid = impl.crowd->add_solid(player->centre, player->radius);
    impl.solid_radius = player->radius;
    impl.last_player = player->centre;
  }
  // What the agents expect of it; a teleport by a script is no walk, hence the cap.
  Vec3 velocity = (player->centre - impl.last_player) / game_dt;
  if (glm::length(velocity) > kMaxSolidSpeed) velocity = Vec3(0.0f);
  impl.last_player = player->centre;
  impl.crowd->place_solid(impl.solid, player->centre, velocity);
}

// NavigationAgent -----------------------------------------------------------------------------

void NavigationAgent::set_destination(Vec3 point) {
  destination_ = point;
  if (agent_index_ >= 0) {
    auto& impl = SceneNavigation::of(object().scene().navigation()).impl();
    impl.crowd->set_destination(impl.id_of(*this), point);
  }
}

void NavigationAgent::clear_destination() {
  destination_.reset();
  if (agent_index_ >= 0) {
    auto& impl = SceneNavigation::of(object().scene().navigation()).impl();
    impl.crowd->clear_destination(impl.id_of(*this));
  }
}

Vec3 NavigationAgent::velocity() const {
  if (agent_index_ < 0) return Vec3(0.0f);
  auto& impl = SceneNavigation::of(object().scene().navigation()).impl();
  return impl.crowd->velocity(impl.id_of(*this));
}

void NavigationAgent::on_attach() {
  // A spawned copy carries the original's crowd slot: it joins the crowd as an agent of its own.
  agent_index_ = -1;
  agent_generation_ = 0;
}

void NavigationAgent::on_active_changed(bool active) {
  auto& impl = SceneNavigation::of(object().scene().navigation()).impl();
  if (active)
    impl.enter(*this);
  else
    impl.leave(*this);
}

void NavigationAgent::on_detach() { SceneNavigation::of(object().scene().navigation()).impl().leave(*this); }

}  // namespace horde
