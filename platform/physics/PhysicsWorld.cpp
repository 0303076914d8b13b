#include "physics/PhysicsWorld.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstdlib>

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletDynamicsCommon.h>

#include "physics/BulletShapes.h"

namespace horde::physics {

// ---------------------------------------------------------------------------------------------
// Ids, filter groups, bookkeeping types
// ---------------------------------------------------------------------------------------------

namespace {

constexpr int kSlotBits = 20;
constexpr std::uint32_t kSlotMask = (1u << kSlotBits) - 1;
constexpr std::uint32_t kGenerationLimit = 1u << (32 - kSlotBits);
constexpr int kShapeBits = 12;
constexpr std::uint32_t kMaxShapes = 1u << kShapeBits;

// Every role has its own group, so the pairing rules of the header are exactly these masks
// (Bullet's defaults would file kinematic bodies and triggers under "static" and drop pairs).
enum Group : int {
  StaticSolid = 1 << 0,
  KinematicSolid = 1 << 1,
  DynamicSolid = 1 << 2,
  StaticTrigger = 1 << 3,
  MovingTrigger = 1 << 4,
  Query = 1 << 5,
};
// Fraction of a moving proxy's half size its broadphase box reaches ahead of the motion.
constexpr btScalar kBroadphasePrediction = 1.0f;

constexpr int kAllSolids = StaticSolid | KinematicSolid | DynamicSolid;
constexpr int kAllTriggers = StaticTrigger | MovingTrigger;

int mask_of(int group) {
  switch (group) {
    case StaticSolid:
      return DynamicSolid | MovingTrigger | Query;
    case KinematicSolid:
      return DynamicSolid | kAllTriggers | Query;
    case DynamicSolid:
      return kAllSolids | kAllTriggers | Query;
    case StaticTrigger:
      return KinematicSolid | DynamicSolid | Query;
    case MovingTrigger:
      return kAllSolids | Query;
    default:
      return 0;
  }
}

std::uint32_t slot_of(BodyId id) { return id & kSlotMask; }
std::uint32_t generation_of(BodyId id) { return id >> kSlotBits; }
BodyId make_id(std::uint32_t slot, std::uint32_t generation) { return (generation << kSlotBits) | slot; }

// A shape key is slot and shape index; a pair key puts the smaller key high so each pair has one
// spelling and sorting pair keys orders them by the first shape.
using ShapeKey = std::uint32_t;
using PairKey = std::uint64_t;
ShapeKey shape_key(std::uint32_t slot, std::uint32_t shape) { return (slot << kShapeBits) | shape; }
PairKey pair_key(ShapeKey a, ShapeKey b) {
  if (a > b) std::swap(a, b);
  return (PairKey{a} << 32) | b;
}
std::uint32_t key_slot(ShapeKey k) { return k >> kShapeBits; }
std::uint32_t key_shape(ShapeKey k) { return k & (kMaxShapes - 1); }

// Game drag divides the velocity by (1 + drag * dt) each step; Bullet damping multiplies it by
// (1 - d)^dt. Solve for d at the fixed step.
float bullet_damping(float drag) {
  if (!(drag > 0.0f)) return 0.0f;
  const float step = PhysicsWorld::kFixedStep;
  return std::clamp(1.0f - std::pow(1.0f + drag * step, -1.0f / step), 0.0f, 1.0f);
}

/// One Bullet collision object of a body: the rigid body of a dynamic body's solid shapes, one
/// rigid body per solid shape of a static or kinematic body, one plain object per trigger.
/// Triangle meshes never sit inside a compound, so a ray's child index always means a shape.
struct Part {
  std::unique_ptr<btCollisionObject> object;
  btTransform local;  // pose in body space
  int group = 0;
  int shape_index = -1;                     // the shape this part is, or -1 for a compound
  std::vector<std::uint16_t> child_shapes;  // compound child -> shape index
  bool is_rigid_body() const { return object->getInternalType() == btCollisionObject::CO_RIGID_BODY; }
  btRigidBody* rigid_body() const { return static_cast<btRigidBody*>(object.get()); }
};

struct ShapeInfo {
  std::uint64_t user = 0;
  int layer = 0;
  bool trigger = false;
};

struct Body {
  std::uint32_t generation = 1;
  bool alive = false;
  bool enabled = true;
  bool pose_dirty = false;  // moved by set_pose since its broadphase bounds were last refreshed
  BodyKind kind = BodyKind::Static;
  glm::vec3 position{0.0f};  // authoritative for static and kinematic bodies
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  std::vector<ShapeInfo> shapes;
  ShapeStorage storage;     // declared before parts: destroyed after the objects using it
  std::vector<Part> parts;  // a dynamic body's rigid body is parts[0]
};

// ---------------------------------------------------------------------------------------------
// Rays against the round shapes and boxes, solved exactly
// ---------------------------------------------------------------------------------------------

// Bullet casts a ray at a convex shape with an iterative GJK cast: most of the cost of a ray
// into a crowd of capsules, and it stops up to a millimetre short of the surface (more along a
// grazing ray) and rounds a box's edges by its 4 cm margin. Spheres, capsules and boxes have
// closed forms, exact to float precision. A ray that starts inside one hits it at distance 0
// (Bullet's cast does that only for some directions).
enum class RayAnswer { Hit, Miss, Unhandled };

// Smallest t in [0, 1] where o + t d meets the sphere of radius r round c.
bool ray_sphere(const btVector3& o, const btVector3& d, const btVector3& c, btScalar r, btScalar& t) {
  const btVector3 m = o - c;
  const btScalar a = d.dot(d);
  const btScalar b = m.dot(d);
  const btScalar k = m.dot(m) - r * r;
  if (k <= 0.0f) {
    t = 0.0f;
    return true;
  }
  if (b >= 0.0f) return false;  // outside and heading away
  const btScalar disc = b * b - a * k;
  if (disc < 0.0f) return false;
  t = (-b - btSqrt(disc)) / a;
  return t <= 1.0f;
}

RayAnswer ray_against_primitive(const btCollisionObject& object, const btVector3& from, const btVector3& to,
                                btScalar& fraction, btVector3& normal) {
  const btCollisionShape* shape = object.getCollisionShape();
  const int type = shape->getShapeType();
  if (type != SPHERE_SHAPE_PROXYTYPE && type != CAPSULE_SHAPE_PROXYTYPE && type != BOX_SHAPE_PROXYTYPE)
    return RayAnswer::Unhandled;
  if (shape->getLocalScaling() != btVector3(1.0f, 1.0f, 1.0f)) return RayAnswer::Unhandled;
  const btTransform& pose = object.getWorldTransform();
  const btTransform inverse = pose.inverse();
  const btVector3 o = inverse * from;
  const btVector3 d = inverse.getBasis() * (to - from);
  btVector3 local_normal(0.0f, 0.0f, 0.0f);

  if (type == SPHERE_SHAPE_PROXYTYPE) {
    const btScalar r = static_cast<const btSphereShape*>(shape)->getRadius();
    if (!ray_sphere(o, d, btVector3(0.0f, 0.0f, 0.0f), r, fraction)) return RayAnswer::Miss;
    local_normal = o + d * fraction;
  } else if (type == CAPSULE_SHAPE_PROXYTYPE) {
    const auto* capsule = static_cast<const btCapsuleShape*>(shape);
    const int up = capsule->getUpAxis();
    const btScalar r = capsule->getRadius();
    const btScalar h = capsule->getHalfHeight();
    const int u = (up + 1) % 3, v = (up + 2) % 3;
    // Inside: within r of the axis segment.
    const btScalar along = btClamped(o[up], -h, h);
    btVector3 nearest(0.0f, 0.0f, 0.0f);
    nearest[up] = along;
    if ((o - nearest).length2() <= r * r) {
      fraction = 0.0f;
      local_normal = -d;
    } else {
      bool hit = false;
      btScalar best = 1.0f;
      // The side: x^2 + z^2 = r^2 (in the axes across `up`), between the cap centres.
      const btScalar a = d[u] * d[u] + d[v] * d[v];
      if (a > 1e-12f) {
        const btScalar b = o[u] * d[u] + o[v] * d[v];
        const btScalar k = o[u] * o[u] + o[v] * o[v] - r * r;
        const btScalar disc = b * b - a * k;
        if (disc >= 0.0f && b < 0.0f) {
          const btScalar t = (-b - btSqrt(disc)) / a;
          const btScalar y = o[up] + t * d[up];
          if (t >= 0.0f && t <= best && y >= -h && y <= h) {
            best = t;
            hit = true;
            local_normal = o + d * t;
            local_normal[up] = 0.0f;
          }
        }
      }
      for (btScalar end : {-h, h}) {
        btVector3 c(0.0f, 0.0f, 0.0f);
        c[up] = end;
        btScalar t;
        if (ray_sphere(o, d, c, r, t) && t <= best) {
          // Only the outer half of a cap belongs to the capsule; the inner half is the side's.
          const btScalar y = o[up] + t * d[up];
          if ((end > 0.0f && y >= h) || (end < 0.0f && y <= -h)) {
            best = t;
            hit = true;
            local_normal = o + d * t - c;
          }
        }
      }
      if (!hit) return RayAnswer::Miss;
      fraction = best;
    }
  } else {
    const btVector3 e = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
    btScalar enter = 0.0f, leave = 1.0f;
    int enter_axis = -1;
    for (int axis = 0; axis < 3; ++axis) {
      if (btFabs(d[axis]) < 1e-12f) {
        if (o[axis] < -e[axis] || o[axis] > e[axis]) return RayAnswer::Miss;
        continue;
      }
      btScalar t0 = (-e[axis] - o[axis]) / d[axis];
      btScalar t1 = (e[axis] - o[axis]) / d[axis];
      if (t0 > t1) std::swap(t0, t1);
      if (t0 > enter) {
        enter = t0;
        enter_axis = axis;
      }
      leave = std::min(leave, t1);
      if (enter > leave) return RayAnswer::Miss;
    }
    fraction = enter;
    if (enter_axis >= 0)
      local_normal[enter_axis] = d[enter_axis] > 0.0f ? -1.0f : 1.0f;
    else
      local_normal = -d;  // starts inside
  }
  normal = pose.getBasis() * local_normal;
  return RayAnswer::Hit;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The world
// ---------------------------------------------------------------------------------------------

struct PhysicsWorld::Impl {
  // Broadphase filter on top of the masks: parts of one body never pair with each other.
  // Queries (rays, overlaps) carry no collision object and skip the layer test.
  struct PairFilter : btOverlapFilterCallback {
    std::array<std::uint32_t, 32> layers_meeting;  // bit b of entry a: layers a and b collide
    PairFilter() { layers_meeting.fill(~0u); }
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
      if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
          !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
        return false;
      if ((p0->m_collisionFilterGroup | p1->m_collisionFilterGroup) & Query) return true;
      const auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
      const auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
      if (a->getUserIndex() == b->getUserIndex()) return false;  // parts of one body
      return (layers_meeting[static_cast<std::size_t>(a->getUserIndex3())] >> b->getUserIndex3()) & 1u;
    }
  };

  PairFilter pair_filter;  // outlives the broadphase that points at it
  btDefaultCollisionConfiguration configuration;
  btCollisionDispatcher dispatcher{&configuration};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};

  std::vector<Body> bodies;
  std::vector<std::uint32_t> free_slots;
  std::vector<std::uint32_t> dirty_slots;            // see Body::pose_dirty
  std::vector<std::uint32_t> dynamic_trigger_slots;  // dynamic bodies whose triggers follow them
  std::size_t live_count = 0;
  bool rays_hit_triggers = false;

  std::vector<PairKey> touching;  // sorted pairs touching after the last step
  std::vector<PairKey> scratch_pairs;
  std::vector<std::pair<btScalar, btCollisionObject*>> ray_candidates;  // scratch of ray_cast
  std::vector<ContactBegin> begins;

  explicit Impl(glm::vec3 gravity) {
    world.setGravity(to_bt(gravity));
    broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&pair_filter);
    // Only active objects get fresh bounds each step; static bodies moved by set_pose are
    // refreshed by hand (flush_dirty).
    world.setForceUpdateAllAabbs(false);
    // A walking body leaves the broadphase's fattened box (a 5 cm margin) every step or two, and
    // each time its proxy is re-inserted in the tree and collided against everything. Stretching
    // the box ahead of the motion by its own half size keeps it inside for several steps: the
    // physics of a 500-walker frame costs about 40 % less (bench_world --raw). Only broadphase
    // pairs change; contacts come from the narrow phase and stay the same.
    broadphase.setVelocityPrediction(kBroadphasePrediction);
  }

  ~Impl() {
    for (auto& body : bodies)
      if (body.alive && body.enabled) detach(body);
  }

  Body* find(BodyId id) {
    const auto slot = slot_of(id);
    if (id == kNoBody || slot >= bodies.size()) return nullptr;
    Body& body = bodies[slot];
    return body.alive && body.generation == generation_of(id) ? &body : nullptr;
  }
  const Body* find(BodyId id) const { return const_cast<Impl*>(this)->find(id); }

  BodyId id_of(std::uint32_t slot) const { return make_id(slot, bodies[slot].generation); }

  static const Part& part_of(const Body& body, const btCollisionObject* object) {
    return body.parts[static_cast<std::size_t>(object->getUserIndex2())];
  }
  const Body& body_of(const btCollisionObject* object) const {
    return bodies[static_cast<std::size_t>(object->getUserIndex())];
  }

  btTransform body_transform(const Body& body) const { return btTransform(to_bt(body.rotation), to_bt(body.position)); }

  // ----- adding and removing Bullet objects --------------------------------------------------

  void attach(Body& body) {
    for (auto& part : body.parts) {
      if (part.is_rigid_body())
        world.addRigidBody(part.rigid_body(), part.group, mask_of(part.group));
      else
        world.addCollisionObject(part.object.get(), part.group, mask_of(part.group));
    }
  }

  // Removing an object from Bullet frees its broadphase pairs and manifolds, so nothing in the
  // world points at it afterwards.
  void detach(Body& body) {
    for (auto& part : body.parts) {
      if (part.is_rigid_body())
        world.removeRigidBody(part.rigid_body());
      else
        world.removeCollisionObject(part.object.get());
    }
  }

  // Drops the body's pairs so a later body in the same slot, or the same body re-enabled,
  // begins its contacts afresh.
  void forget_pairs(std::uint32_t slot) {
    std::erase_if(touching, [slot](PairKey pair) {
      return key_slot(static_cast<ShapeKey>(pair >> 32)) == slot ||
             key_slot(static_cast<ShapeKey>(pair & 0xffffffffu)) == slot;
    });
  }

  void place_parts(Body& body, const btTransform& pose) {
    for (auto& part : body.parts) {
      const btTransform world_pose = pose * part.local;
      part.object->setWorldTransform(world_pose);
      // A kinematic body keeps its previous transform as the interpolation transform: Bullet
      // derives the body's velocity from the difference at the next step.
      if (body.kind != BodyKind::Kinematic) part.object->setInterpolationWorldTransform(world_pose);
    }
  }

  void mark_dirty(std::uint32_t slot) {
    Body& body = bodies[slot];
    if (body.pose_dirty) return;
    body.pose_dirty = true;
    dirty_slots.push_back(slot);
  }

  // Refreshes the broadphase bounds of moved bodies, so queries see them where they are now.
  // Before a step only inactive objects (static ones) need it: Bullet refreshes active ones.
  void flush_dirty(bool static_only) {
    for (auto slot : dirty_slots) {
      Body& body = bodies[slot];
      if (!body.pose_dirty) continue;  // removed (and maybe reused) since it was listed
      body.pose_dirty = false;
      if (!body.enabled || (static_only && body.kind != BodyKind::Static)) continue;
      for (auto& part : body.parts) world.updateSingleAabb(part.object.get());
    }
    dirty_slots.clear();
  }

  // ----- building a body ---------------------------------------------------------------------

  static bool desc_is_valid(const BodyDesc& desc) {
    if (desc.shapes.size() >= kMaxShapes) {
      assert(!"add_body: a body takes fewer than 4096 shapes");
      return false;
    }
    if (desc.kind == BodyKind::Dynamic && !(desc.mass > 0.0f)) {
      assert(!"add_body: a dynamic body needs a mass > 0");
      return false;
    }
    for (const auto& shape : desc.shapes) {
      const bool concave = shape.kind == ShapeKind::TriangleMesh || shape.kind == ShapeKind::HeightField;
      if (concave && desc.kind != BodyKind::Static) {
        assert(!"add_body: triangle meshes and height fields need a static body");
        return false;
      }
    }
    return true;
  }

  static void set_surface(btCollisionObject& object, const ShapeDesc& shape) {
    object.setFriction(shape.friction);
    object.setRestitution(shape.bounciness);
  }

  Part make_trigger_part(const Body& body, const BuiltShape& built, std::uint32_t shape) {
    Part part;
    part.object = std::make_unique<btCollisionObject>();
    part.local = built.local;
    part.shape_index = static_cast<int>(shape);
    part.object->setCollisionShape(built.shape);
    if (body.kind == BodyKind::Static) {
      part.group = StaticTrigger;
      part.object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
      part.object->setActivationState(ISLAND_SLEEPING);
    } else {
      part.group = MovingTrigger;
      part.object->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT |
                                     btCollisionObject::CF_NO_CONTACT_RESPONSE);
      part.object->setActivationState(DISABLE_DEACTIVATION);
    }
    return part;
  }

  Part make_fixed_solid_part(const Body& body, const BuiltShape& built, const ShapeDesc& shape, std::uint32_t index) {
    Part part;
    btRigidBody::btRigidBodyConstructionInfo info(0.0f, nullptr, built.shape);
    part.object = std::make_unique<btRigidBody>(info);
    part.local = built.local;
    part.shape_index = static_cast<int>(index);
    set_surface(*part.object, shape);
    if (body.kind == BodyKind::Kinematic) {
      part.group = KinematicSolid;
      part.object->setCollisionFlags(part.object->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
      part.object->setActivationState(DISABLE_DEACTIVATION);
    } else {
      part.group = StaticSolid;
    }
    return part;
  }

  Part make_dynamic_part(Body& body, const BodyDesc& desc, const std::vector<BuiltShape>& built,
                         const std::vector<std::uint32_t>& solids) {
    Part part;
    part.local.setIdentity();
    btCollisionShape* shape = nullptr;
    if (solids.empty()) {
      shape = body.storage.shapes.emplace_back(std::make_unique<btEmptyShape>()).get();
      part.group = 0;  // pairs with nothing
    } else if (solids.size() == 1 && built[solids[0]].local == btTransform::getIdentity()) {
      shape = built[solids[0]].shape;
      part.shape_index = static_cast<int>(solids[0]);
      part.group = DynamicSolid;
    } else {
      auto compound = std::make_unique<btCompoundShape>(/*enableDynamicAabbTree=*/solids.size() > 8,
                                                        static_cast<int>(solids.size()));
      for (auto index : solids) {
        compound->addChildShape(built[index].local, built[index].shape);
        part.child_shapes.push_back(static_cast<std::uint16_t>(index));
      }
      shape = body.storage.shapes.emplace_back(std::move(compound)).get();
      part.group = DynamicSolid;
    }

    btVector3 inertia(1.0f, 1.0f, 1.0f);
    if (solids.empty())
      inertia *= desc.mass;
    else
      shape->calculateLocalInertia(desc.mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(desc.mass, nullptr, shape, inertia);
    info.m_linearDamping = bullet_damping(desc.linear_drag);
    info.m_angularDamping = bullet_damping(desc.angular_drag);
    auto rigid = std::make_unique<btRigidBody>(info);
    if (!solids.empty()) set_surface(*rigid, desc.shapes[solids[0]]);
    rigid->setLinearVelocity(to_bt(desc.velocity));
    if (!desc.use_gravity) {
      rigid->setFlags(rigid->getFlags() | BT_DISABLE_WORLD_GRAVITY);
      rigid->setGravity(btVector3(0.0f, 0.0f, 0.0f));
    }
    part.object = std::move(rigid);
    return part;
  }

  BodyId add(const BodyDesc& desc) {
    if (!desc_is_valid(desc)) return kNoBody;

    std::uint32_t slot;
    if (!free_slots.empty()) {
      slot = free_slots.back();
      free_slots.pop_back();
    } else {
      if (bodies.size() > kSlotMask) {
        assert(!"add_body: too many bodies");
        return kNoBody;
      }
      slot = static_cast<std::uint32_t>(bodies.size());
      bodies.emplace_back();
    }

    Body& body = bodies[slot];
    body.kind = desc.kind;
    body.position = desc.position;
    body.rotation = glm::normalize(desc.rotation);

    std::vector<BuiltShape> built;
    std::vector<std::uint32_t> solids;
    built.reserve(desc.shapes.size());
    for (std::uint32_t i = 0; i < desc.shapes.size(); ++i) {
      const ShapeDesc& shape = desc.shapes[i];
      built.push_back(build_shape(shape, body.storage));
      if (!built.back().shape) {
        assert(!"add_body: unusable mesh or height field data (indices, sample count)");
        const auto generation = body.generation;
        body = Body{};
        body.generation = generation;
        free_slots.push_back(slot);
        return kNoBody;
      }
      body.shapes.push_back({shape.user, shape.layer, shape.is_trigger});
      if (!shape.is_trigger) solids.push_back(i);
    }

    if (desc.kind == BodyKind::Dynamic) {
      body.parts.push_back(make_dynamic_part(body, desc, built, solids));
    } else {
      for (auto index : solids)
        body.parts.push_back(make_fixed_solid_part(body, built[index], desc.shapes[index], index));
    }
    for (std::uint32_t i = 0; i < desc.shapes.size(); ++i)
      if (desc.shapes[i].is_trigger) body.parts.push_back(make_trigger_part(body, built[i], i));

    for (std::size_t i = 0; i < body.parts.size(); ++i) {
      Part& part = body.parts[i];
      part.object->setUserIndex(static_cast<int>(slot));
      part.object->setUserIndex2(static_cast<int>(i));
      int layer = 0;
      if (part.shape_index >= 0)
        layer = desc.shapes[static_cast<std::size_t>(part.shape_index)].layer;
      else if (!solids.empty())
        layer = desc.shapes[solids.front()].layer;
      part.object->setUserIndex3(std::clamp(layer, 0, 31));
    }
    if (desc.kind == BodyKind::Dynamic && body.parts.size() > 1) dynamic_trigger_slots.push_back(slot);

    body.alive = true;
    body.enabled = true;
    place_parts(body, body_transform(body));
    for (auto& part : body.parts) part.object->setInterpolationWorldTransform(part.object->getWorldTransform());
    attach(body);
    ++live_count;
    return id_of(slot);
  }

  void remove(BodyId id) {
    Body* body = find(id);
    if (!body) return;
    const auto slot = slot_of(id);
    if (body->enabled) detach(*body);
    forget_pairs(slot);
    std::erase(dynamic_trigger_slots, slot);
    std::uint32_t generation = body->generation + 1;
    if (generation >= kGenerationLimit) generation = 1;
    body->parts.clear();  // the objects go before the shapes they use
    *body = Body{};
    body->generation = generation;
    free_slots.push_back(slot);
    --live_count;
  }

  void set_enabled(BodyId id, bool enabled) {
    Body* body = find(id);
    if (!body || body->enabled == enabled) return;
    body->enabled = enabled;
    if (!enabled) {
      detach(*body);
      forget_pairs(slot_of(id));
      return;
    }
    if (body->kind == BodyKind::Kinematic) {
      // No velocity spike from moves made while it was away.
      for (auto& part : body->parts) part.object->setInterpolationWorldTransform(part.object->getWorldTransform());
    }
    attach(*body);
    if (body->kind == BodyKind::Dynamic) body->parts[0].object->activate(true);
  }

  // ----- poses -------------------------------------------------------------------------------

  void set_pose(BodyId id, glm::vec3 position, glm::quat rotation) {
    Body* body = find(id);
    if (!body) return;
    body->position = position;
    body->rotation = glm::normalize(rotation);
    place_parts(*body, body_transform(*body));
    if (body->kind == BodyKind::Dynamic) body->parts[0].object->activate(true);
    mark_dirty(slot_of(id));
  }

  // Triggers of dynamic bodies are separate objects: carry them along after the body moved.
  void follow_dynamic_bodies() {
    for (auto slot : dynamic_trigger_slots) {
      Body& body = bodies[slot];
      if (!body.enabled) continue;
      const btTransform& pose = body.parts[0].object->getWorldTransform();
      for (std::size_t i = 1; i < body.parts.size(); ++i) {
        const btTransform world_pose = pose * body.parts[i].local;
        body.parts[i].object->setWorldTransform(world_pose);
        body.parts[i].object->setInterpolationWorldTransform(world_pose);
      }
      mark_dirty(slot);
    }
  }

  glm::vec3 position(const Body& body) const {
    if (body.kind == BodyKind::Dynamic) return to_glm(body.parts[0].object->getWorldTransform().getOrigin());
    return body.position;
  }
  glm::quat rotation(const Body& body) const {
    if (body.kind == BodyKind::Dynamic) return to_glm(body.parts[0].object->getWorldTransform().getRotation());
    return body.rotation;
  }

  btRigidBody* dynamic_body(BodyId id) {
    Body* body = find(id);
    if (!body || body->kind != BodyKind::Dynamic) return nullptr;
    return body->parts[0].rigid_body();
  }

  // ----- stepping and contacts ---------------------------------------------------------------

  void step(float dt) {
    begins.clear();
    if (!(dt > 0.0f)) return;
    flush_dirty(/*static_only=*/true);
    // One call, no sub-stepping: forces applied since the last step act in exactly this step.
    world.stepSimulation(dt, 0, dt);
    follow_dynamic_bodies();
    collect_begins();
  }

  std::uint32_t shape_at(const Part& part, int child_index) const {
    if (part.shape_index >= 0) return static_cast<std::uint32_t>(part.shape_index);
    if (child_index >= 0 && static_cast<std::size_t>(child_index) < part.child_shapes.size())
      return part.child_shapes[static_cast<std::size_t>(child_index)];
    return part.child_shapes.empty() ? 0u : part.child_shapes[0];
  }

  // Begins are the touching pairs now that were not touching after the previous step. A
  // manifold with points is "touching"; Bullet keeps a point until the shapes part by its
  // breaking threshold, so resting contact does not flicker.
  void collect_begins() {
    scratch_pairs.clear();
    const int manifold_count = dispatcher.getNumManifolds();
    for (int i = 0; i < manifold_count; ++i) {
      const btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(i);
      const int point_count = manifold->getNumContacts();
      if (point_count == 0) continue;
      const btCollisionObject* o0 = manifold->getBody0();
      const btCollisionObject* o1 = manifold->getBody1();
      const auto slot0 = static_cast<std::uint32_t>(o0->getUserIndex());
      const auto slot1 = static_cast<std::uint32_t>(o1->getUserIndex());
      const Part& p0 = part_of(bodies[slot0], o0);
      const Part& p1 = part_of(bodies[slot1], o1);
      if (p0.shape_index >= 0 && p1.shape_index >= 0) {
        scratch_pairs.push_back(pair_key(shape_key(slot0, p0.shape_index), shape_key(slot1, p1.shape_index)));
        continue;
      }
      // A compound: its points name the child shape.
      for (int j = 0; j < point_count; ++j) {
        const btManifoldPoint& point = manifold->getContactPoint(j);
        scratch_pairs.push_back(
            pair_key(shape_key(slot0, shape_at(p0, point.m_index0)), shape_key(slot1, shape_at(p1, point.m_index1))));
      }
    }
    std::sort(scratch_pairs.begin(), scratch_pairs.end());
    scratch_pairs.erase(std::unique(scratch_pairs.begin(), scratch_pairs.end()), scratch_pairs.end());

    // Both lists are sorted: one merge finds the new pairs.
    auto old_it = touching.begin();
    for (PairKey pair : scratch_pairs) {
      while (old_it != touching.end() && *old_it < pair) ++old_it;
      if (old_it != touching.end() && *old_it == pair) continue;
      begins.push_back(make_begin(pair));
    }
    touching.swap(scratch_pairs);
  }

  ShapeRef shape_ref(ShapeKey key) const {
    const auto slot = key_slot(key);
    const auto shape = key_shape(key);
    return {id_of(slot), shape, bodies[slot].shapes[shape].user};
  }

  ContactBegin make_begin(PairKey pair) const {
    const auto a = static_cast<ShapeKey>(pair >> 32);
    const auto b = static_cast<ShapeKey>(pair & 0xffffffffu);
    const bool trigger =
        bodies[key_slot(a)].shapes[key_shape(a)].trigger || bodies[key_slot(b)].shapes[key_shape(b)].trigger;
    return {shape_ref(a), shape_ref(b), trigger};
  }

  // ----- queries -----------------------------------------------------------------------------

  struct ClosestRay : btCollisionWorld::RayResultCallback {
    const Impl& impl;
    const Body* body = nullptr;
    std::uint32_t shape = 0;
    btVector3 normal{0.0f, 0.0f, 0.0f};

    btVector3 from;
    btVector3 delta;

    ClosestRay(const Impl& owner, const btVector3& ray_from, const btVector3& ray_to)
        : impl(owner), from(ray_from), delta(ray_to - ray_from) {}

    // Where along the ray (0..1) it enters the box; above 1 when it misses.
    btScalar entry_fraction(const btVector3& lo, const btVector3& hi) const {
      btScalar enter = 0.0f;
      btScalar leave = 1.0f;
      for (int axis = 0; axis < 3; ++axis) {
        if (btFabs(delta[axis]) < 1e-12f) {
          if (from[axis] < lo[axis] || from[axis] > hi[axis]) return 2.0f;
          continue;
        }
        const btScalar inverse = 1.0f / delta[axis];
        btScalar t0 = (lo[axis] - from[axis]) * inverse;
        btScalar t1 = (hi[axis] - from[axis]) * inverse;
        if (t0 > t1) std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
        if (enter > leave) return 2.0f;
      }
      return enter;
    }

    bool skipped(const Body& b, std::uint32_t index) const { return b.shapes[index].layer == kIgnoreRaysLayer; }

    bool needsCollision(btBroadphaseProxy* proxy) const override {
      if (!RayResultCallback::needsCollision(proxy)) return false;
      // Bullet's broadphase hands over every box the whole ray crosses; a box that starts past
      // the closest hit so far cannot hold a closer one, and skipping its narrow phase is most
      // of the cost of a ray through a crowd.
      if (entry_fraction(proxy->m_aabbMin, proxy->m_aabbMax) >= m_closestHitFraction) return false;
      const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
      const Body& b = impl.body_of(object);
      const Part& part = part_of(b, object);
      return part.shape_index < 0 || !skipped(b, static_cast<std::uint32_t>(part.shape_index));
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normal_in_world) override {
      const Body& b = impl.body_of(result.m_collisionObject);
      const Part& part = part_of(b, result.m_collisionObject);
      // Compound children report their index as the "triangle" of the local shape info.
      const int child = part.shape_index < 0 && result.m_localShapeInfo ? result.m_localShapeInfo->m_triangleIndex : -1;
      const std::uint32_t index = impl.shape_at(part, child);
      if (skipped(b, index)) return m_closestHitFraction;

      m_closestHitFraction = result.m_hitFraction;
      m_collisionObject = result.m_collisionObject;
      body = &b;
      shape = index;
      normal = normal_in_world ? result.m_hitNormalLocal
                               : result.m_collisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal;
      return result.m_hitFraction;
    }
  };

  std::optional<RayHit> ray_cast(glm::vec3 origin, glm::vec3 direction, float max_length) {
    const float length = glm::length(direction);
    if (!(length > 0.0f) || !(max_length > 0.0f)) return std::nullopt;
    flush_dirty(/*static_only=*/false);
    const glm::vec3 unit = direction / length;
    const btVector3 from = to_bt(origin);
    const btVector3 to = to_bt(origin + unit * max_length);

    ClosestRay callback(*this, from, to);
    callback.m_collisionFilterGroup = Query;
    callback.m_collisionFilterMask = kAllSolids | (rays_hit_triggers ? kAllTriggers : 0);
    // GJK is exact to float precision on the round shapes; the default sub-simplex cast is
    // off by millimetres.
    callback.m_flags = btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;

    // Bullet's own rayTest runs the narrow phase of every box the ray crosses in tree order, so
    // a ray into a crowd pays for the capsules behind the first hit too (most of its cost).
    // Gather the boxes, then test them nearest-first and stop at the first box that starts
    // beyond the closest hit so far.
    struct Gather : btBroadphaseRayCallback {
      ClosestRay& ray;
      std::vector<std::pair<btScalar, btCollisionObject*>>& out;
      Gather(ClosestRay& r, std::vector<std::pair<btScalar, btCollisionObject*>>& o, const btVector3& from,
             const btVector3& to)
          : ray(r), out(o) {
        btVector3 dir = to - from;
        dir.normalize();
        for (int axis = 0; axis < 3; ++axis) {
          m_rayDirectionInverse[axis] = dir[axis] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / dir[axis];
          m_signs[axis] = m_rayDirectionInverse[axis] < 0.0f;
        }
        m_lambda_max = dir.dot(to - from);
      }
      bool process(const btBroadphaseProxy* proxy) override {
        auto* p = const_cast<btBroadphaseProxy*>(proxy);
        if (ray.needsCollision(p))
          out.emplace_back(ray.entry_fraction(p->m_aabbMin, p->m_aabbMax),
                           static_cast<btCollisionObject*>(p->m_clientObject));
        return true;
      }
    };
    ray_candidates.clear();
    Gather gather(callback, ray_candidates, from, to);
    world.getBroadphase()->rayTest(from, to, gather);
    std::sort(ray_candidates.begin(), ray_candidates.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    const btTransform from_pose(btQuaternion::getIdentity(), from);
    const btTransform to_pose(btQuaternion::getIdentity(), to);
    for (const auto& [entry, object] : ray_candidates) {
      if (entry >= callback.m_closestHitFraction) break;
      btScalar fraction;
      btVector3 normal;
      switch (ray_against_primitive(*object, from, to, fraction, normal)) {
        case RayAnswer::Hit:
          if (fraction < callback.m_closestHitFraction) {
            btCollisionWorld::LocalRayResult result(object, nullptr, normal, fraction);
            callback.addSingleResult(result, /*normal_in_world=*/true);
          }
          break;
        case RayAnswer::Miss:
          break;
        case RayAnswer::Unhandled:
          btCollisionWorld::rayTestSingle(from_pose, to_pose, object, object->getCollisionShape(),
                                          object->getWorldTransform(), callback);
          break;
      }
    }
    if (!callback.hasHit()) return std::nullopt;

    RayHit hit;
    hit.distance = callback.m_closestHitFraction * max_length;
    hit.point = origin + unit * hit.distance;
    glm::vec3 normal = to_glm(callback.normal);
    const float normal_length = glm::length(normal);
    normal = normal_length > 0.0f ? normal / normal_length : -unit;
    // Mesh triangles are two-sided: report the face the ray met.
    hit.normal = glm::dot(normal, unit) > 0.0f ? -normal : normal;
    const auto slot = static_cast<std::uint32_t>(callback.m_collisionObject->getUserIndex());
    hit.body = id_of(slot);
    hit.shape_index = callback.shape;
    hit.shape_user = callback.body->shapes[callback.shape].user;
    return hit;
  }

  struct ClosestSweep : btCollisionWorld::ClosestConvexResultCallback {
    const Impl& impl;
    std::uint32_t ignore_slot;
    std::uint32_t layer;
    btVector3 motion;

    ClosestSweep(const Impl& owner, const btVector3& from, const btVector3& to, std::uint32_t ignore, int on_layer)
        : ClosestConvexResultCallback(from, to),
          impl(owner),
          ignore_slot(ignore),
          layer(static_cast<std::uint32_t>(std::clamp(on_layer, 0, 31))),
          motion(to - from) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
      if (!(proxy->m_collisionFilterGroup & m_collisionFilterMask)) return false;
      const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
      if (static_cast<std::uint32_t>(object->getUserIndex()) == ignore_slot) return false;
      return (impl.pair_filter.layers_meeting[layer] >> object->getUserIndex3()) & 1u;
    }

    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normal_in_world) override {
      const btVector3 normal =
          normal_in_world ? result.m_hitNormalLocal
                          : result.m_hitCollisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal;
      // A surface the capsule leaves (or slides along) must not hold it: it may start touching.
      if (normal.dot(motion) >= -1e-6f * motion.length()) return m_closestHitFraction;
      return ClosestConvexResultCallback::addSingleResult(result, true);
    }
  };

  std::optional<SweepHit> sweep_capsule(glm::vec3 from, glm::vec3 to, float radius, float height, BodyId ignore,
                                        int layer) {
    if (!(radius > 0.0f) || from == to) return std::nullopt;
    flush_dirty(/*static_only=*/false);
    btCapsuleShape capsule(radius, std::max(height - 2.0f * radius, 0.0f));
    const btTransform start(btQuaternion::getIdentity(), to_bt(from));
    const btTransform end(btQuaternion::getIdentity(), to_bt(to));
    const std::uint32_t ignore_slot = find(ignore) ? slot_of(ignore) : ~0u;
    ClosestSweep callback(*this, start.getOrigin(), end.getOrigin(), ignore_slot, layer);
    callback.m_collisionFilterGroup = Query;
    callback.m_collisionFilterMask = kAllSolids;
    world.convexSweepTest(&capsule, start, end, callback, 0.0f);
    if (!callback.hasHit()) return std::nullopt;
    SweepHit hit;
    hit.fraction = std::clamp(static_cast<float>(callback.m_closestHitFraction), 0.0f, 1.0f);
    glm::vec3 normal = to_glm(callback.m_hitNormalWorld);
    const float length = glm::length(normal);
    hit.normal = length > 0.0f ? normal / length : glm::normalize(from - to);
    hit.point = to_glm(callback.m_hitPointWorld);
    hit.body = id_of(static_cast<std::uint32_t>(callback.m_hitCollisionObject->getUserIndex()));
    return hit;
  }

  struct OverlapCollector : btCollisionWorld::ContactResultCallback {
    const Impl& impl;
    const btCollisionObject* query;
    std::vector<ShapeKey>& out;

    OverlapCollector(const Impl& owner, const btCollisionObject* q, std::vector<ShapeKey>& keys)
        : impl(owner), query(q), out(keys) {}

    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
      if (point.getDistance() > 0.0f) return 0.0f;
      const bool first_is_query = w0->getCollisionObject() == query;
      const btCollisionObject* object = first_is_query ? w1->getCollisionObject() : w0->getCollisionObject();
      const int index = first_is_query ? index1 : index0;
      const auto slot = static_cast<std::uint32_t>(object->getUserIndex());
      const Part& part = part_of(impl.bodies[slot], object);
      out.push_back(shape_key(slot, impl.shape_at(part, index)));
      return 0.0f;
    }
  };

  std::vector<ShapeRef> sphere_overlap(glm::vec3 centre, float radius) {
    std::vector<ShapeRef> result;
    if (!(radius > 0.0f)) return result;
    flush_dirty(/*static_only=*/false);

    btSphereShape sphere(radius);
    btCollisionObject query;
    query.setCollisionShape(&sphere);
    query.setWorldTransform(btTransform(btQuaternion::getIdentity(), to_bt(centre)));

    std::vector<ShapeKey> keys;
    OverlapCollector collector(*this, &query, keys);
    collector.m_collisionFilterGroup = Query;
    collector.m_collisionFilterMask = kAllSolids | kAllTriggers;
    world.contactTest(&query, collector);

    // Sort by body id, then shape index.
    std::sort(keys.begin(), keys.end(), [this](ShapeKey a, ShapeKey b) {
      const BodyId ia = id_of(key_slot(a));
      const BodyId ib = id_of(key_slot(b));
      return ia != ib ? ia < ib : key_shape(a) < key_shape(b);
    });
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    result.reserve(keys.size());
    for (ShapeKey key : keys) result.push_back(shape_ref(key));
    return result;
  }
};

// ---------------------------------------------------------------------------------------------
// Public calls
// ---------------------------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(glm::vec3 gravity) : impl_(std::make_unique<Impl>(gravity)) {}
PhysicsWorld::~PhysicsWorld() = default;
PhysicsWorld::PhysicsWorld(PhysicsWorld&&) noexcept = default;
PhysicsWorld& PhysicsWorld::operator=(PhysicsWorld&&) noexcept = default;

BodyId PhysicsWorld::add_body(const BodyDesc& desc) { return impl_->add(desc); }
void PhysicsWorld::remove_body(BodyId id) { impl_->remove(id); }
bool PhysicsWorld::contains(BodyId id) const { return impl_->find(id) != nullptr; }

void PhysicsWorld::set_enabled(BodyId id, bool enabled) { impl_->set_enabled(id, enabled); }
bool PhysicsWorld::enabled(BodyId id) const {
  const Body* body = impl_->find(id);
  return body && body->enabled;
}

void PhysicsWorld::set_pose(BodyId id, glm::vec3 position, glm::quat rotation) {
  impl_->set_pose(id, position, rotation);
}

glm::vec3 PhysicsWorld::position(BodyId id) const {
  const Body* body = impl_->find(id);
  return body ? impl_->position(*body) : glm::vec3(0.0f);
}

glm::quat PhysicsWorld::rotation(BodyId id) const {
  const Body* body = impl_->find(id);
  return body ? impl_->rotation(*body) : glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
}

glm::vec3 PhysicsWorld::velocity(BodyId id) const {
  const Body* body = impl_->find(id);
  if (!body || body->kind == BodyKind::Static || body->parts.empty() || !body->parts[0].is_rigid_body())
    return glm::vec3(0.0f);
  return to_glm(body->parts[0].rigid_body()->getLinearVelocity());
}

void PhysicsWorld::set_velocity(BodyId id, glm::vec3 velocity) {
  if (btRigidBody* rigid = impl_->dynamic_body(id)) {
    rigid->setLinearVelocity(to_bt(velocity));
    rigid->activate(true);
  }
}

void PhysicsWorld::add_force(BodyId id, glm::vec3 force, ForceMode mode) {
  btRigidBody* rigid = impl_->dynamic_body(id);
  if (!rigid) return;
  switch (mode) {
    // Bullet clears forces after every stepSimulation call; step() makes exactly one call, so
    // the force is integrated in the next step and then gone.
    case ForceMode::Force:
      rigid->applyCentralForce(to_bt(force));
      break;
    case ForceMode::Impulse:
      rigid->applyCentralImpulse(to_bt(force));
      break;
    case ForceMode::VelocityChange:
      rigid->setLinearVelocity(rigid->getLinearVelocity() + to_bt(force));
      break;
  }
  rigid->activate(true);
}

void PhysicsWorld::add_explosion_impulse(BodyId id, float strength, glm::vec3 centre, float radius,
                                         float upward_modifier) {
  btRigidBody* rigid = impl_->dynamic_body(id);
  if (!rigid || !(radius > 0.0f)) return;
  const glm::vec3 position = to_glm(rigid->getWorldTransform().getOrigin());
  const float distance = glm::length(position - centre);
  if (distance > radius) return;
  const glm::vec3 away = position - (centre - glm::vec3(0.0f, upward_modifier, 0.0f));
  const float away_length = glm::length(away);
  const glm::vec3 direction = away_length > 1e-6f ? away / away_length : glm::vec3(0.0f, 1.0f, 0.0f);
  rigid->applyCentralImpulse(to_bt(direction * (strength * (1.0f - distance / radius))));
  rigid->activate(true);
}

void PhysicsWorld::step(float dt) { impl_->step(dt); }
const std::vector<ContactBegin>& PhysicsWorld::contact_begins() const { return impl_->begins; }

std::optional<RayHit> PhysicsWorld::ray_cast(glm::vec3 origin, glm::vec3 direction, float max_length) const {
  return impl_->ray_cast(origin, direction, max_length);
}

void PhysicsWorld::set_rays_hit_triggers(bool hit) { impl_->rays_hit_triggers = hit; }

void PhysicsWorld::set_layers_collide(int a, int b, bool collide) {
  if (a < 0 || a > 31 || b < 0 || b > 31) return;
  auto& meeting = impl_->pair_filter.layers_meeting;
  const auto ua = static_cast<std::size_t>(a), ub = static_cast<std::size_t>(b);
  if (collide) {
    meeting[ua] |= 1u << b;
    meeting[ub] |= 1u << a;
  } else {
    meeting[ua] &= ~(1u << b);
    meeting[ub] &= ~(1u << a);
  }
}

std::optional<SweepHit> PhysicsWorld::sweep_capsule(glm::vec3 from, glm::vec3 to, float radius, float height,
                                                    BodyId ignore, int layer) const {
  return impl_->sweep_capsule(from, to, radius, height, ignore, layer);
}

std::vector<ShapeRef> PhysicsWorld::sphere_overlap(glm::vec3 centre, float radius) const {
  return impl_->sphere_overlap(centre, radius);
}

std::size_t PhysicsWorld::body_count() const { return impl_->live_count; }

}  // namespace horde::physics
