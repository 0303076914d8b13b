#pragma once
// Shapes hidden behind nearer solid ones, found on the CPU before anything is drawn: a software
// GPU pays for every fragment a triangle covers, even those the depth test then throws away, so
// a crowd seen from the front costs its whole depth unless the rows behind are left out.
//
// The buffer is a coarse grid over the picture. A cell takes a depth only from a solid piece
// (GeometryData::solid_points) whose outline covers all of the cell, and keeps the nearest such
// piece's farthest point; a shape is hidden when every cell of its bounds' outline holds a depth
// nearer than the shape's nearest point. So a shape called hidden would have shaded no pixel of
// the picture, whatever the cells' size.

#include <vector>

#include <glm/glm.hpp>

#include "render/DrawList.h"

namespace horde::render {

struct GpuGeometry;

class OcclusionBuffer {
 public:
  static constexpr int kWidth = 320, kHeight = 180;

  /// The shape's bounds on the grid. `valid` is false when a corner lies nearer than the near
  /// plane: such a shape is never hidden and hides nothing.
  struct Outline {
    glm::vec2 low{0.0f}, high{0.0f};  // grid cells, x and y
    float nearest = 0.0f;             // view depth of the nearest corner
    bool valid = false;
  };

  /// Leaves out of `items` the shapes hidden behind nearer ones that are drawn, testing and
  /// adding them nearest first; returns how many it left out.
  int cull(const FrameView& view, std::vector<DrawItem>& items);

  /// Empties the grid for a view (world to clip; depth is clip w, the distance ahead).
  void begin(const glm::mat4& view_projection, float near_plane);
  Outline outline(const GpuGeometry& geometry, const glm::mat4& model) const;
  /// True when every cell under the outline holds something nearer than the shape.
  bool hidden(const Outline& outline) const;
  /// The same for a shape at the model matrix last set by cull(), piece by piece when it is
  /// made of solid pieces alone.
  bool hidden(const GpuGeometry& geometry, const Outline& whole) const;
  /// Marks the cells the geometry's solid pieces cover wholly: call for shapes that are drawn.
  void add(const GpuGeometry& geometry, const glm::mat4& model);
  /// Two triangles (clip x, y) per rectangle of cells that no shape nearer than `far_plane`
  /// covers wholly: all that a background on the far plane can show through.
  void uncovered(float far_plane, std::vector<glm::vec2>& triangles) const;

 private:
  void add_piece(const glm::vec3* points, std::size_t count, const glm::mat4& model);
  Outline piece_outline(const glm::vec3* points, std::size_t count, const glm::mat4& model) const;
  void fill_hull(float depth);

  glm::mat4 view_projection_{1.0f};
  float near_plane_ = 0.0f;
  std::vector<float> depth_;       // per cell, row by row; +inf where nothing covers it all
  glm::mat4 model_{1.0f};
  std::vector<glm::vec4> clip_;    // scratch: a piece's corners in clip space
  std::vector<glm::vec2> points_;  // then on the grid, then its hull
  std::vector<glm::vec2> hull_;
  struct Entry {
    Outline outline;
    std::size_t item;
  };
  std::vector<Entry> order_;
  std::vector<char> hidden_;
};

}  // namespace horde::render
