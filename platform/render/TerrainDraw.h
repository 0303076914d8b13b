#pragma once
// Terrains in patches: each patch at the coarsest level of detail whose error stays within the
// allowed pixels on screen, and grass and stones near the eye, as many as the density lets
// through. Patch meshes are built on first sight and kept per terrain until it has been gone
// for a while.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "render/DrawList.h"

namespace horde {
class Terrain;
struct QualityLevel;
}  // namespace horde

namespace horde::render {

class Frustum;
class GeometryCache;
struct RenderStats;

class TerrainDraw {
 public:
  explicit TerrainDraw(GeometryCache& shapes);
  ~TerrainDraw();

  /// Adds `terrain`'s patches and details to `list`.
  void gather(const Terrain& terrain, const FrameView& view, const LightView& light, const Frustum& view_frustum,
              const Frustum& light_frustum, const QualityLevel& quality, DrawList& list, RenderStats& stats);
  /// Counts a drawn frame; terrains unseen for a while give their patches back.
  void end_frame();

 private:
  struct Cache;
  Cache& cache(const Terrain& t);
  const GpuGeometry* patch(const Terrain& t, Cache& cache, int patch, int level);
  void gather_details(const Terrain& t, const Cache& cache, const glm::mat4& world, const FrameView& view,
                      const Frustum& view_frustum, const QualityLevel& quality, DrawList& list, RenderStats& stats);

  GeometryCache* shapes_;
  std::map<std::uint64_t, std::unique_ptr<Cache>> caches_;
  long long frames_ = 0;
};

}  // namespace horde::render
