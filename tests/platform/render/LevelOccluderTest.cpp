// A plane laid as a floor hides what lies under it from an eye above, as the top of a box would,
// and hides nothing from below, where it is culled and draws nothing.
#include <gtest/gtest.h>

#include <algorithm>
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

DrawItem item(const GpuGeometry& g, glm::mat4 model, const FrameView& v) {
  return {&g, glm::dot(glm::vec3(model[3]) - v.eye, v.forward), Instance{model, glm::vec4(1.0f)}};
}

glm::mat4 at(glm::vec3 p, glm::vec3 size) { return glm::scale(glm::translate(glm::mat4(1.0f), p), size); }

TEST(LevelOccluder, APlaneHidesWhatIsUnderItFromAboveOnly) {
  const auto plane = GpuGeometry::describe(plane_geometry());
  const auto box = GpuGeometry::describe(box_geometry());
  const glm::mat4 floor = at(glm::vec3(0.0f), glm::vec3(40.0f, 1.0f, 40.0f));
  struct Case {
    const char* what;
    glm::vec3 eye, target, box;
    bool hidden;
  };
  const Case cases[] = {
      {"a box under the floor, seen from above", {0, 1.6f, -10}, {0, 0, 5}, {0, -1.5f, 2}, true},
      {"a box resting on the floor", {0, 1.6f, -10}, {0, 0, 5}, {0, 0.5f, 2}, false},
      {"a box beyond the floor's edge, below its level", {0, 1.6f, 0}, {0, -1, 30}, {0, -0.6f, 30}, false},
      {"a box above the floor, seen from under it", {0, -3.0f, -10}, {0, 0, 5}, {0, 1.0f, 2}, false},
  };
  for (const Case& c : cases) {
    const FrameView v = view_from(c.eye, c.target);
    std::vector<DrawItem> items{item(*plane, floor, v), item(*box, at(c.box, glm::vec3(1.0f)), v)};
    OcclusionBuffer buffer;
    const int left_out = buffer.cull(v, items);
    EXPECT_EQ(left_out, c.hidden ? 1 : 0) << c.what;
    ASSERT_FALSE(items.empty()) << c.what;
    EXPECT_EQ(items.front().geometry, plane.get()) << c.what << ": the floor itself is drawn";
  }
}

// From above, the floor covers the picture's lower part and the sky is left open above it alone;
// from below, all of the picture stays open.
TEST(LevelOccluder, TheSkyIsLeftOutWhereTheFloorCoversThePicture) {
  const auto plane = GpuGeometry::describe(plane_geometry());
  for (const float eye_y : {1.6f, -1.6f}) {
    const FrameView v = view_from({0, eye_y, 0}, {0, eye_y, 10});
    std::vector<DrawItem> items{item(*plane, at(glm::vec3(0.0f), glm::vec3(400.0f, 1.0f, 400.0f)), v)};
    OcclusionBuffer buffer;
    buffer.cull(v, items);
    std::vector<glm::vec2> open;
    buffer.uncovered(v.far_plane, open);
    float lowest = 1.0f, highest = -1.0f;
    for (const glm::vec2 p : open) {
      lowest = std::min(lowest, p.y);
      highest = std::max(highest, p.y);
    }
    if (eye_y > 0.0f) {
      EXPECT_GT(lowest, -0.2f) << "the sky is open below the horizon, over the floor";
    } else {
      EXPECT_EQ(lowest, -1.0f) << "from under the floor, the floor covers nothing";
      EXPECT_EQ(highest, 1.0f) << "from under the floor, the floor covers nothing";
    }
  }
}

}  // namespace
}  // namespace horde::render
