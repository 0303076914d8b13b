/*
 * Builds triangle meshes on the CPU: unit-sized primitives, height fields and terrain patches, and
 * merges of parts into one mesh. The generators fill a Builder with interleaved vertices, six
 * floats for position and normal, and take the result out through finish or finish_solid, which
 * settle the winding from the normals. Solid shapes also carry a record of their pieces: distinct
 * points, a box matrix and end offsets. append_geometry shifts those offsets as it merges, so its
 * order of reading sizes before appending matters.
 */
#include "render/Geometry.h"

#include <algorithm>
#include <cmath>

namespace horde::render {

namespace {

constexpr float kPi = 3.14159265358979f;

struct Builder {
  GeometryData g;
  // Returns the new vertex's index: after the first insert the array holds 6 floats, and 6 / 6 - 1
  // = 0. The normal may have any length except zero, which cannot be normalised.
  std::uint32_t vertex(glm::vec3 p, glm::vec3 n) {
    n = glm::normalize(n);
    g.vertices.insert(g.vertices.end(), {p.x, p.y, p.z, n.x, n.y, n.z});
    return static_cast<std::uint32_t>(g.vertices.size() / 6 - 1);
  }
  void triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) { g.indices.insert(g.indices.end(), {a, b, c}); }
  // The corners must run round the outline, in either direction; the split is along the diagonal
  // a-c.
  void quad(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    triangle(a, b, c);
    triangle(a, c, d);
  }
  glm::vec3 position(std::uint32_t i) const {
    return {g.vertices[i * 6], g.vertices[i * 6 + 1], g.vertices[i * 6 + 2]};
  }
  glm::vec3 normal(std::uint32_t i) const {
    return {g.vertices[i * 6 + 3], g.vertices[i * 6 + 4], g.vertices[i * 6 + 5]};
  }

  // Winds every triangle to face along its vertex normals, so the generators below need not
  // care about order and back-face culling holds for all of them.
  GeometryData finish() {
    wind();
    // Moves the mesh out, so a Builder is spent after finish or finish_solid.
    return std::move(g);
  }
  // The same for a closed convex shape, which is one solid piece.
  GeometryData finish_solid(bool box = false) {
    wind();
    // The unit cube is its own box, hence the identity. The zero matrix marks a solid that is not
    // a box, and append_geometry tests for that same value.
    g.solid_boxes = {box ? glm::mat4(1.0f) : glm::mat4(0.0f)};
    std::vector<glm::vec3> corners;
    for (std::uint32_t i = 0; i < g.vertices.size() / 6; ++i) corners.push_back(position(i));
    auto before = [](glm::vec3 a, glm::vec3 b) {
      return a.x != b.x ? a.x < b.x : a.y != b.y ? a.y < b.y : a.z < b.z;
    };
    // Sorting puts equal positions side by side, as std::unique drops only neighbours. A box's 24
    // vertices shrink to 8 corners this way. The comparison is exact, so points that differ by
    // rounding stay apart.
    std::sort(corners.begin(), corners.end(), before);
    corners.erase(std::unique(corners.begin(), corners.end()), corners.end());
    g.solid_points = std::move(corners);
    // Ends are one past a piece's last entry; with a single piece they equal the totals.
    g.solid_ends = {static_cast<std::uint32_t>(g.solid_points.size())};
    g.solid_index_ends = {static_cast<std::uint32_t>(g.indices.size())};
    g.only_solids = true;
    return std::move(g);
  }

 private:
  // Compares the direction a triangle faces, from the cross product of two edges, with the sum of
  // its vertex normals, and swaps two corners where they oppose. A triangle with no area gives a
  // zero cross product and is left as it is.
  void wind() {
    for (std::size_t t = 0; t + 2 < g.indices.size(); t += 3) {
      const auto a = g.indices[t], b = g.indices[t + 1], c = g.indices[t + 2];
      const glm::vec3 face = glm::cross(position(b) - position(a), position(c) - position(a));
      if (glm::dot(face, normal(a) + normal(b) + normal(c)) < 0.0f) std::swap(g.indices[t + 1], g.indices[t + 2]);
    }
  }
};

// A ring of `slices` + 1 vertices (the seam is doubled) round the y axis, facing outwards.
void ring(Builder& b, float y, float radius, int slices) {
  for (int i = 0; i <= slices; ++i) {
    const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(slices);
    const glm::vec3 dir(std::cos(a), 0.0f, std::sin(a));
    b.vertex(glm::vec3(dir.x * radius, y, dir.z * radius), dir);
  }
}

// Joins two rings of slices + 1 consecutive vertices that start at the same angle. The doubled
// seam vertex lets u + 1 run to the end without wrapping back to the start.
void connect_rings(Builder& b, std::uint32_t first, std::uint32_t second, int slices) {
  for (int i = 0; i < slices; ++i) {
    const auto u = static_cast<std::uint32_t>(i);
    b.quad(first + u, first + u + 1, second + u + 1, second + u);
  }
}

}  // namespace

GeometryData box_geometry() {
  Builder b;
  for (int axis = 0; axis < 3; ++axis) {
    for (float sign : {-1.0f, 1.0f}) {
      glm::vec3 n(0.0f);
      n[axis] = sign;
      // u has to be perpendicular to n, so the y faces use x and the others use y. The cross
      // product then gives the second edge direction at unit length. Faces share no vertices,
      // which keeps their normals flat.
      const glm::vec3 u = axis == 1 ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
      const glm::vec3 v = glm::cross(n, u);
      const glm::vec3 c = n * 0.5f;
      const auto i0 = b.vertex(c - u * 0.5f - v * 0.5f, n);
      const auto i1 = b.vertex(c + u * 0.5f - v * 0.5f, n);
      const auto i2 = b.vertex(c + u * 0.5f + v * 0.5f, n);
      const auto i3 = b.vertex(c - u * 0.5f + v * 0.5f, n);
      b.quad(i0, i1, i2, i3);
    }
  }
  return b.finish_solid(true);
}

// A sphere of diameter 1, laid out as stacks + 1 rows of slices + 1 vertices. Both counts divide
// angles, so they must be positive.
GeometryData sphere_geometry(int slices, int stacks) {
  Builder b;
  for (int s = 0; s <= stacks; ++s) {
    // Runs from 0 at the bottom pole to pi at the top; with 8 stacks, row 4 is the equator.
    const float phi = kPi * static_cast<float>(s) / static_cast<float>(stacks);
    for (int i = 0; i <= slices; ++i) {
      const float theta = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(slices);
      const glm::vec3 n(std::sin(phi) * std::cos(theta), -std::cos(phi), std::sin(phi) * std::sin(theta));
      b.vertex(n * 0.5f, n);
    }
  }
  const auto row = static_cast<std::uint32_t>(slices + 1);
  for (int s = 0; s < stacks; ++s)
    connect_rings(b, static_cast<std::uint32_t>(s) * row, static_cast<std::uint32_t>(s + 1) * row, slices);
  // Pole rows collapse to points; their degenerate triangles cost little and draw nothing.
  return b.finish_solid();
}

// A cylinder of diameter 1 and height 1 about the y axis. The caps get rim vertices of their own,
// since their normals point along y while those of the side point outwards.
GeometryData cylinder_geometry(int slices) {
  Builder b;
  const auto low = static_cast<std::uint32_t>(b.g.vertices.size() / 6);
  ring(b, -0.5f, 0.5f, slices);
  const auto high = static_cast<std::uint32_t>(b.g.vertices.size() / 6);
  ring(b, 0.5f, 0.5f, slices);
  connect_rings(b, low, high, slices);
  for (float y : {-0.5f, 0.5f}) {
    const glm::vec3 n(0.0f, y * 2.0f, 0.0f);
    const auto centre = b.vertex(glm::vec3(0.0f, y, 0.0f), n);
    std::uint32_t first = 0;
    for (int i = 0; i <= slices; ++i) {
      const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(slices);
      const auto v = b.vertex(glm::vec3(std::cos(a) * 0.5f, y, std::sin(a) * 0.5f), n);
      // Remembers where this cap's rim begins; the fan below counts on from it, and the doubled
      // last vertex closes the circle.
      if (i == 0) first = v;
    }
    for (int i = 0; i < slices; ++i)
      b.triangle(centre, first + static_cast<std::uint32_t>(i), first + static_cast<std::uint32_t>(i) + 1);
  }
  return b.finish_solid();
}

GeometryData capsule_geometry(float length, int slices, int cap_stacks) {
  // The two caps of radius 0.5 already take up a length of 1, so anything shorter becomes a
  // sphere. A length of 2 gives half_straight 0.5: equators at y = -0.5 and 0.5, poles at -1 and
  // 1.
  length = std::max(length, 1.0f);
  const float half_straight = 0.5f * (length - 1.0f);
  Builder b;
  std::vector<std::uint32_t> rings;
  // Bottom cap from the pole up, then the top cap from its equator to the pole.
  for (int s = 0; s <= cap_stacks; ++s) {
    const float phi = 0.5f * kPi * static_cast<float>(s) / static_cast<float>(cap_stacks);  // 0 at the pole
    const float r = 0.5f * std::sin(phi), y = -half_straight - 0.5f * std::cos(phi);
    rings.push_back(static_cast<std::uint32_t>(b.g.vertices.size() / 6));
    for (int i = 0; i <= slices; ++i) {
      const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(slices);
      const glm::vec3 n(std::sin(phi) * std::cos(a), -std::cos(phi), std::sin(phi) * std::sin(a));
      b.vertex(glm::vec3(r * std::cos(a), y, r * std::sin(a)), n);
    }
  }
  // Counts down so that the rings continue upwards from the equator to the top pole.
  for (int s = cap_stacks; s >= 0; --s) {
    const float phi = 0.5f * kPi * static_cast<float>(s) / static_cast<float>(cap_stacks);
    const float r = 0.5f * std::sin(phi), y = half_straight + 0.5f * std::cos(phi);
    rings.push_back(static_cast<std::uint32_t>(b.g.vertices.size() / 6));
    for (int i = 0; i <= slices; ++i) {
      const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(slices);
      const glm::vec3 n(std::sin(phi) * std::cos(a), std::cos(phi), std::sin(phi) * std::sin(a));
      b.vertex(glm::vec3(r * std::cos(a), y, r * std::sin(a)), n);
    }
  }
  // Joins neighbouring rings from bottom to top. The pair made of the two equators forms the
  // straight side, which has no height when length is 1.
  for (std::size_t k = 0; k + 1 < rings.size(); ++k) connect_rings(b, rings[k], rings[k + 1], slices);
  auto g = b.finish_solid();
  g.half_extents = glm::vec3(0.5f, 0.5f * length, 0.5f);
  return g;
}

GeometryData plane_geometry() {
  Builder b;
  const glm::vec3 n(0.0f, 1.0f, 0.0f);
  const auto a = b.vertex({-0.5f, 0.0f, -0.5f}, n), c = b.vertex({0.5f, 0.0f, -0.5f}, n);
  const auto d = b.vertex({0.5f, 0.0f, 0.5f}, n), e = b.vertex({-0.5f, 0.0f, 0.5f}, n);
  // This order faces down: the first triangle's edges (1, 0, 0) and (1, 0, 1) cross to (0, -1, 0),
  // against normals pointing up. finish() turns it over.
  b.quad(a, c, d, e);
  auto g = b.finish();
  // The small y extent keeps the flat plane's bounds from having zero thickness.
  g.half_extents = glm::vec3(0.5f, 0.01f, 0.5f);
  g.level = true;
  g.level_fills_bounds = true;
  return g;
}

// Builds a grid with sample (0, 0) at the local origin, columns along x and rows along z. Fewer
// than two rows or columns, or a sample count that does not match, gives an empty mesh.
GeometryData height_field_geometry(int rows, int columns, float cell, const std::vector<float>& heights) {
  Builder b;
  if (rows < 2 || columns < 2 || heights.size() != static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns))
    return b.g;
  // Clamping lets the normals below ask for neighbours beyond the border, where the edge sample
  // stands in for the missing one.
  auto h = [&](int r, int c) {
    r = std::clamp(r, 0, rows - 1);
    c = std::clamp(c, 0, columns - 1);
    return heights[static_cast<std::size_t>(r) * static_cast<std::size_t>(columns) + static_cast<std::size_t>(c)];
  };
  float lo = heights[0], hi = heights[0];
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      // The slope between the neighbours on either side, scaled by 2 * cell to avoid divisions.
      // With cell 1 and ground rising 1 per column, an inner sample gets (-2, 2, 0), which
      // vertex() normalises to lean back against the rise.
      const glm::vec3 n(h(r, c - 1) - h(r, c + 1), 2.0f * cell, h(r - 1, c) - h(r + 1, c));
      b.vertex(glm::vec3(static_cast<float>(c) * cell, h(r, c), static_cast<float>(r) * cell), n);
      lo = std::min(lo, h(r, c));
      hi = std::max(hi, h(r, c));
    }
  }
  for (int r = 0; r + 1 < rows; ++r) {
    for (int c = 0; c + 1 < columns; ++c) {
      const auto i = static_cast<std::uint32_t>(r * columns + c);
      b.quad(i, i + 1, i + 1 + static_cast<std::uint32_t>(columns), i + static_cast<std::uint32_t>(columns));
    }
  }
  auto g = b.finish();
  // Samples sit at cell corners, so 5 columns with cell 2 span 8 units, not 10.
  const glm::vec3 size(static_cast<float>(columns - 1) * cell, hi - lo, static_cast<float>(rows - 1) * cell);
  g.half_extents = 0.5f * size + glm::vec3(0.01f);
  g.bounds_center = glm::vec3(0.5f * size.x, 0.5f * (lo + hi), 0.5f * size.z);
  return g;
}

void append_geometry(GeometryData& into, const GeometryData& part, const glm::mat4& transform, glm::vec3 colour) {
  // Must be worked out before the indices grow: an empty target takes the part's value, and after
  // that one part that is not all solids clears the flag.
  into.only_solids = (into.indices.empty() || into.only_solids) && part.only_solids;
  // The pieces' runs of triangles stay known while every part brings its own.
  const bool runs = into.solid_index_ends.size() == into.solid_ends.size() &&
                    part.solid_index_ends.size() == part.solid_ends.size();
  const auto first_index = static_cast<std::uint32_t>(into.indices.size());
  const auto base = static_cast<std::uint32_t>(into.vertices.size() / 6);
  // The inverse transpose keeps normals perpendicular to surfaces under uneven scale: stretching x
  // by 2 halves a normal's x before it is normalised again.
  const glm::mat3 normal_matrix = glm::transpose(glm::inverse(glm::mat3(transform)));
  const bool mirrored = glm::determinant(glm::mat3(transform)) < 0.0f;
  for (std::size_t v = 0; v + 5 < part.vertices.size(); v += 6) {
    const glm::vec3 p(transform * glm::vec4(part.vertices[v], part.vertices[v + 1], part.vertices[v + 2], 1.0f));
    glm::vec3 n = normal_matrix * glm::vec3(part.vertices[v + 3], part.vertices[v + 4], part.vertices[v + 5]);
    const float length = glm::length(n);
    n = length > 0.0f ? n / length : glm::vec3(0.0f, 1.0f, 0.0f);
    into.vertices.insert(into.vertices.end(), {p.x, p.y, p.z, n.x, n.y, n.z});
    into.colours.insert(into.colours.end(), {colour.r, colour.g, colour.b});
  }
  for (std::size_t i = 0; i + 2 < part.indices.size(); i += 3) {
    // A mirroring scale turns the winding round; keep the outside out.
    into.indices.push_back(base + part.indices[i]);
    into.indices.push_back(base + part.indices[i + (mirrored ? 2 : 1)]);
    into.indices.push_back(base + part.indices[i + (mirrored ? 1 : 2)]);
  }
  // Bounds are measured afresh over the whole merged mesh, so an append costs time in proportion
  // to what is already there.
  glm::vec3 lo(1e30f), hi(-1e30f);
  for (std::size_t v = 0; v + 5 < into.vertices.size(); v += 6) {
    const glm::vec3 p(into.vertices[v], into.vertices[v + 1], into.vertices[v + 2]);
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  // False only when there are no vertices and lo and hi still hold their starting values; the old
  // bounds then stay.
  if (lo.x <= hi.x) {
    into.bounds_center = 0.5f * (lo + hi);
    into.half_extents = 0.5f * (hi - lo) + glm::vec3(0.005f);
  }
  for (const glm::vec3& p : part.solid_points) into.solid_points.push_back(glm::vec3(transform * glm::vec4(p, 1.0f)));
  // The part's ends count from its own first point, so they move up by the points already held:
  // {8} joined by {8} becomes {8, 16}.
  const auto offset = into.solid_ends.empty() ? 0u : into.solid_ends.back();
  for (const auto end : part.solid_ends) into.solid_ends.push_back(offset + end);
  for (const glm::mat4& box : part.solid_boxes)
    into.solid_boxes.push_back(box == glm::mat4(0.0f) ? box : transform * box);
  if (runs) {
    for (const auto end : part.solid_index_ends) into.solid_index_ends.push_back(first_index + end);
  } else {
    // A partial list would no longer match solid_ends entry for entry, so it is dropped. While
    // solid_ends has entries, the unequal sizes keep it dropped in later appends.
    into.solid_index_ends.clear();
  }
}

}  // namespace horde::render

namespace horde::render {

// Builds one patch of the shared height grid, taking one sample in `step`, with a skirt round its
// edges. If `level` is given and p.level is a non-empty rectangle (least x, least z, greatest x,
// greatest z), the cells wholly inside it go to *level instead; otherwise *level is untouched.
GeometryData terrain_patch_geometry(const TerrainPatch& p, GeometryData* level) {
  Builder b;
  const int n = p.resolution;
  auto h = [&](int r, int c) {
    r = std::clamp(r, 0, n - 1);
    c = std::clamp(c, 0, n - 1);
    return (*p.heights)[static_cast<std::size_t>(r) * static_cast<std::size_t>(n) + static_cast<std::size_t>(c)];
  };
  auto colour = [&](float height) {
    // The floor on max_height avoids dividing by zero on flat terrain; heights outside the range
    // take the end colours.
    const float t = std::clamp(height / std::max(p.max_height, 1e-3f), 0.0f, 1.0f);
    return glm::mix(p.low, p.high, t);
  };
  // Vertices along one side: 16 cells at step 4 give 5. cells should be a multiple of step, or the
  // grid stops short of the patch's far edge.
  const int side = p.cells / p.step + 1;
  float lo = h(p.row, p.column), hi = lo;
  for (int i = 0; i < side; ++i) {
    for (int j = 0; j < side; ++j) {
      const int r = p.row + i * p.step, c = p.column + j * p.step;
      // Uses the adjacent samples whatever the step, so patches of different coarseness get the
      // same normal at a sample they share.
      const glm::vec3 normal(h(r, c - 1) - h(r, c + 1), 2.0f * p.cell.x, h(r - 1, c) - h(r + 1, c));
      // The normal's z term is over the row spacing; cells are near square, so one scale serves.
      b.vertex(glm::vec3(static_cast<float>(c) * p.cell.x, h(r, c), static_cast<float>(r) * p.cell.y), normal);
      const glm::vec3 k = colour(h(r, c));
      // Colours must be added in step with vertices, since flat_vertex finds them at v * 3.
      b.g.colours.insert(b.g.colours.end(), {k.r, k.g, k.b});
      lo = std::min(lo, h(r, c));
      hi = std::max(hi, h(r, c));
    }
  }
  const bool split = level && p.level.z > p.level.x && p.level.w > p.level.y;
  Builder flat;
  std::vector<std::uint32_t> moved(split ? static_cast<std::size_t>(side * side) : 0, ~0u);
  // Copies a vertex to the level mesh on first use and remembers its new index in `moved`, where
  // ~0u means not copied yet. Cells that share a corner thus share the copy.
  auto flat_vertex = [&](std::uint32_t v) {
    if (moved[v] == ~0u) {
      moved[v] = flat.vertex(b.position(v), b.normal(v));
      flat.g.colours.insert(flat.g.colours.end(), b.g.colours.begin() + v * 3, b.g.colours.begin() + v * 3 + 3);
    }
    return moved[v];
  };
  for (int i = 0; i + 1 < side; ++i) {
    for (int j = 0; j + 1 < side; ++j) {
      const auto a = static_cast<std::uint32_t>(i * side + j);
      const auto c = a + 1 + static_cast<std::uint32_t>(side), d = a + static_cast<std::uint32_t>(side);
      // a is the corner with the least x and z and c the one with the greatest, so these two
      // decide for the whole cell. A cell that straddles the rectangle's border stays in the
      // patch.
      const glm::vec3 near_corner = b.position(a), far_corner = b.position(c);
      if (split && near_corner.x >= p.level.x && near_corner.z >= p.level.y && far_corner.x <= p.level.z &&
          far_corner.z <= p.level.w) {
        flat.quad(flat_vertex(a), flat_vertex(a + 1), flat_vertex(c), flat_vertex(d));
      } else {
        b.quad(a, a + 1, c, d);
      }
    }
  }
  if (split) {
    *level = flat.finish();
    // These shadow the patch's own lo and hi, which must survive for the bounds at the end.
    glm::vec3 lo(1e30f), hi(-1e30f);
    for (std::size_t v = 0; v + 5 < level->vertices.size(); v += 6) {
      const glm::vec3 q(level->vertices[v], level->vertices[v + 1], level->vertices[v + 2]);
      lo = glm::min(lo, q);
      hi = glm::max(hi, q);
    }
    // If no cell lay wholly inside the rectangle, the level mesh is empty and is not marked level.
    if (lo.x <= hi.x) {
      level->bounds_center = 0.5f * (lo + hi);
      level->half_extents = 0.5f * (hi - lo) + glm::vec3(0.01f);
      level->level = true;
    }
  }
  // The skirt: each edge dropped `skirt` metres, facing out, so a coarser neighbour's gap shows
  // ground, not sky.
  const glm::vec3 outward[4] = {{0, 0, -1}, {1, 0, 0}, {0, 0, 1}, {-1, 0, 0}};
  // The skirt covers the gap where this patch's edge runs above a coarser neighbour's. A stretch
  // whose samples are all held at one height that no sample of the edge goes below, over every
  // span a neighbour may draw it with, runs at or under any line the neighbour draws there: the
  // neighbour's skirt covers that gap, and none hangs here (one under level ground faces the
  // view and costs its whole area, unseen). Edges of the whole terrain keep theirs.
  const int coarse = std::max(p.coarsest_step, p.step);
  // Tells whether the skirt under one stretch of edge can be left out. Different end heights, or
  // an edge of the whole terrain, rule that out at once.
  auto low_edge = [&](int r0, int c0, int r1, int c1) {
    if (h(r0, c0) != h(r1, c1)) return false;
    const bool along_row = r0 == r1;
    if (along_row ? (r0 <= 0 || r0 >= n - 1) : (c0 <= 0 || c0 >= n - 1)) return false;
    const int base = along_row ? p.column : p.row;
    const int from = along_row ? std::min(c0, c1) : std::min(r0, r1), to = along_row ? std::max(c0, c1) : std::max(r0, r1);
    // Widens the stretch outwards to multiples of the coarsest step, counted from the patch's
    // start. With base 0 and coarse 4, samples 5 to 6 become 4 to 8; the far end is held within
    // the grid.
    const int a = base + ((from - base) / coarse) * coarse;
    const int z = std::min(base + ((to - base + coarse - 1) / coarse) * coarse, n - 1);
    const float held = h(r0, c0);
    for (int k = a; k <= z; ++k) {
      const float v = along_row ? h(r0, k) : h(k, c0);
      // Every sample of the stretch itself at the height: this patch's own line is exact there.
      if (v < held || (k >= from && k <= to && v != held)) return false;
    }
    return true;
  };
  // Walks the edges in the order of `outward`: first row, last column, last row, first column.
  for (int e = 0; e < 4; ++e) {
    std::uint32_t prev_top = 0, prev_bottom = 0;
    int prev_r = 0, prev_c = 0;
    for (int k = 0; k < side; ++k) {
      int i = 0, j = 0;
      if (e == 0) {
        i = 0;
        j = k;
      } else if (e == 1) {
        i = k;
        j = side - 1;
      } else if (e == 2) {
        i = side - 1;
        j = side - 1 - k;
      } else {
        i = side - 1 - k;
        j = 0;
      }
      const int r = p.row + i * p.step, c = p.column + j * p.step;
      const glm::vec3 top(static_cast<float>(c) * p.cell.x, h(r, c), static_cast<float>(r) * p.cell.y);
      // Skirt vertices are new ones, because they need the outward normal rather than the
      // ground's.
      const auto t = b.vertex(top, outward[e]);
      const auto d = b.vertex(top - glm::vec3(0.0f, p.skirt, 0.0f), outward[e]);
      const glm::vec3 kc = colour(h(r, c)) * 0.8f;
      b.g.colours.insert(b.g.colours.end(), {kc.r, kc.g, kc.b, kc.r, kc.g, kc.b});
      // The first sample has no predecessor to join. A left-out quad still leaves its vertices in
      // place, so the indices and colours stay aligned.
      if (k > 0 && !low_edge(prev_r, prev_c, r, c)) b.quad(prev_top, t, d, prev_bottom);
      prev_r = r;
      prev_c = c;
      prev_top = t;
      prev_bottom = d;
    }
  }
  auto g = b.finish();
  const float x0 = static_cast<float>(p.column) * p.cell.x, z0 = static_cast<float>(p.row) * p.cell.y;
  // Height takes in the skirt: with lo 2, hi 6 and skirt 1 the size is 5 and the centre 3.5,
  // covering 1 to 6. Cells moved to *level count here too.
  const glm::vec3 size(static_cast<float>(p.cells) * p.cell.x, hi - lo + p.skirt,
                       static_cast<float>(p.cells) * p.cell.y);
  g.half_extents = 0.5f * size + glm::vec3(0.01f);
  g.bounds_center = glm::vec3(x0 + 0.5f * size.x, 0.5f * (lo - p.skirt + hi), z0 + 0.5f * size.z);
  return g;
}

}  // namespace horde::render
