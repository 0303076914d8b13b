#pragma once
// Shapes on the GPU, made on first use and kept: unit shapes at three levels of detail (and the
// shadow map's), meshes baked from their parts into one vertex-coloured mesh per distinct
// description, and height fields following their collider's samples.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include <glm/glm.hpp>

#include "platform/Mesh.h"
#include "render/Geometry.h"
#include "render/GlHandle.h"

namespace horde {
class Collider;
}

namespace horde::render {

/// A mesh in buffers: positions and normals, vertex colours (white for unit shapes), indices,
/// and a vertex array with the instance attributes (model matrix at 2 to 5, colour at 6) enabled.
struct GpuGeometry {
  GlVertexArray vao;
  GlBuffer vertices, indices, colours;
  int count = 0;  // indices
  glm::vec3 half_extents{0.5f};
  glm::vec3 bounds_center{0.0f};
  std::vector<glm::vec3> solid_points;  // as GeometryData's: what hides things behind it
  std::vector<std::uint32_t> solid_ends;
  std::vector<glm::mat4> solid_boxes;
  std::vector<std::uint32_t> solid_index_ends;
  bool only_solids = false;
  bool level = false;
  bool level_fills_bounds = false;

  static std::unique_ptr<GpuGeometry> upload(const GeometryData& data);
  /// What the culling and occlusion steps read of `data`, with no GL objects (upload() adds them).
  static std::unique_ptr<GpuGeometry> describe(const GeometryData& data);
};

/// Levels of detail: near, far, tiny, and the shadow map's.
using LevelsOfDetail = std::array<const GpuGeometry*, 4>;

class GeometryCache {
 public:
  /// A unit shape at `level` (0 near, 1 far, 2 tiny); `size` becomes the scale that stretches it.
  const GpuGeometry* unit(Mesh::Shape shape, glm::vec3& size, int level);
  /// The shape's levels, `size` as above.
  LevelsOfDetail unit_levels(Mesh::Shape shape, glm::vec3& size);
  /// A mesh of parts baked into one; nullptr when it cannot be (a height field among its parts)
  /// or when the scene has made too many distinct ones (then it is drawn part by part).
  const LevelsOfDetail* composite(const Mesh& mesh);
  /// The mesh of a height-field collider's samples, rebuilt when they change.
  const GpuGeometry* height_field(const Collider& collider);

 private:
  struct Composite {
    Mesh::Shape shape;  // the description it was baked from
    glm::vec3 size, center, colour;
    bool draw_shape;
    std::vector<Mesh::Part> parts;
    LevelsOfDetail lod{};
    std::array<std::unique_ptr<GpuGeometry>, 4> owned;
  };
  struct HeightField {
    std::vector<float> heights;
    int rows = 0, columns = 0;
    float cell = 0.0f;
    std::unique_ptr<GpuGeometry> geometry;
  };
  // Kind, level, and for capsules the length over the width in tenths.
  std::map<std::tuple<Mesh::Shape, int, int>, std::unique_ptr<GpuGeometry>> units_;
  std::map<std::uint64_t, std::vector<std::unique_ptr<Composite>>> composites_;
  std::size_t composite_count_ = 0;
  std::map<const Collider*, HeightField> height_fields_;
};

}  // namespace horde::render
