// Scene colliders and rigid bodies on top of the physics world.
//
// A rigid body gathers the colliders of its object and of its children (down to the next rigid
// body) into one world body. A collider outside any rigid body gets a body of its own: static
// for meshes and height fields, kinematic otherwise, so that objects moved by game code (doors,
// walkers, the player) still meet triggers. Bodies are built lazily, before the next step or
// query, because a scene attaches parents before children.

#include "platform/Physics.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "hooks/SceneHooks.h"
#include "hooks/SceneObjectAccess.h"
#include "physics/PhysicsWorld.h"
#include "physics/ScenePhysics.h"
#include "platform/SceneObject.h"

namespace horde {

namespace {

constexpr int kMaxStepsPerFrame = 8;  // catch-up cap after a long frame; the rest is dropped
// Frame times arrive as floats: 0.02f is a hair under the step, and without slack (and without
// snapping the remainder) a 50 Hz game would skip a step every few frames and run two in the next.
constexpr double kStepSlack = 1e-6;

Vec3 abs_scale(const SceneObject& o) {
  const glm::mat4 m = o.world_matrix();
  return Vec3(glm::length(Vec3(m[0])), glm::length(Vec3(m[1])), glm::length(Vec3(m[2])));
}

RigidBody* owning_body(const SceneObject& o) {
  for (const SceneObject* p = &o; p; p = p->parent()) {
    if (auto* rb = p->find<RigidBody>(); rb && !p->removed()) return rb;
  }
  return nullptr;
}

}  // namespace

struct Physics::Impl {
  SceneHooks& scene;
  physics::PhysicsWorld world;

  struct Body {
    RigidBody* rigid_body = nullptr;  // null for a lone collider
    Collider* lone = nullptr;
    SceneObject* object = nullptr;  // the hit object
    physics::BodyKind kind = physics::BodyKind::Static;
    Vec3 synced_position{0.0f};
    Quat synced_rotation{1, 0, 0, 0};
    std::uint64_t written_version = 0;
  };
  std::unordered_map<physics::BodyId, Body> bodies;
  std::vector<Collider*> pending_colliders;
  std::vector<RigidBody*> pending_bodies;
  std::uint64_t synced_epoch = ~0ull;
  bool rays_hit_triggers = false;

  Impl(SceneHooks& s, const PhysicsSettings& settings) : scene(s), world(settings.gravity) {
    world.set_rays_hit_triggers(settings.rays_hit_triggers);
    rays_hit_triggers = settings.rays_hit_triggers;
    for (const auto& [a, b] : settings.ignored_layer_pairs) world.set_layers_collide(a, b, false);
  }

  physics::ShapeDesc shape_of(const Collider& c, const SceneObject& body_object) const {
    physics::ShapeDesc d;
    const Vec3 scale = abs_scale(c.object());
    const float radial = std::max({scale.x, scale.z});
    switch (c.shape) {
      case ColliderShape::Box:
        d.kind = physics::ShapeKind::Box;
        d.half_extents = glm::max(c.size * scale * 0.5f, Vec3(0.001f));
        break;
      case ColliderShape::Sphere:
        d.kind = physics::ShapeKind::Sphere;
        d.radius = std::max(c.radius * std::max(radial, scale.y), 0.001f);
        break;
      case ColliderShape::Capsule:
        d.kind = physics::ShapeKind::Capsule;
        d.radius = std::max(c.radius * radial, 0.001f);
        d.height = std::max(c.height * scale.y, 2.0f * d.radius);
        break;
      case ColliderShape::Mesh:
        d.kind = physics::ShapeKind::TriangleMesh;
        for (Vec3 v : c.vertices) d.vertices.push_back(v * scale);
        d.indices = c.indices;
        break;
      case ColliderShape::HeightField:
        d.kind = physics::ShapeKind::HeightField;
        d.rows = c.rows;
        d.cols = c.columns;
        d.cell_size = c.cell_size;
        d.heights = c.heights;
        break;
    }
    // Offset of the collider inside its body, in the body object's frame.
    const glm::mat4 to_body = glm::inverse(body_object.world_matrix()) * c.object().world_matrix();
    const Vec3 body_scale = abs_scale(body_object);
    d.local_position = Vec3(to_body * glm::vec4(c.center, 1.0f)) * body_scale;
    d.local_rotation = glm::inverse(body_object.rotation()) * c.object().rotation();
    d.is_trigger = c.is_trigger;
    d.layer = c.layer;
    d.user = reinterpret_cast<std::uint64_t>(&c);
    return d;
  }

  // A child switched off by its own flag (or an ancestor's below the body) takes its colliders
  // out of the body; the body object's own flag switches the whole body instead.
  void gather(SceneObject& o, SceneObject& body_object, bool included, std::vector<physics::ShapeDesc>& shapes) {
    for (const auto& comp : o.components()) {
      auto* c = dynamic_cast<Collider*>(comp.get());
      if (!c) continue;
      c->in_body_ = included;
      if (included) shapes.push_back(shape_of(*c, body_object));
    }
    for (SceneObject* child : o.children()) {
      if (!child->find<RigidBody>()) gather(*child, body_object, included && child->active_self(), shapes);
    }
  }

  /// Drops a built body so that the next flush builds it again from its colliders as they are
  /// now; it keeps its velocity.
  void rebuild(RigidBody& rb) {
    if (!rb.handle_) return;
    rb.initial_velocity_ = world.velocity(rb.handle_);
    remove(rb.handle_);
    pending_bodies.push_back(&rb);
  }

  void build(RigidBody& rb) {
    if (rb.handle_) return;
    SceneObject& o = rb.object();
    physics::BodyDesc d;
    d.kind = rb.is_kinematic ? physics::BodyKind::Kinematic : physics::BodyKind::Dynamic;
    d.mass = rb.mass;
    d.linear_drag = rb.drag;
    d.angular_drag = rb.angular_drag;
    d.use_gravity = rb.use_gravity;
    d.position = o.position();
    d.rotation = o.rotation();
    d.velocity = rb.initial_velocity_;
    gather(o, o, true, d.shapes);
    rb.handle_ = world.add_body(d);
    Body b{&rb, nullptr, &o, d.kind, d.position, d.rotation, SceneObjectAccess::pose_version(o)};
    bodies[rb.handle_] = b;
    world.set_enabled(rb.handle_, o.active_in_scene());
  }

  void build(Collider& c) {
    if (c.handle_ || c.body()) return;
    SceneObject& o = c.object();
    physics::BodyDesc d;
    const bool fixed = c.shape == ColliderShape::Mesh || c.shape == ColliderShape::HeightField;
    d.kind = fixed ? physics::BodyKind::Static : physics::BodyKind::Kinematic;
    d.position = o.position();
    d.rotation = o.rotation();
    d.shapes.push_back(shape_of(c, o));
    c.handle_ = world.add_body(d);
    bodies[c.handle_] = Body{nullptr, &c, &o, d.kind, d.position, d.rotation, SceneObjectAccess::pose_version(o)};
    world.set_enabled(c.handle_, o.active_in_scene());
  }

  void flush() {
    if (pending_bodies.empty() && pending_colliders.empty()) return;
    auto rbs = std::move(pending_bodies);
    auto cols = std::move(pending_colliders);
    pending_bodies.clear();
    pending_colliders.clear();
    for (RigidBody* rb : rbs) {
      if (rb) build(*rb);
    }
    for (Collider* c : cols) {
      if (c) build(*c);
    }
  }

  void remove(std::uint32_t& handle) {
    if (!handle) return;
    world.remove_body(handle);
    bodies.erase(handle);
    handle = 0;
  }

  /// Moves bodies whose objects moved: kinematic and static ones always follow their object;
  /// a dynamic one follows only when game code placed it since physics last wrote its pose.
  void sync_poses() {
    flush();
    if (synced_epoch == scene.pose_epoch()) return;
    for (auto& [id, b] : bodies) {
      if (!b.object->active_in_scene()) continue;
      if (b.kind == physics::BodyKind::Dynamic && SceneObjectAccess::pose_version(*b.object) == b.written_version)
        continue;
      const Vec3 p = b.object->position();
      const Quat r = b.object->rotation();
      if (p == b.synced_position && r == b.synced_rotation) continue;
      world.set_pose(id, p, r);
      b.synced_position = p;
      b.synced_rotation = r;
    }
    synced_epoch = scene.pose_epoch();
  }

  void write_back() {
    for (auto& [id, b] : bodies) {
      if (b.kind != physics::BodyKind::Dynamic || !b.object->active_in_scene()) continue;
      const Vec3 p = world.position(id);
      const Quat r = world.rotation(id);
      b.object->set_position(p);
      b.object->set_rotation(r);
      b.synced_position = p;
      b.synced_rotation = r;
      b.written_version = SceneObjectAccess::pose_version(*b.object);
    }
    synced_epoch = scene.pose_epoch();
  }

  SceneObject* hit_object_of(physics::BodyId id) const {
    auto it = bodies.find(id);
    return it == bodies.end() ? nullptr : it->second.object;
  }
};

namespace {
ScenePhysics::Impl& impl_of(const SceneObject& o) { return ScenePhysics::of(o.scene().physics()).impl(); }
}  // namespace

Physics::Physics(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Physics::~Physics() = default;

ScenePhysics::ScenePhysics(Scene& scene, const PhysicsSettings& settings)
    : Physics(std::make_unique<Impl>(SceneHooks::of(scene), settings)) {}
ScenePhysics::~ScenePhysics() = default;

bool Physics::rays_hit_triggers() const { return impl_->rays_hit_triggers; }
void Physics::set_rays_hit_triggers(bool value) {
  impl_->rays_hit_triggers = value;
  impl_->world.set_rays_hit_triggers(value);
}

std::optional<RayHit> Physics::ray_cast(Vec3 origin, Vec3 direction, float max_length) const {
  impl_->sync_poses();
  if (!(max_length > 0.0f) || glm::length(direction) < 1e-9f) return std::nullopt;
  auto hit = impl_->world.ray_cast(origin, direction, max_length);
  if (!hit) return std::nullopt;
  SceneObject* object = impl_->hit_object_of(hit->body);
  if (!object) return std::nullopt;
  impl_->scene.ray_met(*object);
  RayHit out;
  out.point = hit->point;
  out.normal = hit->normal;
  out.distance = hit->distance;
  out.object = object->ref();
  out.collider = reinterpret_cast<Collider*>(hit->shape_user);
  return out;
}

std::vector<Collider*> Physics::sphere_overlap(Vec3 centre, float radius) const {
  impl_->sync_poses();
  std::vector<Collider*> out;
  for (const auto& s : impl_->world.sphere_overlap(centre, radius))
    out.push_back(reinterpret_cast<Collider*>(s.shape_user));
  return out;
}

void ScenePhysics::advance(double game_dt) {
  if (game_dt <= 0.0) return;
  accumulator_ += game_dt;
  int steps = 0;
  while (accumulator_ + kStepSlack >= kStep) {
    accumulator_ -= kStep;
    if (std::abs(accumulator_) < kStepSlack) accumulator_ = 0.0;
    if (++steps > kMaxStepsPerFrame) {
      accumulator_ = 0.0;
      break;
    }
    impl_->sync_poses();
    impl_->world.step(static_cast<float>(kStep));
    ++steps_run_;
    impl_->write_back();
    // Copy: a contact handler may spawn, remove or move bodies.
    const std::vector<physics::ContactBegin> begins = impl_->world.contact_begins();
    for (const auto& c : begins) {
      SceneObject* a = impl_->hit_object_of(c.a.body);
      SceneObject* b = impl_->hit_object_of(c.b.body);
      // Two lone colliders of one object (a trigger round a solid) are two bodies that touch:
      // an object never touches itself.
      if (!a || !b || a == b) continue;
      if (c.trigger) {
        impl_->scene.deliver_trigger_begin(*a, *b);
      } else {
        impl_->scene.deliver_collision_begin(*a, *b);
      }
    }
  }
}

std::uint32_t Physics::body_handle(const Collider& collider) {
  const RigidBody* rb = collider.body();
  return rb ? rb->handle_ : collider.handle_;
}

std::pair<float, float> ScenePhysics::capsule_size(const Collider& capsule) {
  const Vec3 scale = abs_scale(capsule.object());
  const float radius = std::max(capsule.radius * std::max(scale.x, scale.z), 0.001f);
  return {radius, std::max(capsule.height * scale.y, 2.0f * radius)};
}

std::optional<physics::SweepHit> ScenePhysics::sweep(const Collider& capsule, Vec3 from, Vec3 to) {
  impl_->sync_poses();
  const physics::BodyId own = body_handle(capsule);
  const auto [radius, height] = capsule_size(capsule);
  return impl_->world.sweep_capsule(from, to, radius, height, own, capsule.layer);
}

// Collider ---------------------------------------------------------------------------------------

RigidBody* Collider::body() const { return owning_body(object()); }

SceneObject& Collider::hit_object() const {
  RigidBody* rb = body();
  return rb ? rb->object() : object();
}

void Collider::on_attach() {
  // A spawned copy carries the original's handle: it needs a body of its own.
  handle_ = 0;
  in_body_ = false;
  if (!body()) impl_of(object()).pending_colliders.push_back(this);
}

void Collider::on_active_changed(bool active) {
  auto& impl = impl_of(object());
  if (handle_) {
    impl.world.set_enabled(handle_, active);
    return;
  }
  // A collider on a child of a running body: the body is rebuilt with or without it.
  RigidBody* rb = body();
  if (rb && rb->handle_ && &rb->object() != &object() && rb->object().active_in_scene() && in_body_ != active) {
    impl.rebuild(*rb);
  }
}

void Collider::on_detach() {
  auto& impl = impl_of(object());
  std::replace(impl.pending_colliders.begin(), impl.pending_colliders.end(), this, static_cast<Collider*>(nullptr));
  impl.remove(handle_);
  // The body loses a shape: rebuild it without this collider once it is gone.
  if (RigidBody* rb = body(); rb && in_body_) impl.rebuild(*rb);
}

// RigidBody -------------------------------------------------------------------------------------

void RigidBody::on_attach() {
  // A spawned copy carries the original's handle: it needs a body of its own.
  handle_ = 0;
  attached_ = true;
  impl_of(object()).pending_bodies.push_back(this);
}

void RigidBody::on_active_changed(bool active) {
  if (handle_) impl_of(object()).world.set_enabled(handle_, active);
}

void RigidBody::on_detach() {
  auto& impl = impl_of(object());
  std::replace(impl.pending_bodies.begin(), impl.pending_bodies.end(), this, static_cast<RigidBody*>(nullptr));
  impl.remove(handle_);
  attached_ = false;
}

Vec3 RigidBody::velocity() const {
  if (!handle_) return initial_velocity_;
  return impl_of(object()).world.velocity(handle_);
}

void RigidBody::set_velocity(Vec3 v) {
  // Before the body is in a scene (a scene file's start velocity) the value waits for the build.
  initial_velocity_ = v;
  if (!attached_) return;
  auto& impl = impl_of(object());
  impl.flush();
  if (handle_) impl.world.set_velocity(handle_, v);
}

void RigidBody::add_force(Vec3 force, ForceMode mode) {
  if (!attached_) return;
  auto& impl = impl_of(object());
  impl.flush();
  if (!handle_) return;
  const auto m = mode == ForceMode::Force     ? physics::ForceMode::Force
                 : mode == ForceMode::Impulse ? physics::ForceMode::Impulse
                                              : physics::ForceMode::VelocityChange;
  impl.world.add_force(handle_, force, m);
}

void RigidBody::add_explosion_impulse(float strength, Vec3 centre, float radius, float upward_modifier) {
  if (!attached_) return;
  auto& impl = impl_of(object());
  impl.sync_poses();
  if (!handle_) return;
  impl.world.add_explosion_impulse(handle_, strength, centre, radius, upward_modifier);
}

}  // namespace horde
