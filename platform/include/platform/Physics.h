#pragma once
// Physics on Bullet, stepped at a fixed 0.02 s of game time (no steps at time scale 0).
//
// Colliders sit on scene objects; a rigid body on an object gathers the colliders of its
// object and of its children (down to the next rigid body). Contact-begin events reach the
// behaviours of both objects after the physics step in which the contact began, once per pair
// of colliders; leaving and touching again begins again. Inactive objects take no part in
// collisions, contacts, ray casts or overlaps.
//
// Hit objects: a ray or contact meets a collider; its hit object is the object that owns the
// rigid body of that collider, or the collider's own object when it belongs to no rigid body.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Ref.h"

namespace horde {

class Scene;
class SceneObject;
class RigidBody;

/// Layer skipped by every ray cast (not by sphere overlaps).
inline constexpr int kIgnoreRaysLayer = 2;

enum class ColliderShape { Box, Sphere, Capsule, Mesh, HeightField };

class Collider : public Component {
  HORDE_COMPONENT(Collider)
 public:
  ColliderShape shape = ColliderShape::Box;
  Vec3 center{0.0f};           // offset in the object's local frame
  Vec3 size{1.0f};             // box: full extents
  float radius = 0.5f;         // sphere, capsule
  float height = 2.0f;         // capsule: total height along local y
  std::vector<Vec3> vertices;  // mesh: local-space triangles (static only)
  std::vector<std::uint32_t> indices;
  int rows = 0, columns = 0;  // height field: rows x columns samples, row-major
  float cell_size = 1.0f;
  std::vector<float> heights;
  bool is_trigger = false;
  int layer = 0;
  /// Whether the navigation bake treats this collider as level geometry (static colliders only).
  bool navigation_static = true;
  /// What walking on it sounds like ("wood", "stone"): Footsteps picks its step sounds by it.
  std::string surface;

  /// The object that rays and contacts report for this collider (see the rule above).
  SceneObject& hit_object() const;
  /// The rigid body this collider belongs to, or nullptr.
  RigidBody* body() const;

 private:
  // Runtime hooks.
  void on_attach() override;
  void on_active_changed(bool active) override;
  void on_detach() override;
  friend class Physics;
  std::uint32_t handle_ = 0;  // physics-world body of a collider without rigid body
  bool in_body_ = false;      // a shape of its rigid body's world body, as last built
};

enum class ForceMode {
  Force,           // acts over the next physics step: dv = F * 0.02 / m
  Impulse,         // at once: dv = J / m
  VelocityChange,  // at once: dv = value
};

class RigidBody : public Component {
  HORDE_COMPONENT(RigidBody)
 public:
  float mass = 1.0f;
  float drag = 0.0f;
  float angular_drag = 0.05f;
  bool use_gravity = true;
  bool is_kinematic = false;

  Vec3 velocity() const;
  void set_velocity(Vec3 v);
  void add_force(Vec3 force, ForceMode mode = ForceMode::Force);
  /// An explosion impulse from `centre`: along the direction from the centre (lowered by
  /// `upward_modifier`) to the body, of strength `strength * (1 - distance / radius)`; nothing
  /// beyond `radius`.
  void add_explosion_impulse(float strength, Vec3 centre, float radius, float upward_modifier = 0.0f);

 private:
  // Runtime hooks.
  void on_attach() override;
  void on_active_changed(bool active) override;
  void on_detach() override;
  friend class Physics;
  friend class Collider;
  std::uint32_t handle_ = 0;
  Vec3 initial_velocity_{0.0f};
  bool attached_ = false;  // sits on an object of a running scene
};

struct RayHit {
  Vec3 point{0.0f};
  Vec3 normal{0.0f};
  float distance = 0.0f;
  Ref<SceneObject> object;  // the hit object
  Collider* collider = nullptr;
};

struct PhysicsSettings {
  Vec3 gravity{0.0f, -9.81f, 0.0f};
  bool rays_hit_triggers = false;
  /// Pairs of collider layers (0-31) that never collide or touch: a crowd's triggers need not
  /// meet each other's bodies. Ray casts and sphere overlaps still see both.
  std::vector<std::pair<int, int>> ignored_layer_pairs;
};

class Physics {
 public:
  static constexpr double kStep = 0.02;

  /// The closest hit along a ray of at most `max_length`; skips kIgnoreRaysLayer, and trigger
  /// colliders unless rays_hit_triggers is set.
  std::optional<RayHit> ray_cast(Vec3 origin, Vec3 direction, float max_length) const;
  /// Every collider that overlaps the sphere, with no filter, in a stable order.
  std::vector<Collider*> sphere_overlap(Vec3 centre, float radius) const;

  bool rays_hit_triggers() const;
  void set_rays_hit_triggers(bool value);

 protected:
  struct Impl;
  explicit Physics(std::unique_ptr<Impl> impl);
  /// The physics-world body a collider is part of (0 before it is built).
  static std::uint32_t body_handle(const Collider& collider);
  ~Physics();
  Physics(const Physics&) = delete;
  Physics& operator=(const Physics&) = delete;

  std::unique_ptr<Impl> impl_;
};

}  // namespace horde
