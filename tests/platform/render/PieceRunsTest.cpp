// A shape of solid pieces whose first pieces are hidden draws only the run of its triangles from
// the first piece that shows, and a crowd of such shapes costs at most one more draw call.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "render/Geometry.h"
#include "render/GeometryCache.h"
#include "render/Occlusion.h"
#include "support/FrameViews.h"

namespace horde::render {
namespace {

using testing::view_from;

glm::mat4 at(glm::vec3 p, glm::vec3 size = glm::vec3(1.0f)) {
  return glm::scale(glm::translate(glm::mat4(1.0f), p), size);
}

// A walker-like shape: a rounded body from 0 to 1.6 m, then a head above it.
GeometryData body_and_head() {
  GeometryData g;
  append_geometry(g, sphere_geometry(16, 10), at({0, 0.8f, 0}, {0.5f, 1.6f, 0.3f}), glm::vec3(1.0f));
  append_geometry(g, sphere_geometry(8, 5), at({0, 1.85f, 0}, glm::vec3(0.35f)), glm::vec3(1.0f));
  return g;
}

DrawItem item(const GpuGeometry& g, glm::mat4 model) { return {&g, 0.0f, Instance{model, glm::vec4(1.0f)}}; }

TEST(PieceRuns, CompositesKnowWhereEachPiecesTrianglesLie) {
  const GeometryData g = body_and_head();
  ASSERT_EQ(g.solid_index_ends.size(), 2u);
  EXPECT_EQ(g.solid_index_ends[0], sphere_geometry(16, 10).indices.size());
  EXPECT_EQ(g.solid_index_ends[1], g.indices.size());
  GeometryData open = g;
  append_geometry(open, plane_geometry(), glm::mat4(1.0f), glm::vec3(1.0f));
  EXPECT_FALSE(open.only_solids) << "a plane's triangles belong to no piece";
}

// A wall a little over the eye hides the bodies behind it; the heads over it show.
TEST(PieceRuns, HiddenLeadingPiecesAreLeftOutAndACrowdAddsOneCallAtMost) {
  const GeometryData data = body_and_head();
  const auto walker = GpuGeometry::describe(data);
  const auto wall = GpuGeometry::describe(box_geometry());
  const FrameView v = view_from({0, 1.7f, -6}, {0, 1.7f, 10});
  const std::uint32_t head_first = data.solid_index_ends[0];
  const std::uint32_t head_count = data.solid_index_ends[1] - head_first;

  std::vector<DrawItem> items{item(*wall, at({0, 0.875f, -2}, {12, 1.75f, 0.3f}))};
  for (int i = 0; i < 4; ++i) items.push_back(item(*walker, at({-1.5f + static_cast<float>(i), 0, 2})));
  items.push_back(item(*walker, at({0, 0, -4})));  // in front of the wall: all of it shows
  OcclusionBuffer buffer;
  EXPECT_EQ(buffer.cull(v, items), 0);
  int trimmed = 0, whole = 0;
  for (const DrawItem& it : items) {
    if (it.geometry != walker.get()) continue;
    if (it.count == 0) {
      EXPECT_EQ(it.first, 0u);
      ++whole;
    } else {
      EXPECT_EQ(it.first, head_first) << "the hidden body is left out";
      EXPECT_EQ(it.count, head_count) << "the head is drawn";
      ++trimmed;
    }
  }
  EXPECT_EQ(trimmed, 4);
  EXPECT_EQ(whole, 1) << "two runs: four bodies left out pay for the call";

  // Behind a tall post a walker is hidden whole and left out; one run serves the rest.
  items = {item(*wall, at({0, 0.875f, -2}, {12, 1.75f, 0.3f})), item(*wall, at({-0.66f, 1.5f, -2.5f}, {0.5f, 3, 0.3f}))};
  for (int i = 0; i < 4; ++i) items.push_back(item(*walker, at({-1.5f + static_cast<float>(i), 0, 2})));
  EXPECT_EQ(buffer.cull(v, items), 1);
  for (const DrawItem& it : items) {
    if (it.geometry == walker.get()) EXPECT_EQ(it.first, head_first);
  }
}

}  // namespace
}  // namespace horde::render
