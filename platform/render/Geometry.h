#pragma once
// Unit shapes on the CPU, ready for a vertex buffer: position and normal per vertex, triangles
// wound counter-clockwise seen from outside in right-handed terms. Every shape is centred on
// its local origin and fits a 1 x 1 x 1 box, except the capsule (1 x length x 1) and the height
// field (its samples in metres).

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

namespace horde::render {

struct GeometryData {
  std::vector<float> vertices;  // x, y, z, nx, ny, nz
  std::vector<std::uint32_t> indices;
  std::vector<float> colours;    // r, g, b per vertex; empty: white
  glm::vec3 half_extents{0.5f};  // local bounds, centred on bounds_center
  glm::vec3 bounds_center{0.0f};
  // The closed convex pieces the shape is made of, each by its corners: piece i is
  // solid_points[solid_ends[i - 1] .. solid_ends[i]). Drawn opaque, a piece covers all of its
  // outline on screen, which is what lets it hide what lies behind it. Open shapes have none.
  std::vector<glm::vec3> solid_points;
  std::vector<std::uint32_t> solid_ends;
  // Per piece: for a box, the matrix that takes the unit cube (-0.5 to 0.5) onto it, which tells
  // how deep the box's front is at any point of its outline; zero for other pieces.
  std::vector<glm::mat4> solid_boxes;
  // Per piece, where its triangles end in `indices`: piece i's are the run from the end of
  // piece i - 1's. Empty when the pieces' triangles are not so laid out.
  std::vector<std::uint32_t> solid_index_ends;
  bool only_solids = false;  // every triangle belongs to one of the pieces
  bool level = false;        // a flat face at bounds_center.y facing up (ground held flat)
  // The level face fills its bounds in x and z exactly (a plane): seen from above, it hides
  // what lies behind it as a box's top face would.
  bool level_fills_bounds = false;
};

GeometryData box_geometry();
GeometryData sphere_geometry(int slices = 16, int stacks = 10);
GeometryData cylinder_geometry(int slices = 20);
/// Radius 0.5; `length` the full height, caps included (at least 1).
GeometryData capsule_geometry(float length, int slices = 14, int cap_stacks = 4);
GeometryData plane_geometry();
/// `part` moved by `transform` (normals too) and painted `colour`, appended to `into`; the
/// bounds of `into` are recomputed, and `part`'s solid pieces join those of `into`.
void append_geometry(GeometryData& into, const GeometryData& part, const glm::mat4& transform, glm::vec3 colour);

/// Sample (column c, row r) at (c * cell, heights[r * columns + c], r * cell).
GeometryData height_field_geometry(int rows, int columns, float cell_size, const std::vector<float>& heights);

/// One square patch of a terrain's samples (resolution x resolution, row-major, sample (r, c)
/// at (c * cell.x, height, r * cell.y)) at a level of detail: every `step`-th sample from
/// (row, column) over `cells` cells per side, with vertex colours from `low` to `high` by
/// height and a skirt `skirt` metres deep round its edge that hides cracks against coarser
/// neighbours.
struct TerrainPatch {
  const std::vector<float>* heights;
  int resolution;
  glm::vec2 cell;
  int row, column, cells, step;
  int coarsest_step = 1;  // the widest step any patch of the terrain samples its edges at
  float skirt, max_height;
  glm::vec3 low, high;
  // Ground held level (x0, z0, x1, z1 in metres of the terrain's own space; empty: none): cells
  // wholly inside go to a geometry of their own, which a floor over it can hide.
  glm::vec4 level{0.0f};
};
/// The patch; with `level` given, the cells inside patch.level go there instead, marked level.
GeometryData terrain_patch_geometry(const TerrainPatch& patch, GeometryData* level = nullptr);

}  // namespace horde::render
