#pragma once
// Turns a ShapeDesc into a Bullet collision shape. Internal to platform/physics: it includes
// Bullet, PhysicsWorld.h does not.

#include <memory>
#include <vector>

#include <btBulletCollisionCommon.h>

#include "physics/PhysicsWorld.h"

namespace horde::physics {

inline btVector3 to_bt(glm::vec3 v) { return {v.x, v.y, v.z}; }
inline btQuaternion to_bt(glm::quat q) { return {q.x, q.y, q.z, q.w}; }
inline glm::vec3 to_glm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline glm::quat to_glm(const btQuaternion& q) { return {q.w(), q.x(), q.y(), q.z()}; }

/// Everything a body's Bullet shapes point into; lives as long as the body. Shapes keep raw
/// pointers to the mesh and height arrays, so those are held by pointer and never reallocated.
struct ShapeStorage {
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btTriangleIndexVertexArray>> meshes;
  std::vector<std::unique_ptr<std::vector<glm::vec3>>> vertices;
  std::vector<std::unique_ptr<std::vector<std::uint32_t>>> indices;
  std::vector<std::unique_ptr<std::vector<float>>> heights;
};

struct BuiltShape {
  btCollisionShape* shape = nullptr;  ///< Owned by the storage; nullptr when the desc is unusable.
  btTransform local;                  ///< Pose of the Bullet shape in body space.
};

/// Builds the shape into `storage`. Returns a null shape for data Bullet cannot take (an empty
/// or out-of-range mesh, a height field whose sample count does not match rows * cols).
BuiltShape build_shape(const ShapeDesc& desc, ShapeStorage& storage);

}  // namespace horde::physics
