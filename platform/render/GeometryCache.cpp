/*
 * Turns shape descriptions into buffers and hands out raw pointers that the cache goes on owning.
 * Single shapes go through unit(), which leaves the stretching to the caller's scale; meshes of
 * parts go through composite(), which bakes size, place, turn and colour into the vertices;
 * height_field() follows one collider's samples. All three build a GeometryData on the CPU and
 * pass it to GpuGeometry::upload(), so a GL context must be current whenever a lookup may miss.
 */
#include "render/GeometryCache.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/Math.h"
#include "platform/Physics.h"

namespace horde::render {

namespace {

glm::mat4 euler_matrix(glm::vec3 degrees) {
  if (degrees == glm::vec3(0.0f)) return glm::mat4(1.0f);
  return glm::mat4_cast(euler_degrees(degrees));
}

// Each byte is xored in and the sum multiplied. Fields go in one by one, so padding inside the
// structs can't make equal meshes differ. The result merely picks a bucket: composite() still
// compares every field, so a collision costs time and not a wrong mesh. A field added to the
// description belongs both here and in that comparison.
std::uint64_t hash_mesh(const Mesh& m) {
  std::uint64_t h = 1469598103934665603ull;
  auto mix = [&h](const void* data, std::size_t n) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < n; ++i) h = (h ^ bytes[i]) * 1099511628211ull;
  };
  auto vec = [&mix](glm::vec3 v) { mix(&v, sizeof v); };
  const int shape = static_cast<int>(m.shape);
  mix(&shape, sizeof shape);
  vec(m.size);
  vec(m.center);
  vec(m.colour);
  mix(&m.draw_shape, sizeof m.draw_shape);
  for (const auto& p : m.parts) {
    const int ps = static_cast<int>(p.shape);
    mix(&ps, sizeof ps);
    vec(p.size);
    vec(p.center);
    vec(p.rotation);
    vec(p.colour);
  }
  return h;
}

bool same_parts(const std::vector<Mesh::Part>& a, const std::vector<Mesh::Part>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].shape != b[i].shape || a[i].size != b[i].size || a[i].center != b[i].center ||
        a[i].rotation != b[i].rotation || a[i].colour != b[i].colour)
      return false;
  }
  return true;
}

// A capsule's full length over its width, in tenths from 1 to 8: caps stay round under any
// size, and a few meshes serve every capsule.
float capsule_length(glm::vec3 size) {
  // The floor keeps the division finite for a capsule of no width.
  const float width = std::max(std::max(size.x, size.z), 1e-4f);
  return std::clamp(std::round(size.y / width * 10.0f) / 10.0f, 1.0f, 8.0f);
}

// Unit geometry of a shape at a level of detail (0 near, 1 far, 2 tiny), and the scale that
// stretches it to `size`.
GeometryData unit_geometry(Mesh::Shape shape, glm::vec3& size, int lod) {
  // Indexed by `lod` unchecked, so callers must pass 0 to 2.
  static constexpr int sphere_slices[] = {14, 8, 5}, sphere_stacks[] = {8, 5, 3};
  static constexpr int round_slices[] = {18, 8, 5}, capsule_slices[] = {12, 8, 5}, capsule_caps[] = {3, 2, 1};
  switch (shape) {
    case Mesh::Shape::Box:
      return box_geometry();
    case Mesh::Shape::Sphere:
      return sphere_geometry(sphere_slices[lod], sphere_stacks[lod]);
    case Mesh::Shape::Cylinder:
      return cylinder_geometry(round_slices[lod]);
    case Mesh::Shape::Plane:
      // A plane has no height to stretch; 1 keeps a zero there out of the scale matrix.
      size.y = 1.0f;
      return plane_geometry();
    case Mesh::Shape::Capsule: {
      const float length = capsule_length(size);
      // The caps are already part of the length, so y is scaled by what remains: size (0.5, 1.8,
      // 0.5) gives length 3.6 and a y scale of 0.5, equal to the width, and the caps stay round.
      size.y /= length;
      return capsule_geometry(length, capsule_slices[lod], capsule_caps[lod]);
    }
    case Mesh::Shape::HeightField:
      // Yields empty geometry: a height field's mesh needs samples, which height_field() takes
      // from the collider.
      break;
  }
  return {};
}

// Levels 0 to 2 as unit_geometry; level 3 is for the shadow map: coarsest, specks left out.
GeometryData composite_geometry(const Mesh& m, int lod) {
  GeometryData out;
  // Noted before the clamp below, which turns level 3 into 2 to stay inside unit_geometry's
  // tables.
  const bool shadow = lod == 3;
  lod = std::min(lod, 2);
  auto add = [&](Mesh::Shape shape, glm::vec3 size, glm::vec3 centre, glm::vec3 rotation, glm::vec3 colour) {
    // Small parts (eyes, rims, a head) need fewer facets than a body.
    const float across = glm::length(size);
    if (shadow && across < 0.2f) return;
    // `across` is the diagonal of the part's box. At level 0 a part of size 0.3 per side measures
    // about 0.52 and gets detail 1, one of 0.1 per side measures 0.17 and gets detail 2.
    const int detail = std::min(2, lod + (across < 0.2f ? 2 : across < 0.8f ? 1 : 0));
    // Must come before the scale matrix is built: it rewrites `size`, the lambda's own copy, into
    // the scale that fits the unit shape.
    GeometryData unit = unit_geometry(shape, size, detail);
    append_geometry(
        out, unit, glm::translate(glm::mat4(1.0f), centre) * euler_matrix(rotation) * glm::scale(glm::mat4(1.0f), size),
        colour);
  };
  if (m.draw_shape) add(m.shape, m.size, m.center, glm::vec3(0.0f), m.colour);
  for (const auto& p : m.parts) add(p.shape, p.size, p.center, p.rotation, p.colour);
  return out;
}

// A mesh without parts is a single shape, which the unit meshes can serve. Height fields are
// refused because unit_geometry() would add nothing for them and the part would vanish.
bool can_bake(const Mesh& m) {
  if (m.parts.empty() || m.shape == Mesh::Shape::HeightField) return false;
  return std::none_of(m.parts.begin(), m.parts.end(),
                      [](const Mesh::Part& p) { return p.shape == Mesh::Shape::HeightField; });
}

// Scene data decides how many distinct meshes exist; past this, meshes are drawn part by part.
constexpr std::size_t kMaxComposites = 512;

// Leaves the buffer bound, which upload() relies on: glVertexAttribPointer takes its source from
// the current GL_ARRAY_BUFFER.
void fill_buffer(GLenum target, const GlBuffer& buffer, const void* data, std::size_t bytes) {
  glBindBuffer(target, buffer.id());
  glBufferData(target, static_cast<GLsizeiptr>(bytes), data, GL_STATIC_DRAW);
}

}  // namespace

std::unique_ptr<GpuGeometry> GpuGeometry::describe(const GeometryData& g) {
  auto out = std::make_unique<GpuGeometry>();
  out->count = static_cast<int>(g.indices.size());
  out->half_extents = g.half_extents;
  out->bounds_center = g.bounds_center;
  out->solid_points = g.solid_points;
  out->solid_ends = g.solid_ends;
  out->solid_boxes = g.solid_boxes;
  out->solid_index_ends = g.solid_index_ends;
  out->only_solids = g.only_solids;
  out->level = g.level;
  out->level_fills_bounds = g.level_fills_bounds;
  return out;
}

std::unique_ptr<GpuGeometry> GpuGeometry::upload(const GeometryData& g) {
  auto out = describe(g);
  out->vao = GlVertexArray::make();
  out->vertices = GlBuffer::make();
  out->indices = GlBuffer::make();
  out->colours = GlBuffer::make();
  // Bound first, because the attribute layout and the index buffer set below are recorded in the
  // bound vertex array.
  glBindVertexArray(out->vao.id());
  fill_buffer(GL_ARRAY_BUFFER, out->vertices, g.vertices.data(), g.vertices.size() * sizeof(float));
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
  // Every mesh carries vertex colours (white for the unit shapes), so no draw depends on the
  // context-wide value of a disabled attribute.
  const std::vector<float> white(g.colours.empty() ? g.vertices.size() / 2 : 0, 1.0f);
  // `white` has half as many floats as `vertices`, three per vertex against six: 24 vertices hold
  // 144 floats and need 72 for colour.
  const auto& colours = g.colours.empty() ? white : g.colours;
  fill_buffer(GL_ARRAY_BUFFER, out->colours, colours.data(), colours.size() * sizeof(float));
  glEnableVertexAttribArray(7);
  glVertexAttribPointer(7, 3, GL_FLOAT, GL_FALSE, 3 * sizeof(float), nullptr);
  fill_buffer(GL_ELEMENT_ARRAY_BUFFER, out->indices, g.indices.data(), g.indices.size() * sizeof(std::uint32_t));
  // Enabled and advanced once per instance, but given no buffer here: whoever draws must point 2
  // to 6 at instance data first.
  for (GLuint a = 2; a <= 6; ++a) {
    glEnableVertexAttribArray(a);
    glVertexAttribDivisor(a, 1);
  }
  // Unbound so that a later index buffer binding can't replace the one recorded here.
  glBindVertexArray(0);
  return out;
}

const GpuGeometry* GeometryCache::unit(Mesh::Shape shape, glm::vec3& size, int level) {
  const glm::vec3 given = size;
  if (shape == Mesh::Shape::Plane) size.y = 1.0f;
  // Capsules differ by their length-to-width ratio, in tenths.
  int tenths = 0;
  if (shape == Mesh::Shape::Capsule) {
    const float length = capsule_length(size);
    // Rounded, not truncated, since 3.6f times 10 may fall just short of 36.
    tenths = static_cast<int>(std::lround(length * 10.0f));
    size.y /= length;
  }
  auto& slot = units_[{shape, level, tenths}];
  if (!slot) {
    // unit_geometry() works out the capsule's length again and needs the size as given: from the
    // already divided (0.5, 0.5, 0.5) it would get 1 instead of 3.6.
    glm::vec3 scratch = given;
    slot = GpuGeometry::upload(unit_geometry(shape, scratch, level));
  }
  return slot.get();
}

LevelsOfDetail GeometryCache::unit_levels(Mesh::Shape shape, glm::vec3& size) {
  LevelsOfDetail lod{};
  const glm::vec3 given = size;
  for (int level = 0; level < 3; ++level) {
    // unit() divides a capsule's y in place, so each round starts from the given size. The scale
    // doesn't depend on the level, so the last one left in `size` fits them all.
    size = given;
    lod[static_cast<std::size_t>(level)] = unit(shape, size, level);
  }
  // The shadow map shares the far mesh, so no fourth one is uploaded.
  lod[3] = lod[1];
  return lod;
}

// The returned pointer outlives later calls: composites sit behind unique_ptrs, so a growing
// bucket moves the pointers and not the levels, and nothing here removes an entry.
const LevelsOfDetail* GeometryCache::composite(const Mesh& mesh) {
  if (!can_bake(mesh)) return nullptr;
  auto& bucket = composites_[hash_mesh(mesh)];
  for (const auto& c : bucket) {
    if (c->shape == mesh.shape && c->size == mesh.size && c->center == mesh.center && c->colour == mesh.colour &&
        c->draw_shape == mesh.draw_shape && same_parts(c->parts, mesh.parts))
      return &c->lod;
  }
  // Checked after the search, so meshes baked before the limit was reached are still found.
  if (composite_count_ >= kMaxComposites) return nullptr;
  ++composite_count_;
  auto c = std::make_unique<Composite>(
      Composite{mesh.shape, mesh.size, mesh.center, mesh.colour, mesh.draw_shape, mesh.parts, {}, {}});
  for (std::size_t lod = 0; lod < 4; ++lod) {
    c->owned[lod] = GpuGeometry::upload(composite_geometry(mesh, static_cast<int>(lod)));
    c->lod[lod] = c->owned[lod].get();
  }
  bucket.push_back(std::move(c));
  return &bucket.back()->lod;
}

// Keyed by the collider's address but checked against a copy of its samples, so another collider
// at a reused address gets its own mesh. The comparison runs through the heights on every call
// that finds them unchanged. A rebuild destroys the old geometry, so pointers from earlier calls
// must not be kept across it.
const GpuGeometry* GeometryCache::height_field(const Collider& c) {
  HeightField& known = height_fields_[&c];
  if (known.geometry && known.heights == c.heights && known.rows == c.rows && known.columns == c.columns &&
      known.cell == c.cell_size)
    return known.geometry.get();
  known.geometry = GpuGeometry::upload(height_field_geometry(c.rows, c.columns, c.cell_size, c.heights));
  known.heights = c.heights;
  known.rows = c.rows;
  known.columns = c.columns;
  known.cell = c.cell_size;
  return known.geometry.get();
}

}  // namespace horde::render
