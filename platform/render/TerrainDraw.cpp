/*
 * Adds a terrain to the frame's draw lists: ground patches, each at the coarsest level whose error
 * stays small on screen, then scattered grass and stones. What is costly to work out, the errors
 * and detail places, is computed once per terrain serial and cached; patch geometry is uploaded
 * when a level is first wanted. gather() stamps the cache with the current frame, and end_frame(),
 * called once a frame, counts frames and drops caches long unused. The lists hold plain pointers
 * into the cache, so they must not be kept beyond the frame.
 */
#include "render/TerrainDraw.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/Graphics.h"
#include "platform/SceneObject.h"
#include "render/Frustum.h"
#include "render/GeometryCache.h"
#include "render/GraphicsAccess.h"
#include "render/Renderer.h"

namespace horde::render {

namespace {
// Few patches keep the draw calls few; levels of detail keep their triangles few.
constexpr int kPatchesPerSide = 4;
// A terrain gone with its scene for this many frames gives its patches back.
constexpr long long kTerrainKeep = 120;
}  // namespace

// All that is kept for one terrain. The three vectors share one index: with 5 levels, patch 3 at
// level 2 is entry 17.
struct TerrainDraw::Cache {
  int patches = 0;  // per side
  int levels = 0;
  std::vector<float> errors;                           // [patch * levels + level], metres, growing with level
  std::vector<std::unique_ptr<GpuGeometry>> geometry;  // same index; built on first sight
  std::vector<std::unique_ptr<GpuGeometry>> level;     // same index: its cells held flat, if any
  // A candidate place for grass or a stone, in the terrain's own space; gather_details() applies
  // the world matrix.
  struct Detail {
    glm::vec3 position;
    float rank;  // drawn while rank < density
    float yaw;
    bool stone;
    float scale;
  };
  std::vector<Detail> details;
  long long last_drawn = 0;  // the frame that last saw it

  float error(int patch, int level) const { return errors[static_cast<std::size_t>(patch * levels + level)]; }
};

// The shape cache is borrowed and must outlive this object.
TerrainDraw::TerrainDraw(GeometryCache& shapes) : shapes_(&shapes) {}
// Defined here because destroying the cached entries needs the complete Cache type.
TerrainDraw::~TerrainDraw() = default;

namespace {
// How far the full samples of a patch lie from the surface a grid `level` times coarser draws.
float patch_error(const Terrain& t, int pr, int pc, int patch_cells, int level) {
  const int n = t.resolution;
  const int cells = n - 1;
  const auto& h = t.heights();
  // Clamped, because on the terrain's last row or column the corner one step further lies outside
  // the samples; its weight is 0 there.
  auto at = [&](int r, int c) { return h[static_cast<std::size_t>(std::min(r, cells) * n + std::min(c, cells))]; };
  const int step = 1 << level;
  float worst = 0.0f;
  for (int r = 0; r <= patch_cells; ++r) {
    for (int c = 0; c <= patch_cells; ++c) {
      const int gr = pr * patch_cells + r, gc = pc * patch_cells + c;
      const int r0 = pr * patch_cells + (r / step) * step, c0 = pc * patch_cells + (c / step) * step;
      const float fr = static_cast<float>(gr - r0) / static_cast<float>(step);
      const float fc = static_cast<float>(gc - c0) / static_cast<float>(step);
      const float a = at(r0, c0) + (at(r0, c0 + step) - at(r0, c0)) * fc;
      const float b = at(r0 + step, c0) + (at(r0 + step, c0 + step) - at(r0 + step, c0)) * fc;
      worst = std::max(worst, std::abs(at(gr, gc) - (a + (b - a) * fr)));
    }
  }
  return worst;
}
}  // namespace

// Returns the entry for this terrain's serial, filling it on first use. A later change to heights,
// seed or detail count is seen only under a new serial.
TerrainDraw::Cache& TerrainDraw::cache(const Terrain& t) {
  auto& slot = caches_[TerrainAccess::serial(t)];
  if (slot) return *slot;
  slot = std::make_unique<Cache>();
  Cache& cache = *slot;
  const int cells = t.resolution - 1;
  cache.patches = kPatchesPerSide;
  const int patch_cells = cells / cache.patches;
  // Adds levels while a step still fits in the patch, six at most. A resolution of 65 gives 64
  // cells, 16 per patch side, and so 5 levels with steps 1, 2, 4, 8 and 16.
  cache.levels = 1;
  while ((1 << cache.levels) <= patch_cells && cache.levels < 6) ++cache.levels;
  const std::size_t count = static_cast<std::size_t>(cache.patches * cache.patches * cache.levels);
  cache.errors.assign(count, 0.0f);
  cache.geometry.resize(count);
  cache.level.resize(count);
  for (int patch = 0; patch < cache.patches * cache.patches; ++patch) {
    float worst = 0.0f;
    for (int level = 1; level < cache.levels; ++level) {
      // The running maximum keeps errors from falling as levels get coarser, so gather() can stop
      // at the first level that is too rough. Level 0 keeps its error of 0.
      worst = std::max(worst, patch_error(t, patch / cache.patches, patch % cache.patches, patch_cells, level));
      cache.errors[static_cast<std::size_t>(patch * cache.levels + level)] = worst;
    }
  }
  // Detail candidates: fixed places, each with a rank, so a density draws a stable subset.
  std::uint32_t state = static_cast<std::uint32_t>(t.seed) * 2654435761u + 12345u;
  // A xorshift generator giving values from 0 up to but not including 1. The same seed gives the
  // same layout, so adding or reordering calls moves every detail.
  auto next = [&] {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<float>(state & 0xffffffu) / static_cast<float>(0x1000000u);
  };
  cache.details.reserve(static_cast<std::size_t>(std::max(t.detail_count, 0)));
  for (int i = 0; i < t.detail_count; ++i) {
    const float x = next() * t.size.x, z = next() * t.size.z;
    // All six numbers are drawn before the skip below, so a rejected candidate does not shift the
    // ones after it.
    const float rank = next(), yaw = next() * 360.0f, kind = next(), scale = 0.6f + 0.8f * next();
    const float y = t.height_at(x, z);
    if (t.flat_box.z > 0.0f && y <= t.flat_height + 0.05f) continue;  // under the level's floor
    cache.details.push_back({glm::vec3(x, y, z), rank, yaw, kind < 0.18f, scale});
  }
  return cache;
}

// Builds and uploads the geometry of one patch at one level, or returns what is there. The flat
// part is stored by the same call, so c.level may be read only after this.
const GpuGeometry* TerrainDraw::patch(const Terrain& t, Cache& cache, int patch, int level_of_detail) {
  auto& g = cache.geometry[static_cast<std::size_t>(patch * cache.levels + level_of_detail)];
  if (g) return g.get();
  const int cells = t.resolution - 1;
  const int patch_cells = cells / cache.patches;
  TerrainPatch p;
  p.heights = &t.heights();
  p.resolution = t.resolution;
  p.cell = glm::vec2(t.size.x / static_cast<float>(cells), t.size.z / static_cast<float>(cells));
  p.row = (patch / cache.patches) * patch_cells;
  p.column = (patch % cache.patches) * patch_cells;
  p.cells = patch_cells;
  p.step = 1 << level_of_detail;
  p.coarsest_step = 1 << (cache.levels - 1);
  // Sized from the patch's coarsest error, so the skirt is equally deep at each of its levels: an
  // error of 0.5 gives 1.3.
  p.skirt = 0.3f + 2.0f * cache.error(patch, cache.levels - 1);
  p.max_height = t.size.y;
  p.low = t.low_colour;
  p.high = t.high_colour;
  if (t.flat_box.z > 0.0f) {
    // flat_box holds an offset from the terrain's middle in x and y, and a half side in z. On a
    // 100 by 100 terrain, (10, 0, 20) gives the corners (40, 30) and (80, 70).
    const glm::vec2 centre(t.size.x * 0.5f + t.flat_box.x, t.size.z * 0.5f + t.flat_box.y);
    p.level = glm::vec4(centre - t.flat_box.z, centre + t.flat_box.z);
  }
  GeometryData level;
  g = GpuGeometry::upload(terrain_patch_geometry(p, &level));
  if (!level.indices.empty()) cache.level[static_cast<std::size_t>(patch * cache.levels + level_of_detail)] = GpuGeometry::upload(level);
  return g.get();
}

void TerrainDraw::gather(const Terrain& t, const FrameView& view, const LightView& light, const Frustum& view_frustum,
                         const Frustum& light_frustum, const QualityLevel& quality, DrawList& list,
                         RenderStats& stats) {
  Cache& c = cache(t);
  c.last_drawn = frames_;
  const glm::mat4 world = t.object().world_matrix();
  const glm::vec3 origin(world[3]);
  const float patch_x = t.size.x / static_cast<float>(c.patches), patch_z = t.size.z / static_cast<float>(c.patches);
  const float allowed = std::max(t.applied_pixel_error() * quality.terrain_error_scale, 0.5f);
  for (int p = 0; p < c.patches * c.patches; ++p) {
    const float x0 = static_cast<float>(p % c.patches) * patch_x, z0 = static_cast<float>(p / c.patches) * patch_z;
    // The nearest point of the patch's footprint (its height span taken from its samples).
    const glm::vec3 lo = origin + glm::vec3(x0, -1.0f, z0), hi = origin + glm::vec3(x0 + patch_x, t.size.y, z0 + patch_z);
    // Zero when the eye is inside the box, hence the floor of 0.5 before the division below.
    const float distance = std::max(glm::length(glm::clamp(view.eye, lo, hi) - view.eye), 0.5f);
    // Error over distance times pixels_per_unit is the error in pixels. With 800 pixels per unit,
    // 0.1 is 2 pixels at distance 40 but 4 at 20, so an allowance of 2 accepts the level only at
    // the farther one.
    int level = 0;
    while (level + 1 < c.levels && c.error(p, level + 1) / distance * view.pixels_per_unit <= allowed) ++level;
    // Fetched before the culling test, which needs its bounds, so patches out of view are uploaded
    // too.
    const GpuGeometry* geo = patch(t, c, p, level);
    const glm::vec3 centre(world * glm::vec4(geo->bounds_center, 1.0f));
    const float r = glm::length(geo->half_extents);
    const float ahead = glm::dot(centre - view.eye, view.forward);
    // The patch is tested as a sphere around its bounds, and drops out by distance only when the
    // sphere's nearest point is too far ahead. A patch culled here casts no shadow either.
    if (ahead - r > quality.draw_distance || !view_frustum.sees(centre, r)) {
      ++stats.culled;
      continue;
    }
    list.world.push_back({geo, ahead, Instance{world, glm::vec4(1.0f)}});
    // The level ground apart: a floor laid over it hides it, and it faces the light, casting nothing.
    if (const GpuGeometry* flat = c.level[static_cast<std::size_t>(p * c.levels + level)].get()) {
      list.world.push_back({flat, ahead, Instance{world, glm::vec4(1.0f)}});
      stats.terrain_triangles += flat->count / 3;
    }
    if (light.shadows && light_frustum.sees(centre, r)) list.shadow.push_back({geo, 0.0f, Instance{world, glm::vec4(1.0f)}});
    stats.terrain_patches += 1;
    stats.terrain_triangles += geo->count / 3;
  }
  gather_details(t, c, world, view, view_frustum, quality, list, stats);
}

void TerrainDraw::gather_details(const Terrain& t, const Cache& c, const glm::mat4& world, const FrameView& view,
                                 const Frustum& view_frustum, const QualityLevel& quality, DrawList& list,
                                 RenderStats& stats) {
  const float density = t.applied_detail_density();
  if (density <= 0.0f) return;
  const float reach = quality.detail_distance;
  glm::vec3 grass_size(0.07f, 0.55f, 0.07f), stone_size(0.45f, 0.28f, 0.38f);
  const GpuGeometry* grass = shapes_->unit(Mesh::Shape::Box, grass_size, 1);
  const GpuGeometry* stone = shapes_->unit(Mesh::Shape::Sphere, stone_size, 1);
  for (const auto& d : c.details) {
    // Ranks are below 1, so a density of 1 draws every candidate in reach. Going from 0.3 to 0.5
    // keeps those already shown and adds ranks 0.3 to 0.5.
    if (d.rank >= density) continue;
    const glm::vec3 p = glm::vec3(world * glm::vec4(d.position, 1.0f));
    const glm::vec3 to = p - view.eye;
    if (glm::dot(to, to) > reach * reach) continue;
    if (!view_frustum.sees(p, 0.3f * d.scale)) continue;
    const glm::vec3 s3 = (d.stone ? stone_size : grass_size) * d.scale;
    // Applied right to left: scale, tilt, turn, then move. The tilt comes from the rank, from -15
    // to just under 15 degrees; rank 0.7 leans 6. The lift follows the scaled height, about 0.25
    // for grass at scale 1.
    const glm::mat4 model = glm::translate(glm::mat4(1.0f), p + glm::vec3(0.0f, s3.y * (d.stone ? 0.2f : 0.45f), 0.0f)) *
                            glm::rotate(glm::mat4(1.0f), glm::radians(d.yaw), glm::vec3(0, 1, 0)) *
                            glm::rotate(glm::mat4(1.0f), glm::radians((d.rank - 0.5f) * 30.0f), glm::vec3(1, 0, 0)) *
                            glm::scale(glm::mat4(1.0f), s3);
    // The rank also varies the brightness, so a detail looks the same every frame with no colour
    // stored.
    const glm::vec3 colour = d.stone ? glm::vec3(0.42f, 0.41f, 0.39f) * (0.8f + 0.4f * d.rank)
                                     : glm::vec3(0.22f, 0.42f, 0.12f) * (0.75f + 0.5f * d.rank);
    list.world.push_back({d.stone ? stone : grass, glm::dot(to, view.forward), Instance{model, glm::vec4(colour, 1.0f)}});
    ++stats.details;
  }
}

void TerrainDraw::end_frame() {
  ++frames_;
  if (frames_ % 60 != 0) return;
  // The sweep runs every 60th frame, so a cache goes 121 to 180 frames after its last use: last
  // seen at frame 30, it survives the sweep at 120 and goes at 180.
  std::erase_if(caches_, [&](const auto& entry) { return frames_ - entry.second->last_drawn > kTerrainKeep; });
}

}  // namespace horde::render
