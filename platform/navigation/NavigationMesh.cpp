/*
 * Turns world-space triangles into a single-tile Detour mesh by way of Recast's voxel stages, then
 * answers nearest-point and path queries on it. A bake first passes validation, which ends with
 * the grid budget estimate, so an oversized level is refused before a height field is allocated.
 * Each Recast stage consumes the result of the one before, and a failed stage leaves through one
 * error helper. The finished mesh, its query and the polygon filter live together in the pimpl.
 * Queries run on Detour's raised heights and are lowered by one cell height only on the way out.
 */
#include "navigation/NavigationMesh.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace horde::nav {

// The bake passes &vertices[0].x as one flat float array; padding in Vec3 would shift every vertex
// after the first.
static_assert(sizeof(Vec3) == 3 * sizeof(float), "vertices are passed to Recast as float triples");

namespace {

// The one polygon flag we use: everything baked is walkable ground.
constexpr unsigned short kWalkableFlag = 1;
// Bounds the nodes one path search may open. A search that uses them all up ends with a partial
// path instead of growing the pool.
constexpr int kQueryMaxNodes = 2048;

// Keeps Recast's error messages so a failed bake can say why.
class BakeContext : public rcContext {
 public:
  // The true turns logging on, without which doLog would not be called; timers are not needed
  // here.
  BakeContext() : rcContext(true) { enableTimer(false); }
  std::string last_error;

 protected:
  void doLog(const rcLogCategory category, const char* msg, const int len) override {
    // Each error overwrites the one before, so a failed bake reports the latest. Warnings and
    // progress messages are dropped.
    if (category == RC_LOG_ERROR) last_error.assign(msg, static_cast<std::size_t>(len));
  }
};

// Recast's intermediate data, freed however the bake ends.
struct Intermediates {
  rcHeightfield* solid = nullptr;
  rcCompactHeightfield* compact = nullptr;
  rcContourSet* contours = nullptr;
  rcPolyMesh* poly = nullptr;
  rcPolyMeshDetail* detail = nullptr;
  // The free functions accept null, so a bake that stops early releases just the stages it
  // reached.
  ~Intermediates() {
    rcFreeHeightField(solid);
    rcFreeCompactHeightfield(compact);
    rcFreeContourSet(contours);
    rcFreePolyMesh(poly);
    rcFreePolyMeshDetail(detail);
  }
};

// Returns the first problem found, or an empty string. The order matters: later checks and the
// bake itself index and measure the vertices, so counts, index range and finiteness come first.
std::string validate(std::span<const Vec3> vertices, std::span<const int> indices, const BakeSettings& s) {
  if (vertices.empty()) return "no vertices";
  if (indices.empty()) return "no triangles";
  if (indices.size() % 3 != 0) return "index count " + std::to_string(indices.size()) + " is not a multiple of 3";
  for (std::size_t i = 0; i < indices.size(); ++i) {
    // The negative test must precede the cast, which would turn -1 into a huge unsigned value and
    // lose the number's meaning.
    if (indices[i] < 0 || static_cast<std::size_t>(indices[i]) >= vertices.size())
      return "index " + std::to_string(i) + " (" + std::to_string(indices[i]) + ") is outside the " +
             std::to_string(vertices.size()) + " vertices";
  }
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    const Vec3& v = vertices[i];
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
      return "vertex " + std::to_string(i) + " is not finite";
  }
  // Written as !(x > 0) rather than x <= 0 so that a NaN size is refused too.
  if (!(s.cell_size > 0.0f) || !(s.cell_height > 0.0f)) return "cell size and cell height must be positive";
  if (!(s.agent_height > 0.0f) || s.agent_radius < 0.0f || s.agent_max_climb < 0.0f)
    return "agent height must be positive, radius and climb not negative";
  if (s.verts_per_poly < 3 || s.verts_per_poly > DT_VERTS_PER_POLYGON)
    return "verts_per_poly must be within 3.." + std::to_string(DT_VERTS_PER_POLYGON);
  return NavigationMesh::grid_problem(vertices, indices, s);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Box helper

void append_box(std::vector<Vec3>& vertices, std::vector<int>& indices, Vec3 center, Vec3 half_extents, Quat rotation) {
  // Half-extent vectors along the box's turned axes; their lengths carry the size, so faces and
  // corners are plain sums of them.
  const Vec3 axes[3] = {rotation * Vec3{half_extents.x, 0, 0}, rotation * Vec3{0, half_extents.y, 0},
                        rotation * Vec3{0, 0, half_extents.z}};
  // For each face, the outward axis n and two tangents u, v with cross(u, v) along n: the
  // quad (-u-v, +u-v, +u+v, -u+v) is then wound counter-clockwise seen from outside.
  for (int a = 0; a < 3; ++a) {
    for (float sign : {1.0f, -1.0f}) {
      const Vec3 n = axes[a] * sign;
      // Only u takes the sign, not v: flipping one tangent flips cross(u, v) along with n. For a =
      // 0 and sign -1, u is -y and v is z, whose cross product is -x, the outward side.
      const Vec3 u = axes[(a + 1) % 3] * sign;
      const Vec3 v = axes[(a + 2) % 3];
      // Read before the four corners are pushed, so a box can be appended to lists that already
      // hold geometry.
      const int base = static_cast<int>(vertices.size());
      const Vec3 c = center + n;
      vertices.push_back(c - u - v);
      vertices.push_back(c + u - v);
      vertices.push_back(c + u + v);
      vertices.push_back(c - u + v);
      // Two triangles share the diagonal from corner 0 to corner 2. With base 8 they are 8, 9, 10
      // and 8, 10, 11; a whole box adds 24 vertices and 36 indices.
      for (int k : {0, 1, 2, 0, 2, 3}) indices.push_back(base + k);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// NavigationMesh

struct NavigationMesh::Impl {
  BakeSettings settings;
  // Owned here together with the query. The mesh in turn owns its tile data once init has
  // succeeded.
  dtNavMesh* mesh = nullptr;
  dtNavMeshQuery* query = nullptr;
  int polygons = 0;
  Vec3 bmin{0.0f}, bmax{0.0f};
  dtQueryFilter filter;

  ~Impl() {
    // The query holds a pointer to the mesh, so it goes first.
    dtFreeNavMeshQuery(query);
    dtFreeNavMesh(mesh);
  }
};

NavigationMesh::NavigationMesh(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defaulted here, where Impl is complete. A moved-from mesh has a null impl_, so its accessors and
// queries must not be called.
NavigationMesh::NavigationMesh(NavigationMesh&&) noexcept = default;
NavigationMesh& NavigationMesh::operator=(NavigationMesh&&) noexcept = default;
NavigationMesh::~NavigationMesh() = default;

int NavigationMesh::polygon_count() const { return impl_->polygons; }
const BakeSettings& NavigationMesh::settings() const { return impl_->settings; }
Vec3 NavigationMesh::bounds_min() const { return impl_->bmin; }
Vec3 NavigationMesh::bounds_max() const { return impl_->bmax; }
// Both backend pointers stay owned by Impl. Impl sits on the heap, so they survive a move of the
// NavigationMesh but not its destruction.
dtNavMesh* NavigationMesh::detour_mesh() const { return impl_->mesh; }
dtNavMeshQuery* NavigationMesh::detour_query() const { return impl_->query; }

std::optional<Vec3> NavigationMesh::nearest_point(Vec3 point, Vec3 half_extents) const {
  dtPolyRef ref = 0;
  Vec3 nearest{0.0f};
  const dtStatus status = impl_->query->findNearestPoly(&point.x, &half_extents.x, &impl_->filter, &ref, &nearest.x);
  // Detour reports success with a zero reference when the search box holds no polygon, so the
  // status alone is not enough.
  if (dtStatusFailed(status) || ref == 0) return std::nullopt;
  // With a cell height of 0.2, a Detour height of 1.4 comes out as 1.2.
  nearest.y -= detail_height_offset(impl_->settings);
  return nearest;
}

// Snaps both ends to polygons, finds the corridor of polygons between them, then pulls a string
// through the corridor to get the corners. Although const, the search writes to the query's node
// pool, so path calls on one mesh must not overlap across threads.
std::vector<Vec3> NavigationMesh::find_path(Vec3 from, Vec3 to, bool& complete, Vec3 half_extents) const {
  // Set before any early return, so an end that lies off the mesh reports an incomplete path.
  complete = false;
  dtPolyRef start = 0, end = 0;
  Vec3 a{0.0f}, b{0.0f};
  const dtNavMeshQuery& q = *impl_->query;
  if (dtStatusFailed(q.findNearestPoly(&from.x, &half_extents.x, &impl_->filter, &start, &a.x)) || !start) return {};
  if (dtStatusFailed(q.findNearestPoly(&to.x, &half_extents.x, &impl_->filter, &end, &b.x)) || !end) return {};
  constexpr int kMaxPolys = 256;
  // A corridor longer than this is cut at its far end. Its last polygon is then not the goal's, so
  // it is handled like an unreachable goal.
  dtPolyRef polys[kMaxPolys];
  int poly_count = 0;
  const dtStatus found = q.findPath(start, end, &a.x, &b.x, &impl_->filter, polys, &poly_count, kMaxPolys);
  if (dtStatusFailed(found) || poly_count == 0) return {};
  // A partial corridor ends in the polygon nearest to the goal: the walk ends at its nearest point.
  Vec3 goal = b;
  if (polys[poly_count - 1] != end) {
    if (dtStatusFailed(q.closestPointOnPoly(polys[poly_count - 1], &b.x, &goal.x, nullptr))) return {};
  } else {
    complete = !dtStatusDetail(found, DT_PARTIAL_RESULT);
  }
  // Three floats per corner, x, y, z in sequence.
  float corners[kMaxPathCorners * 3];
  unsigned char flags[kMaxPathCorners];
  dtPolyRef refs[kMaxPathCorners];
  int count = 0;
  if (dtStatusFailed(q.findStraightPath(&a.x, &goal.x, polys, poly_count, corners, flags, refs, &count, kMaxPathCorners)))
    return {};
  std::vector<Vec3> out;
  out.reserve(static_cast<std::size_t>(count));
  // The points a, b and goal stay at Detour's heights through all the queries; the offset is taken
  // off only as the corners are copied out.
  const float lift = detail_height_offset(impl_->settings);
  for (int i = 0; i < count; ++i) out.emplace_back(corners[i * 3], corners[i * 3 + 1] - lift, corners[i * 3 + 2]);
  return out;
}

// Estimates the bake's cost from the bounds and triangles alone, in order of expense: grid size,
// voxel count, covered cells, then stacked surfaces. The cheap early checks also bound the counter
// grid allocated further down.
std::string NavigationMesh::grid_problem(std::span<const Vec3> vertices, std::span<const int> indices,
                                         const BakeSettings& s) {
  // Input that cannot be measured gives an empty answer, not a message; validate reports these
  // cases itself before calling here.
  if (vertices.empty() || !(s.cell_size > 0.0f) || !(s.cell_height > 0.0f)) return {};
  Vec3 lo = vertices[0], hi = vertices[0];
  for (const Vec3& v : vertices) {
    lo = glm::min(lo, v);
    hi = glm::max(hi, v);
  }
  // In doubles: a level of 1e30 units over a cell of 0.3 must not wrap an integer.
  const double across = std::ceil((double(hi.x) - lo.x) / s.cell_size);
  const double along = std::ceil((double(hi.z) - lo.z) / s.cell_size);
  // A perfectly flat level has no height and would give 0 layers, so it counts as one.
  const double layers = std::max(1.0, std::ceil((double(hi.y) - lo.y) / s.cell_height));
  // Capped at 1e18 because converting a larger double to long long could be undefined.
  auto words = [](double v) { return std::to_string(static_cast<long long>(std::min(v, 1e18))); };
  // Both sides and the product are limited: 4096 x 256 cells is exactly the budget of 1,048,576
  // and passes, while 4096 x 257 is refused for its product.
  if (!(across <= kMaxCellsPerSide && along <= kMaxCellsPerSide && across * along <= kMaxCells)) {
    return "the level's navigation grid would be " + words(across) + " x " + words(along) + " cells of " +
           std::to_string(s.cell_size) + ", past the bake's budget of " + std::to_string(kMaxCells) + " cells, " +
           std::to_string(kMaxCellsPerSide) + " on a side: raise cellSize or keep the level's colliders smaller";
  }
  // A grid of 1024 x 1024 cells may be 16 layers tall, which is exactly 16,777,216 voxels; 17
  // layers are refused.
  if (across * along * layers > kMaxVoxels) {
    return "the level's navigation grid would be " + words(across) + " x " + words(along) + " cells, " + words(layers) +
           " cell heights tall, past the bake's budget of " + std::to_string(kMaxVoxels) +
           " voxels: raise cellSize or cellHeight, or keep the level lower";
  }

  // Triangles over each cell, row by row of the grid: the part of a triangle within a row is
  // bounded by its corners in the row and its edges' crossings of the row's sides. Counted in a
  // difference grid (+1 where a run of cells starts, -1 past its end), summed once below.
  const long long width = std::max(1LL, static_cast<long long>(across));
  const long long depth = std::max(1LL, static_cast<long long>(along));
  // Every row has one spare column for the -1 of a run that reaches the last cell. In a row of 5
  // cells, a run over cells 1 to 3 writes +1 at 1 and -1 at 4, which sums to 0, 1, 1, 1, 0.
  std::vector<int> count(static_cast<std::size_t>((width + 1) * (depth + 1)), 0);
  long long covered = 0;
  for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
    double u[3], w[3];  // x and z in cells from the grid's corner
    bool inside = true;
    for (std::size_t k = 0; k < 3 && inside; ++k) {
      const int i = indices[t + k];
      // This function is public and may be called without validate, so a triangle with a bad index
      // is skipped instead of read.
      inside = i >= 0 && static_cast<std::size_t>(i) < vertices.size();
      if (!inside) break;
      const Vec3& v = vertices[static_cast<std::size_t>(i)];
      u[k] = (double(v.x) - lo.x) / s.cell_size;
      w[k] = (double(v.z) - lo.z) / s.cell_size;
    }
    if (!inside) continue;
    // A corner on the far border floors to one row past the grid: with a depth of 10, w = 10 gives
    // row 10, clamped to 9.
    const auto first_row = static_cast<long long>(std::clamp(std::floor(std::min({w[0], w[1], w[2]})), 0.0, double(depth - 1)));
    const auto last_row = static_cast<long long>(std::clamp(std::floor(std::max({w[0], w[1], w[2]})), 0.0, double(depth - 1)));
    for (long long row = first_row; row <= last_row; ++row) {
      // The first and last rows are open-ended, so corners clamped into them still count. A
      // triangle within one row thus takes its extent from its three corners.
      const double z0 = row == first_row ? -1e300 : double(row), z1 = row == last_row ? 1e300 : double(row + 1);
      // Starts as an inverted interval, so the first corner or crossing sets both ends.
      double from = 1e300, to = -1e300;
      for (int k = 0; k < 3; ++k) {
        if (w[k] >= z0 && w[k] <= z1) from = std::min(from, u[k]), to = std::max(to, u[k]);
        const int n = (k + 1) % 3;
        for (const double side : {z0, z1}) {
          // Strictly negative means the two ends lie on opposite sides, so w[n] - w[k] cannot be
          // zero in the division. An edge from (0, 0.5) to (4, 2.5) crosses side 1 at x = 0 + 4 *
          // 0.5 / 2 = 1.
          if ((w[k] - side) * (w[n] - side) < 0.0) {
            const double x = u[k] + (u[n] - u[k]) * (side - w[k]) / (w[n] - w[k]);
            from = std::min(from, x), to = std::max(to, x);
          }
        }
      }
      if (from > to) continue;
      const auto x0 = static_cast<long long>(std::clamp(std::floor(from), 0.0, double(width - 1)));
      const auto x1 = static_cast<long long>(std::clamp(std::floor(to), 0.0, double(width - 1)));
      covered += x1 - x0 + 1;
      // Checked inside the loop so that counting itself stops once the budget is spent, however
      // many triangles remain.
      if (covered > kMaxCoveredCells) {
        return "the level's triangles cover more than " + std::to_string(kMaxCoveredCells) +
               " cells of the navigation grid together (a cell counts once for each triangle over it), past the "
               "bake's budget: raise cellSize, or leave large or many colliders out of the bake "
               "(navigationStatic false)";
      }
      count[static_cast<std::size_t>(row * (width + 1) + x0)] += 1;
      count[static_cast<std::size_t>(row * (width + 1) + x1 + 1)] -= 1;
    }
  }
  // Surfaces over one cell are apart by a cell height at least, so the height bounds a stack too.
  const long long tallest = static_cast<long long>(layers) / 2 + 1;
  long long stacked = 0, deepest = 0;
  for (long long z = 0; z < depth; ++z) {
    long long over = 0;
    for (long long x = 0; x < width; ++x) {
      // The running sum turns the difference row back into the number of triangles over cell x. It
      // restarts at zero for each row.
      over += count[static_cast<std::size_t>(z * (width + 1) + x)];
      const long long n = std::min(over, tallest);
      // Three surfaces over a cell add 9, so a few deep stacks can weigh more than a wide single
      // floor.
      stacked += n * n;
      deepest = std::max(deepest, n);
    }
  }
  if (stacked > kMaxStackedSurfaces) {
    return "the level's triangles could stack up to " + std::to_string(deepest) +
           " surfaces over one cell of the navigation grid, " + std::to_string(stacked) +
           " in all counting each cell's stack squared, past the bake's budget of " +
           std::to_string(kMaxStackedSurfaces) +
           ": keep fewer floors above one another, raise cellSize, or leave colliders out of the bake "
           "(navigationStatic false)";
  }
  return {};
}

BakeResult NavigationMesh::bake(std::span<const Vec3> vertices, std::span<const int> indices, const BakeSettings& s) {
  BakeResult result;
  if (std::string error = validate(vertices, indices, s); !error.empty()) {
    result.error = "navigation bake: " + error;
    return result;
  }
  // Moves the result out, so its value must be returned at once and result not used afterwards.
  auto fail = [&result](const std::string& what, const BakeContext& ctx) {
    result.error = "navigation bake: " + what;
    if (!ctx.last_error.empty()) result.error += " (" + ctx.last_error + ")";
    return std::move(result);
  };

  const float* verts = &vertices[0].x;
  const int nverts = static_cast<int>(vertices.size());
  const int ntris = static_cast<int>(indices.size() / 3);

  rcConfig cfg{};
  cfg.cs = s.cell_size;
  cfg.ch = s.cell_height;
  cfg.walkableSlopeAngle = s.agent_max_slope;
  // Roundings favour clearance: height and radius round up, climb rounds down. A radius of 0.5
  // over cells of 0.3 becomes 2 cells, and a climb of 0.5 over a cell height of 0.2 also becomes
  // 2.
  cfg.walkableHeight = static_cast<int>(std::ceil(s.agent_height / cfg.ch));
  cfg.walkableClimb = static_cast<int>(std::floor(s.agent_max_climb / cfg.ch));
  cfg.walkableRadius = static_cast<int>(std::ceil(s.agent_radius / cfg.cs));
  cfg.maxEdgeLen = static_cast<int>(s.edge_max_length / cfg.cs);
  cfg.maxSimplificationError = s.edge_max_error;
  // The settings give a side length in cells while Recast wants an area: 8 becomes 64 cells, and a
  // merge size of 20 becomes 400.
  cfg.minRegionArea = static_cast<int>(s.region_min_size * s.region_min_size);
  cfg.mergeRegionArea = static_cast<int>(s.region_merge_size * s.region_merge_size);
  cfg.maxVertsPerPoly = s.verts_per_poly;
  // Recast takes this distance in world units, so 6 cells of 0.3 become 1.8; zero turns height
  // sampling off.
  cfg.detailSampleDist = s.detail_sample_distance < 0.9f ? 0.0f : cfg.cs * s.detail_sample_distance;
  cfg.detailSampleMaxError = cfg.ch * s.detail_sample_max_error;
  rcCalcBounds(verts, nverts, cfg.bmin, cfg.bmax);
  rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
  if (cfg.width <= 0 || cfg.height <= 0) cfg.width = cfg.height = 1;

  BakeContext ctx;
  Intermediates im;

  // Voxelise: walkable triangles mark their spans walkable, the rest only block.
  im.solid = rcAllocHeightfield();
  if (!im.solid || !rcCreateHeightfield(&ctx, *im.solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
    return fail("could not create the height field", ctx);
  // Zero is Recast's unwalkable area. Marking only touches triangles within the slope limit, so
  // the rest must start at zero.
  std::vector<unsigned char> areas(static_cast<std::size_t>(ntris), 0);
  rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts, nverts, indices.data(), ntris, areas.data());
  if (!rcRasterizeTriangles(&ctx, verts, nverts, indices.data(), areas.data(), ntris, *im.solid, cfg.walkableClimb))
    return fail("could not rasterise the triangles", ctx);

  // This filter can make spans walkable, such as a kerb within climbing height of the floor below.
  // It runs before the two that clear spans so they can still reject what it marked.
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *im.solid);
  // Spans under too low a ceiling go first: the ledge filter skips them, and it costs a walk of
  // every neighbour's stack per span. Both only clear spans by their shape, so the order does not
  // change the result.
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *im.solid);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *im.solid);

  im.compact = rcAllocCompactHeightfield();
  if (!im.compact || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *im.solid, *im.compact))
    return fail("could not build the compact height field", ctx);
  // The compact field replaces the voxel spans from here on, so their memory goes back early. The
  // null keeps the destructor from freeing it twice.
  rcFreeHeightField(im.solid);
  im.solid = nullptr;
  // Shrinking comes before the regions, so all later outlines bound where an agent's centre may
  // stand, not its edge.
  if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *im.compact))
    return fail("could not erode the walkable area", ctx);

  bool regions = false;
  switch (s.partition) {
    case Partition::Watershed:
      // Only watershed needs the distance field; a failure there skips the region build.
      regions = rcBuildDistanceField(&ctx, *im.compact) &&
                rcBuildRegions(&ctx, *im.compact, 0, cfg.minRegionArea, cfg.mergeRegionArea);
      break;
    case Partition::Monotone:
      regions = rcBuildRegionsMonotone(&ctx, *im.compact, 0, cfg.minRegionArea, cfg.mergeRegionArea);
      break;
    case Partition::Layers:
      // Layer regions take no merge area, so region_merge_size has no effect with this partition.
      regions = rcBuildLayerRegions(&ctx, *im.compact, 0, cfg.minRegionArea);
      break;
  }
  if (!regions) return fail("could not build regions", ctx);

  im.contours = rcAllocContourSet();
  if (!im.contours || !rcBuildContours(&ctx, *im.compact, cfg.maxSimplificationError, cfg.maxEdgeLen, *im.contours))
    return fail("could not build contours", ctx);
  im.poly = rcAllocPolyMesh();
  if (!im.poly || !rcBuildPolyMesh(&ctx, *im.contours, cfg.maxVertsPerPoly, *im.poly))
    return fail("could not build polygons", ctx);
  im.detail = rcAllocPolyMeshDetail();
  if (!im.detail ||
      !rcBuildPolyMeshDetail(&ctx, *im.poly, *im.compact, cfg.detailSampleDist, cfg.detailSampleMaxError, *im.detail))
    return fail("could not build the detail mesh", ctx);

  // Detour would refuse an empty mesh too, but only with a bare false; checking here gives a
  // useful message.
  if (im.poly->npolys == 0)
    return fail("no walkable surface (is any triangle facing up, with room for the agent?)", ctx);
  // Polygons refer to vertices by 16-bit index, with 0xffff reserved as the empty marker.
  if (im.poly->nverts >= std::numeric_limits<unsigned short>::max())
    return fail("too many polygon vertices for one tile; use a larger cell size", ctx);
  // Recast leaves the flags at zero, and the query filter accepts only polygons sharing a flag
  // with it. Without this loop no query would find anything.
  for (int i = 0; i < im.poly->npolys; ++i)
    im.poly->flags[i] = im.poly->areas[i] == RC_WALKABLE_AREA ? kWalkableFlag : 0;

  dtNavMeshCreateParams params{};
  params.verts = im.poly->verts;
  params.vertCount = im.poly->nverts;
  params.polys = im.poly->polys;
  params.polyAreas = im.poly->areas;
  params.polyFlags = im.poly->flags;
  params.polyCount = im.poly->npolys;
  params.nvp = im.poly->nvp;
  params.detailMeshes = im.detail->meshes;
  params.detailVerts = im.detail->verts;
  params.detailVertsCount = im.detail->nverts;
  params.detailTris = im.detail->tris;
  params.detailTriCount = im.detail->ntris;
  // Detour wants the agent's sizes in world units, unlike the voxel counts in cfg.
  params.walkableHeight = s.agent_height;
  params.walkableRadius = s.agent_radius;
  params.walkableClimb = s.agent_max_climb;
  rcVcopy(params.bmin, im.poly->bmin);
  rcVcopy(params.bmax, im.poly->bmax);
  params.cs = cfg.cs;
  params.ch = cfg.ch;
  params.buildBvTree = true;

  unsigned char* data = nullptr;
  int data_size = 0;
  // Packs everything into one new block, so Recast's intermediates can be freed when the function
  // returns.
  if (!dtCreateNavMeshData(&params, &data, &data_size)) return fail("could not create the Detour mesh data", ctx);

  auto impl = std::make_unique<Impl>();
  impl->settings = s;
  impl->polygons = im.poly->npolys;
  impl->bmin = Vec3{cfg.bmin[0], cfg.bmin[1], cfg.bmin[2]};
  impl->bmax = Vec3{cfg.bmax[0], cfg.bmax[1], cfg.bmax[2]};
  impl->mesh = dtAllocNavMesh();
  if (!impl->mesh) {
    dtFree(data);
    return fail("out of memory", ctx);
  }
  // With this flag the mesh frees the block itself, but only after a successful init.
  if (dtStatusFailed(impl->mesh->init(data, data_size, DT_TILE_FREE_DATA))) {
    dtFree(data);  // init does not take the data when it fails
    return fail("could not initialise the Detour mesh", ctx);
  }
  impl->query = dtAllocNavMeshQuery();
  // On failure impl goes out of scope and releases the mesh along with its tile data.
  if (!impl->query || dtStatusFailed(impl->query->init(impl->mesh, kQueryMaxNodes)))
    return fail("could not initialise the mesh query", ctx);
  impl->filter.setIncludeFlags(kWalkableFlag);
  impl->filter.setExcludeFlags(0);

  // The constructor is private, so the mesh is built here and moved into the optional, which could
  // not call it.
  result.mesh.emplace(NavigationMesh(std::move(impl)));
  return result;
}

}  // namespace horde::nav
