#pragma once
// Rigid-body physics: bodies made of one or more shapes, advanced one fixed step at a time, with
// contact-begin events, closest-hit ray casts and sphere overlaps. A thin layer over Bullet that
// knows nothing of scene objects; the scene's collider and rigid-body components sit on top and
// map BodyId / ShapeDesc::user back to their own objects.
//
// Units are metres, seconds and kilograms; axes as in platform/Math.h (y up). Single-threaded:
// call everything from the game-logic thread. No Bullet type leaks out of this header.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/Physics.h"

namespace horde::physics {

/// Handle to a body: a slot index plus a generation. Once the body is removed its id goes stale;
/// every call given a stale id (or kNoBody) does nothing and returns a neutral value (zero
/// vector, identity rotation, false, nullopt). Stale ids are an ordinary part of game life (a
/// contact handler may name a body removed a moment ago), so they never assert.
using BodyId = std::uint32_t;
inline constexpr BodyId kNoBody = 0;

enum class ShapeKind { Box, Sphere, Capsule, TriangleMesh, HeightField };

/// One collider of a body.
struct ShapeDesc {
  ShapeKind kind = ShapeKind::Box;
  glm::vec3 half_extents{0.5f};  ///< Box.
  float radius = 0.5f;           ///< Sphere, Capsule.
  float height = 2.0f;           ///< Capsule: total height along local y, caps included (>= 2 * radius).

  /// TriangleMesh (static bodies only): vertices in body space around local_position, three
  /// indices per triangle. Rays meet triangles from either side.
  std::vector<glm::vec3> vertices;
  std::vector<std::uint32_t> indices;

  /// HeightField (static bodies only): rows * cols samples, row-major. Sample (r, c) sits at
  /// local (c * cell_size, heights[r * cols + c], r * cell_size): columns run along +x, rows along
  /// +z, and local_position is the corner of sample (0, 0) at height 0.
  int rows = 0;
  int cols = 0;
  float cell_size = 1.0f;
  std::vector<float> heights;

  glm::vec3 local_position{0.0f};  ///< Offset of the shape inside its body.
  glm::quat local_rotation{1.0f, 0.0f, 0.0f, 0.0f};

  /// A trigger reports contacts with solid shapes of other bodies but never pushes anything.
  bool is_trigger = false;
  /// Rays skip shapes on kIgnoreRaysLayer; set_layers_collide filters pairs by layer.
  int layer = 0;
  /// Surface response of solid shapes. A contact bounces by the product of the two
  /// bounciness values (0 = dead, 1 = elastic). A dynamic body with several solid shapes uses the
  /// values of its first solid shape for all of them.
  float friction = 0.5f;
  float bounciness = 0.0f;
  /// The caller's identity for this collider, handed back in hits, overlaps and contacts.
  std::uint64_t user = 0;
};

/// Shorthands for the common convex shapes.
ShapeDesc box_shape(glm::vec3 half_extents, std::uint64_t user = 0);
ShapeDesc sphere_shape(float radius, std::uint64_t user = 0);
ShapeDesc capsule_shape(float radius, float height, std::uint64_t user = 0);

/// Static: never moves by itself (set_pose may still place it). Kinematic: moved only by
/// set_pose; its velocity is derived from that motion each step, so it shoves dynamic bodies
/// it walks into. Dynamic: simulated.
enum class BodyKind { Static, Kinematic, Dynamic };

struct BodyDesc {
  BodyKind kind = BodyKind::Static;
  float mass = 1.0f;  ///< Dynamic only; > 0.
  /// Drag per second, as games usually mean it: each 0.02 s step divides the velocity by
  /// (1 + drag * 0.02). Dynamic only.
  float linear_drag = 0.0f;
  float angular_drag = 0.05f;
  bool use_gravity = true;   ///< Dynamic only.
  glm::vec3 position{0.0f};  ///< A dynamic body turns about this point, not about its shapes' centroid.
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  /// The colliders. Several solid shapes on a dynamic body form one compound; triangle meshes and
  /// height fields need a static body. A dynamic body with no solid shape still falls and can be
  /// pushed by forces, but touches nothing with its (absent) solid part.
  std::vector<ShapeDesc> shapes;
  glm::vec3 velocity{0.0f};  ///< Initial linear velocity, dynamic only.
};

enum class ForceMode {
  Force,           ///< Newtons; acts over the next step only: v += F * dt / m at that step.
  Impulse,         ///< Newton-seconds; at once: v += J / m.
  VelocityChange,  ///< Metres per second; at once: v += dv, whatever the mass.
};

/// One shape of one body.
struct ShapeRef {
  BodyId body = kNoBody;
  std::uint32_t shape_index = 0;  ///< Index into the BodyDesc::shapes the body was made from.
  std::uint64_t shape_user = 0;   ///< That shape's ShapeDesc::user.
  bool operator==(const ShapeRef&) const = default;
};

struct RayHit {
  glm::vec3 point{0.0f};
  glm::vec3 normal{0.0f};  ///< Unit surface normal, facing the ray's origin.
  float distance = 0.0f;   ///< From the ray's origin to point.
  BodyId body = kNoBody;
  std::uint32_t shape_index = 0;
  std::uint64_t shape_user = 0;
};

/// Where a swept capsule first meets a solid shape.
struct SweepHit {
  float fraction = 1.0f;   ///< Along the sweep, 0 at its start and 1 at its end.
  glm::vec3 normal{0.0f};  ///< Unit surface normal, facing against the motion.
  glm::vec3 point{0.0f};   ///< Where the two touch.
  BodyId body = kNoBody;
};

/// Two shapes that began touching during the last step.
struct ContactBegin {
  ShapeRef a, b;  ///< Ordered by body slot then shape index; neither side is special.
  bool trigger;   ///< At least one of the two is a trigger.
};

/// The physics world. Contacts are tracked per shape pair and reported once when a pair begins
/// touching; a pair that separates and touches again begins again. Which pairs meet at all:
///   - trigger shape vs solid shape of another body, when at least one of the two bodies is not
///     static (a kinematic trigger meets a kinematic capsule): reported with trigger = true;
///   - two solid shapes when at least one body is dynamic: they collide and are reported;
///   - kinematic or static solids against kinematic or static solids, triggers against triggers
///     and shapes of the same body never meet.
class PhysicsWorld {
 public:
  /// The step the runtime uses (Physics::kStep); drag is calibrated to it.
  static constexpr float kFixedStep = static_cast<float>(Physics::kStep);

  explicit PhysicsWorld(glm::vec3 gravity = {0.0f, -9.81f, 0.0f});
  ~PhysicsWorld();
  PhysicsWorld(PhysicsWorld&&) noexcept;
  PhysicsWorld& operator=(PhysicsWorld&&) noexcept;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  /// Adds an enabled body. Misuse (a mesh or height field on a non-static body, a mesh with no
  /// triangles, mass <= 0 on a dynamic body, 4096 shapes or more) asserts and returns kNoBody.
  BodyId add_body(const BodyDesc& desc);
  /// Removes the body at once; its id goes stale. Safe at any time, also between step() and the
  /// delivery of contact_begins() (the list keeps the now-stale id).
  void remove_body(BodyId id);
  /// True while the body exists (enabled or not).
  bool contains(BodyId id) const;

  /// A disabled body keeps its pose and velocity but collides with nothing, reports no contacts
  /// and is met by no ray or overlap. Pairs it was in end; re-enabling may begin them again.
  void set_enabled(BodyId id, bool enabled);
  bool enabled(BodyId id) const;

  /// Places the body. Cheap enough to call for hundreds of kinematic bodies every frame. A
  /// dynamic body is teleported (velocity kept, woken up); a kinematic body's velocity for the
  /// next step is derived from the move.
  void set_pose(BodyId id, glm::vec3 position, glm::quat rotation);
  glm::vec3 position(BodyId id) const;
  glm::quat rotation(BodyId id) const;

  /// Linear velocity: simulated for dynamic bodies, derived from the last step's motion for
  /// kinematic ones, zero for static ones. set_velocity acts on dynamic bodies only.
  glm::vec3 velocity(BodyId id) const;
  void set_velocity(BodyId id, glm::vec3 velocity);

  /// Pushes a dynamic body through its centre (no torque); see ForceMode. Others ignore it.
  void add_force(BodyId id, glm::vec3 force, ForceMode mode);

  /// Blast impulse on a dynamic body, measured from the body's position (its centre, not its
  /// closest point). A body farther than `radius` from `centre` is left alone. Otherwise it gets
  /// an impulse of strength * (1 - distance / radius) N·s, pointing from a point
  /// `upward_modifier` metres below the centre towards the body, so a positive modifier throws
  /// bodies upwards. A body exactly at that point is thrown straight up.
  void add_explosion_impulse(BodyId id, float strength, glm::vec3 centre, float radius, float upward_modifier);

  /// Runs exactly one step of dt seconds (the runtime passes kFixedStep) and replaces
  /// contact_begins() with the pairs that began touching in it. dt <= 0 does nothing but clear
  /// the list.
  void step(float dt);
  /// The pairs that began touching in the last step, each shape pair once, in a stable order.
  const std::vector<ContactBegin>& contact_begins() const;

  /// Closest hit along direction (need not be normalised) within max_length, skipping shapes on
  /// kIgnoreRaysLayer, disabled bodies and, unless set_rays_hit_triggers(true), triggers.
  /// Boxes, spheres and capsules are met exactly; a ray that starts inside one of them hits it
  /// at distance 0.
  std::optional<RayHit> ray_cast(glm::vec3 origin, glm::vec3 direction, float max_length) const;
  /// Default false.
  void set_rays_hit_triggers(bool hit);
  /// Whether shapes on layers a and b (0-31) collide and touch; all do by default. A body's
  /// solid shapes filter by the layer of its first solid. Call before adding bodies: pairs
  /// already found are not dropped.
  void set_layers_collide(int a, int b, bool collide);

  /// Sweeps an upright capsule (total height `height`, caps included) with its centre from
  /// `from` to `to` against the enabled solid shapes of other bodies: triggers, the shapes of
  /// `ignore` and shapes on layers that do not collide with `layer` are passed through. Surfaces
  /// the capsule moves away from are passed through as well, so a capsule resting on a floor or
  /// against a wall can always leave it. The closest hit, or nothing.
  std::optional<SweepHit> sweep_capsule(glm::vec3 from, glm::vec3 to, float radius, float height, BodyId ignore,
                                        int layer) const;

  /// Every enabled shape that overlaps the sphere, triggers and every layer included, each
  /// once, sorted by body id then shape index.
  std::vector<ShapeRef> sphere_overlap(glm::vec3 centre, float radius) const;

  std::size_t body_count() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace horde::physics
