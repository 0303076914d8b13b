/*
 * Walks every object of a built scene once, adding up particle limits, rigid bodies and terrain
 * samples, and throws through the load context as soon as a total passes its bound. Colliders
 * can't be judged one at a time, so the walk turns each into a world-space box with a body, a kind
 * and a layer, and the boxes are compared after it ends. The loader must have created the objects
 * and read their fields first, since parents, poses and sizes all feed the result. Nothing tests
 * the active flag, so objects that start inactive count too.
 */
#include "scene/SceneBounds.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/Effects.h"
#include "platform/Graphics.h"
#include "platform/Physics.h"
#include "platform/SceneObject.h"
#include "scene/ComponentRegistry.h"

namespace horde {

namespace {

// Works on a copy because the caller's context is const and names no particular object.
[[noreturn]] void fail_at(const LoadContext& context, const SceneObject& object, const std::string& message) {
  LoadContext c = context;
  c.object = object.name();
  c.fail(message);
}

// Colliders and the bodies they make, as the physics will: what meets what ------------------------

enum class Kind { Static, Kinematic, Dynamic };

struct Extent {
  Vec3 lo, hi;
  // Compared by address only: the owning RigidBody, or the collider itself when there is none.
  const void* body;  // shapes of one body never meet
  Kind kind;
  bool trigger;
  int layer;
  const SceneObject* object;
};

// The nearest body wins, starting with the object itself, so a child's collider joins its parent's
// body unless the child has its own.
const RigidBody* owning_body(const SceneObject& o) {
  for (const SceneObject* p = &o; p; p = p->parent()) {
    if (const auto* rb = p->find<RigidBody>()) return rb;
  }
  return nullptr;
}

// The world box round a local box (centre, half extents) under the object's matrix.
void world_box(const glm::mat4& m, Vec3 centre, Vec3 half, Vec3& lo, Vec3& hi) {
  const Vec3 c = Vec3(m * glm::vec4(centre, 1.0f));
  Vec3 e(0.0f);
  // Summing absolute matrix columns keeps the box enclosing under rotation: half extents (2, 1, 1)
  // turned 45 degrees about y give x = 0.707 * 2 + 0.707 * 1, about 2.12.
  for (int j = 0; j < 3; ++j) e += glm::abs(Vec3(m[j])) * half[j];
  lo = c - e;
  hi = c + e;
}

Extent extent_of(const Collider& c) {
  const SceneObject& o = c.object();
  Extent x{};
  x.object = &o;
  x.trigger = c.is_trigger;
  x.layer = c.layer;
  if (const RigidBody* rb = owning_body(o)) {
    x.body = rb;
    x.kind = rb->is_kinematic ? Kind::Kinematic : Kind::Dynamic;
  } else {
    // Without a RigidBody each collider is its own body, so two on one object are not exempt from
    // meeting.
    x.body = &c;
    const bool fixed = c.shape == ColliderShape::Mesh || c.shape == ColliderShape::HeightField;
    // Kinematic lets a bodiless box trigger meet a static mesh, while two bodiless solids still
    // never count as a pair.
    x.kind = fixed ? Kind::Static : Kind::Kinematic;
  }
  Vec3 lo(0.0f), hi(0.0f);
  switch (c.shape) {
    case ColliderShape::Box:
      lo = -c.size * 0.5f, hi = c.size * 0.5f;
      break;
    case ColliderShape::Sphere:
      lo = Vec3(-c.radius), hi = Vec3(c.radius);
      break;
    case ColliderShape::Capsule: {
      // The half height never drops below the radius: height 1 with radius 0.75 gives 0.75, not
      // 0.5.
      const Vec3 half(c.radius, std::max(c.height * 0.5f, c.radius), c.radius);
      lo = -half, hi = half;
      break;
    }
    case ColliderShape::Mesh:
      // Starting from a real vertex keeps the local origin out of the box; an empty mesh stays a
      // point.
      if (!c.vertices.empty()) lo = hi = c.vertices.front();
      for (Vec3 v : c.vertices) lo = glm::min(lo, v), hi = glm::max(hi, v);
      break;
    case ColliderShape::HeightField: {
      float low = 0.0f, high = 0.0f;
      if (!c.heights.empty()) {
        const auto [a, b] = std::minmax_element(c.heights.begin(), c.heights.end());
        low = *a, high = *b;
      }
      lo = Vec3(0.0f, low, 0.0f);
      // Samples sit at cell corners, so 5 columns with cell size 2 span 8; no columns or one gives
      // zero width.
      hi = Vec3(std::max(c.columns - 1, 0) * c.cell_size, high, std::max(c.rows - 1, 0) * c.cell_size);
      break;
    }
  }
  // Height fields and most meshes are not centred on their origin, so the midpoint of lo and hi is
  // added to the collider's own centre.
  world_box(o.world_matrix(), c.center + (lo + hi) * 0.5f, (hi - lo) * 0.5f, x.lo, x.hi);
  return x;
}

// The physics world's rule (PhysicsWorld.h): a trigger meets a solid when one of the two bodies
// moves; two solids meet when one is dynamic; ignored layer pairs never meet.
bool meet(const Extent& a, const Extent& b, const SceneSettings& settings) {
  if (a.body == b.body || (a.trigger && b.trigger)) return false;
  for (const auto& [p, q] : settings.physics.ignored_layer_pairs) {
    if ((p == a.layer && q == b.layer) || (p == b.layer && q == a.layer)) return false;
  }
  if (a.trigger || b.trigger) return a.kind != Kind::Static || b.kind != Kind::Static;
  return a.kind == Kind::Dynamic || b.kind == Kind::Dynamic;
}

// Strict comparisons: boxes that only share a face, such as crates standing side by side, do not
// overlap.
bool overlap(const Extent& a, const Extent& b) {
  return a.lo.x < b.hi.x && b.lo.x < a.hi.x && a.lo.y < b.hi.y && b.lo.y < a.hi.y && a.lo.z < b.hi.z &&
         b.lo.z < a.hi.z;
}

// Sweep and prune along the axis the colliders spread most on, stopping at the bound: the count
// costs no more than the pairs it is allowed to find, plus the boxes that share the sweep axis.
void check_overlaps(std::vector<Extent> extents, const SceneSettings& settings, const LoadContext& context) {
  // Also keeps the mean below from dividing by zero.
  if (extents.size() < 2) return;
  Vec3 mean(0.0f), spread(0.0f);
  for (const Extent& e : extents) mean += (e.lo + e.hi) * 0.5f;
  mean /= static_cast<float>(extents.size());
  for (const Extent& e : extents) spread += glm::abs((e.lo + e.hi) * 0.5f - mean);
  const int axis = spread.x >= spread.y && spread.x >= spread.z ? 0 : (spread.y >= spread.z ? 1 : 2);
  // Ordering by the lower edge lets the inner loop stop at the first box starting at or past a's
  // upper edge, as all later ones do too.
  std::sort(extents.begin(), extents.end(), [axis](const Extent& a, const Extent& b) { return a.lo[axis] < b.lo[axis]; });
  std::size_t pairs = 0;
  for (std::size_t i = 0; i < extents.size(); ++i) {
    const Extent& a = extents[i];
    for (std::size_t j = i + 1; j < extents.size() && extents[j].lo[axis] < a.hi[axis]; ++j) {
      const Extent& b = extents[j];
      if (!overlap(a, b) || !meet(a, b, settings)) continue;
      // Exactly kMaxOverlappingPairs is accepted; the next pair throws, which also ends the sweep
      // early.
      if (++pairs > kMaxOverlappingPairs) {
        fail_at(context, *a.object,
                "colliders overlap in more than " + std::to_string(kMaxOverlappingPairs) +
                    " pairs where the scene starts (this one and '" + b.object->name() +
                    "' among them), the most a scene may have: each pair costs the physics every step");
      }
    }
  }
}

}  // namespace

void check_scene_bounds(const RunningScene& scene, const SceneSettings& settings, const LoadContext& context) {
  long long particles = 0, terrain_samples = 0;
  std::size_t rigid_bodies = 0, terrains = 0;
  std::vector<Extent> extents;
  for (const auto& o : scene.objects()) {
    for (const auto& c : o->components()) {
      if (dynamic_cast<const ParticleEffect*>(c.get())) {
        // Read through the declaration, as the dump does: the count is the emitter's own setting.
        nlohmann::ordered_json value;
        detail::FieldOut out(value);
        ComponentRegistry::instance().info_of(*c).field("maxParticles")->dump(*c, out);
        particles += value.get<long long>();
        // Tested after each addition, so the error names the object that crossed the bound.
        if (particles > kMaxSceneParticles) {
          fail_at(context, *o,
                  "the scene's particle effects come to more than " + std::to_string(kMaxSceneParticles) +
                      " maxParticles together, the most a scene may have");
        }
      } else if (dynamic_cast<const RigidBody*>(c.get())) {
        if (++rigid_bodies > kMaxRigidBodies) {
          fail_at(context, *o,
                  "the scene has more than " + std::to_string(kMaxRigidBodies) +
                      " rigid bodies, the most a scene may have");
        }
      } else if (const auto* t = dynamic_cast<const Terrain*>(c.get())) {
        // Widened before multiplying so a large resolution cannot overflow int. Four terrains of
        // 513 come to 1,052,676 samples, exactly the bound, and pass.
        terrain_samples += static_cast<long long>(t->resolution) * t->resolution;
        if (++terrains > kMaxTerrains) {
          fail_at(context, *o,
                  "the scene has more than " + std::to_string(kMaxTerrains) + " terrains, the most a scene may have");
        }
        if (terrain_samples > kMaxTerrainSamples) {
          fail_at(context, *o,
                  "the scene's terrains come to more than " + std::to_string(kMaxTerrainSamples) +
                      " samples together (resolution x resolution each), the most a scene may have");
        }
      } else if (const auto* collider = dynamic_cast<const Collider*>(c.get())) {
        extents.push_back(extent_of(*collider));
      }
    }
  }
  check_overlaps(std::move(extents), settings, context);
}

}  // namespace horde
