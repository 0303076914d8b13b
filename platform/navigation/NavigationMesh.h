#pragma once
// A navigation mesh baked from world-space static geometry (Recast), with nearest-point
// queries (Detour). It knows nothing about scene objects: the caller turns the level's static
// colliders into triangles and bakes once at scene load. Recast/Detour stay behind the pimpl,
// so including this header brings in neither.

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/Math.h"

class dtNavMesh;
class dtNavMeshQuery;

namespace horde::nav {

/// How the walkable area is cut into regions before polygons are built.
enum class Partition {
  Watershed,  // best polygons, slowest; the usual choice for a bake at load
  Monotone,   // fastest, long thin polygons
  Layers,     // in between; good with many small obstacles
};

/// Voxel and agent settings of a bake. Lengths in world units, angles in degrees. The agent
/// values describe the largest walker the mesh is made for: the walkable area is shrunk by
/// `agent_radius`, so agents of that radius keep clear of walls.
struct BakeSettings {
  float cell_size = 0.3f;                // horizontal voxel size; smaller is finer and slower
  float cell_height = 0.2f;              // vertical voxel size
  float agent_height = 2.0f;             // lower ceilings are not walkable
  float agent_radius = 0.5f;             // clearance kept from walls and obstacles
  float agent_max_climb = 0.4f;          // highest step an agent walks up
  float agent_max_slope = 45.0f;         // steepest walkable slope
  float region_min_size = 8.0f;          // islands smaller than this many cells squared are dropped
  float region_merge_size = 20.0f;       // regions smaller than this many cells squared are merged
  float edge_max_length = 12.0f;         // longest polygon edge along a border; 0 for no limit
  float edge_max_error = 1.3f;           // how far a simplified border may leave the voxel outline
  int verts_per_poly = 6;                // 3..6
  float detail_sample_distance = 6.0f;   // in cells; below 0.9 no height detail is sampled
  float detail_sample_max_error = 1.0f;  // in cell heights
  Partition partition = Partition::Watershed;
};

/// Appends the 12 triangles of an oriented box to `vertices` / `indices`, wound with their
/// normals outward (Recast reads an upward normal as a floor). Level obstacles are mostly boxes.
void append_box(std::vector<Vec3>& vertices, std::vector<int>& indices, Vec3 center, Vec3 half_extents,
                Quat rotation = identity_rotation());

struct BakeResult;

/// Recast lifts its detail mesh, which Detour's heights come from, one cell height above the
/// voxelised surface. Points handed out by this module are moved back down by this much, so
/// they lie on the level's floor (or less than a cell height above it).
inline float detail_height_offset(const BakeSettings& settings) { return settings.cell_height; }

/// A baked single-tile navigation mesh. Move-only; a Crowd made from it must not outlive it.
class NavigationMesh {
 public:
  /// Bakes a mesh from world-space triangles: `indices` holds three vertex indices per
  /// triangle. Faces whose normal is within `agent_max_slope` of straight up are walkable;
  /// everything else only blocks. Fails with a message (never crashes) on empty or malformed
  /// input, or when no walkable surface is left.
  static BakeResult bake(std::span<const Vec3> vertices, std::span<const int> indices,
                         const BakeSettings& settings = {});

  /// The bake's budget: cells across times cells along the level's bounds, cells on one side
  /// (Recast keeps grid coordinates in 16 bits), and voxels (cells times the level's height over
  /// the cell height). The bake's work grows with the cells its triangles cover (a cell counts
  /// once per triangle over it) and, faster, with surfaces stacked over one cell: a stack of n
  /// costs about n squared, so the sum of each cell's squared stack is bounded too. A cell's stack
  /// is counted as the triangles over it, at most what the level's height can hold apart.
  /// Past any, `bake` refuses.
  static constexpr long long kMaxCells = 1'048'576;
  static constexpr long long kMaxCellsPerSide = 4096;
  static constexpr long long kMaxVoxels = 16'777'216;
  static constexpr long long kMaxCoveredCells = 16'777'216;
  static constexpr long long kMaxStackedSurfaces = 16'777'216;
  /// Why the level's triangles (three vertex indices each) are past the budget, or empty. Cheap:
  /// a counter per cell, no voxels.
  static std::string grid_problem(std::span<const Vec3> vertices, std::span<const int> indices,
                                  const BakeSettings& settings);

  NavigationMesh(NavigationMesh&&) noexcept;
  NavigationMesh& operator=(NavigationMesh&&) noexcept;
  ~NavigationMesh();

  /// Number of navigation polygons.
  int polygon_count() const;
  /// The settings it was baked with.
  const BakeSettings& settings() const;
  /// World-space bounds of the baked input.
  Vec3 bounds_min() const;
  Vec3 bounds_max() const;

  /// The point on the mesh nearest to `point`, searched within a box of `half_extents`
  /// around it; nothing when no polygon lies in that box. Heights are voxelised: the point
  /// lies on the walkable surface or up to one cell height above it.
  std::optional<Vec3> nearest_point(Vec3 point, Vec3 half_extents = {2.0f, 4.0f, 2.0f}) const;

  /// The corners of the shortest walk over the mesh from near `from` to near `to` (both first
  /// moved to the mesh within `half_extents`), `from`'s point first and the end last; at most
  /// kMaxPathCorners of them. When `to` cannot be reached the walk ends at the reachable point
  /// nearest to it and `complete` is false. Empty when either end lies off the mesh.
  static constexpr int kMaxPathCorners = 64;
  std::vector<Vec3> find_path(Vec3 from, Vec3 to, bool& complete, Vec3 half_extents = {2.0f, 4.0f, 2.0f}) const;

  /// Backend access for Crowd.
  dtNavMesh* detour_mesh() const;
  dtNavMeshQuery* detour_query() const;

 private:
  struct Impl;
  explicit NavigationMesh(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

/// The outcome of NavigationMesh::bake: a mesh, or an error message saying what was wrong.
struct BakeResult {
  std::optional<NavigationMesh> mesh;
  std::string error;

  bool ok() const { return mesh.has_value(); }
  explicit operator bool() const { return ok(); }
};

}  // namespace horde::nav
