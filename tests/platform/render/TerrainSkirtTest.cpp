// Terrain patches meet without a gap: where a patch's edge runs above its coarser neighbour's, a
// skirt hangs from it past the neighbour's edge, and only a stretch that can never run above any
// neighbour (held at the lowest height of the edge there) goes without one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "render/Geometry.h"

namespace horde::render {
namespace {

constexpr int kSamples = 33;  // two patches of 16 cells a side, meeting along row 16
constexpr int kCoarsest = 8;
constexpr float kCell = 1.0f, kSkirt = 4.0f;  // deeper than any two lines here part

// Level ground over columns 0 to 5, then hills that vary by row; the level ground either the
// lowest of the edge (a yard's floor) or a plateau above a dip.
std::vector<float> heights(bool plateau) {
  std::vector<float> h(kSamples * kSamples, plateau ? 2.0f : 0.0f);
  for (int r = 0; r < kSamples; ++r) {
    for (int c = 6; c < kSamples; ++c) {
      const float x = static_cast<float>(c - 5);
      h[static_cast<std::size_t>(r * kSamples + c)] =
          (plateau ? std::abs(x - 3.0f) * 0.5f : 0.4f * x) + 0.2f * std::sin(0.7f * static_cast<float>(c + r));
    }
  }
  return h;
}

GeometryData patch(const std::vector<float>& h, int row, int step) {
  TerrainPatch p{};
  p.heights = &h;
  p.resolution = kSamples;
  p.cell = glm::vec2(kCell);
  p.row = row;
  p.cells = 16;
  p.step = step;
  p.coarsest_step = kCoarsest;
  p.skirt = kSkirt;
  p.max_height = 10.0f;
  p.low = p.high = glm::vec3(0.5f);
  return terrain_patch_geometry(p);
}

// A patch's edge along z as it draws it: its own samples every `step`, joined straight.
float edge_line(const std::vector<float>& h, int row, int step, float x) {
  const int c0 = std::min(static_cast<int>(x) / step * step, kSamples - 1 - step);
  const float t = (x - static_cast<float>(c0)) / static_cast<float>(step);
  const float a = h[static_cast<std::size_t>(row * kSamples + c0)], b = h[static_cast<std::size_t>(row * kSamples + c0 + step)];
  return a + (b - a) * t;
}

// The lowest point the patch's skirt reaches at x along the line z, or +inf where none hangs.
float skirt_bottom(const GeometryData& g, float z, float x) {
  float bottom = INFINITY;
  for (std::size_t i = 0; i + 2 < g.indices.size(); i += 3) {
    glm::vec3 v[3];
    bool vertical = true;
    for (int k = 0; k < 3; ++k) {
      const std::size_t at = static_cast<std::size_t>(g.indices[i + static_cast<std::size_t>(k)]) * 6;
      v[k] = glm::vec3(g.vertices[at], g.vertices[at + 1], g.vertices[at + 2]);
      vertical = vertical && std::abs(v[k].z - z) < 1e-5f;
    }
    if (!vertical) continue;
    const float lo = std::min({v[0].x, v[1].x, v[2].x}), hi = std::max({v[0].x, v[1].x, v[2].x});
    if (x >= lo && x <= hi && hi > lo) bottom = std::min(bottom, std::min({v[0].y, v[1].y, v[2].y}));
  }
  return bottom;
}

TEST(TerrainSkirt, WhereTwoPatchesEdgesPartTheHigherHangsASkirtPastTheLower) {
  for (const bool plateau : {false, true}) {
  for (const auto& [south_step, north_step] : {std::pair{1, 8}, std::pair{8, 1}, std::pair{2, 4}, std::pair{1, 1}}) {
    SCOPED_TRACE(::testing::Message() << (plateau ? "plateau, " : "low yard, ") << "steps " << south_step << " and "
                                      << north_step);
    const std::vector<float> h = heights(plateau);
    const GeometryData south = patch(h, 0, south_step), north = patch(h, 16, north_step);
    const float z = 16.0f * kCell;
    for (float x = 0.05f; x < 16.0f; x += 0.1f) {
      const float a = edge_line(h, 16, south_step, x), b = edge_line(h, 16, north_step, x);
      if (std::abs(a - b) < 1e-4f) continue;
      const GeometryData& higher = a > b ? south : north;
      EXPECT_LE(skirt_bottom(higher, z, x), std::min(a, b)) << "a gap at x " << x;
    }
  }
  }
}

TEST(TerrainSkirt, OnlyTheLowestLevelStretchGoesWithoutOneAndTheTerrainsBorderKeepsItsOwn) {
  const GeometryData yard = patch(heights(false), 0, 1), plateau = patch(heights(true), 0, 1);
  for (float x = 0.5f; x < 16.0f; x += 1.0f) {
    // Along the shared edge: none under the yard's level ground, which nothing there is below...
    if (x < 5.0f) {
      EXPECT_EQ(skirt_bottom(yard, 16.0f, x), INFINITY) << x;
    } else {
      // ...one over the hills, and under a plateau that a coarser neighbour may cut below.
      EXPECT_LT(skirt_bottom(yard, 16.0f, x), INFINITY) << x;
    }
    EXPECT_LT(skirt_bottom(plateau, 16.0f, x), INFINITY) << x;
    // The terrain's own edge (row 0), level or not, keeps its skirt all along.
    EXPECT_LT(skirt_bottom(yard, 0.0f, x), INFINITY) << x;
  }
}

}  // namespace
}  // namespace horde::render
