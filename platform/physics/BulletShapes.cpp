/*
 * Builds Bullet collision shapes from plain descriptions, along with the local transform to place
 * them by. Bullet reads mesh and height data through pointers, so that data is first copied into
 * the caller's storage, which must outlive the shapes. A description that cannot be built yields a
 * null shape, which callers have to check for. The small helpers at the end fill in descriptions
 * for the simple kinds.
 */
#include "physics/BulletShapes.h"

#include <algorithm>

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

namespace horde::physics {

namespace {

// Returns null for an empty list, a count not divisible by three or an index past the vertices,
// before anything is added to storage.
btCollisionShape* build_mesh(const ShapeDesc& desc, ShapeStorage& storage) {
  if (desc.indices.empty() || desc.indices.size() % 3 != 0) return nullptr;
  const auto vertex_count = desc.vertices.size();
  if (std::any_of(desc.indices.begin(), desc.indices.end(), [&](std::uint32_t i) { return i >= vertex_count; }))
    return nullptr;

  // Each copy has its own heap allocation, so the pointers given to Bullet stay valid when storage
  // grows.
  auto& vertices = *storage.vertices.emplace_back(std::make_unique<std::vector<glm::vec3>>(desc.vertices));
  auto& indices = *storage.indices.emplace_back(std::make_unique<std::vector<std::uint32_t>>(desc.indices));

  btIndexedMesh mesh;
  mesh.m_numTriangles = static_cast<int>(indices.size() / 3);
  mesh.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(indices.data());
  mesh.m_triangleIndexStride = 3 * sizeof(std::uint32_t);
  mesh.m_indexType = PHY_INTEGER;
  mesh.m_numVertices = static_cast<int>(vertices.size());
  mesh.m_vertexBase = reinterpret_cast<const unsigned char*>(vertices.data());
  mesh.m_vertexStride = sizeof(glm::vec3);
  mesh.m_vertexType = PHY_FLOAT;

  auto& array = storage.meshes.emplace_back(std::make_unique<btTriangleIndexVertexArray>());
  array->addIndexedMesh(mesh, PHY_INTEGER);
  return new btBvhTriangleMeshShape(array.get(), /*useQuantizedAabbCompression=*/true);
}

}  // namespace

BuiltShape build_shape(const ShapeDesc& desc, ShapeStorage& storage) {
  BuiltShape built;
  built.local = btTransform(to_bt(desc.local_rotation), to_bt(desc.local_position));
  btCollisionShape* shape = nullptr;

  switch (desc.kind) {
    case ShapeKind::Box:
      // Each half extent is kept at 1e-3 or more, so a flat box still has some thickness.
      shape = new btBoxShape(to_bt(glm::max(desc.half_extents, glm::vec3(1e-3f))));
      break;
    case ShapeKind::Sphere:
      shape = new btSphereShape(std::max(desc.radius, 1e-3f));
      break;
    case ShapeKind::Capsule: {
      // Bullet's capsule height is the straight part between the two cap centres.
      const float radius = std::max(desc.radius, 1e-3f);
      // A height of 2 with radius 0.5 leaves a straight part of 1. A height below the two caps
      // gives 0, which is a sphere.
      shape = new btCapsuleShape(radius, std::max(desc.height - 2.0f * radius, 0.0f));
      break;
    }
    case ShapeKind::TriangleMesh:
      shape = build_mesh(desc, storage);
      break;
    case ShapeKind::HeightField: {
      // Leaves shape null. Past this check there are at least four samples, so the minimum and
      // maximum exist.
      if (desc.rows < 2 || desc.cols < 2 || desc.heights.size() != static_cast<std::size_t>(desc.rows) * desc.cols)
        break;
      auto& heights = *storage.heights.emplace_back(std::make_unique<std::vector<float>>(desc.heights));
      const auto [lo, hi] = std::minmax_element(heights.begin(), heights.end());
      const float min_height = *lo;
      // A flat field would have an empty height range; this gives it a thin one.
      const float max_height = std::max(*hi, min_height + 1e-3f);
      auto* field = new btHeightfieldTerrainShape(desc.cols, desc.rows, heights.data(), min_height, max_height,
                                                  /*upAxis=*/1, /*flipQuadEdges=*/false);
      field->setLocalScaling(btVector3(desc.cell_size, 1.0f, desc.cell_size));
      shape = field;
      // Bullet centres the field on its bounds; shift it so sample (0, 0) at height 0 sits on
      // the shape's local origin.
      const btVector3 centre(0.5f * (desc.cols - 1) * desc.cell_size, 0.5f * (min_height + max_height),
                             0.5f * (desc.rows - 1) * desc.cell_size);
      // Multiplied on the right, so the shift follows the shape's own rotation. With 3 columns of
      // cell size 2 it is 0.5 * 2 * 2 = 2 along x.
      built.local = built.local * btTransform(btQuaternion::getIdentity(), centre);
      break;
    }
  }

  // Storage receives successful shapes only; the result carries a plain pointer to the same
  // object.
  if (shape) storage.shapes.emplace_back(shape);
  built.shape = shape;
  return built;
}

ShapeDesc box_shape(glm::vec3 half_extents, std::uint64_t user) {
  ShapeDesc desc;
  desc.kind = ShapeKind::Box;
  desc.half_extents = half_extents;
  desc.user = user;
  return desc;
}

ShapeDesc sphere_shape(float radius, std::uint64_t user) {
  ShapeDesc desc;
  desc.kind = ShapeKind::Sphere;
  desc.radius = radius;
  desc.user = user;
  return desc;
}

ShapeDesc capsule_shape(float radius, float height, std::uint64_t user) {
  ShapeDesc desc;
  desc.kind = ShapeKind::Capsule;
  desc.radius = radius;
  desc.height = height;
  desc.user = user;
  return desc;
}

}  // namespace horde::physics
