#pragma once
// Shapes hidden behind nearer solid ones, found on the CPU before anything is drawn: a software
// GPU pays for every fragment a triangle covers, even those the depth test then throws away, so
// a crowd seen from the front costs its whole depth unless the rows behind are left out.
//
// The buffer is a coarse grid over the picture. A cell takes a depth only from a solid piece
// (GeometryData::solid_points) whose outline covers all of the cell: the farthest its front can
// be there (at a box, from the box's faces; else the piece's farthest corner), the nearest such
// piece's; a plane seen from above counts as the top of a box. A shape is hidden when every cell
// of its outline holds a depth nearer than the shape can be there. So a shape called hidden
// would have shaded no pixel of the picture, whatever the cells' size; the screenshot test
// compares the pictures with it on and off.

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "render/DrawList.h"

namespace horde::render {

struct GpuGeometry;

class OcclusionBuffer {
 public:
  static constexpr int kWidth = 320, kHeight = 180;

  /// Leaves out of `items` the shapes hidden behind nearer ones that are drawn, testing and
  /// adding them nearest first; returns how many it left out. A shape of solid pieces whose
  /// first or last pieces are hidden keeps the run of its indices between those shown.
  int cull(const FrameView& view, std::vector<DrawItem>& items);
  /// Two triangles (clip x, y) per rectangle of cells that no shape nearer than `far_plane`
  /// covers wholly: all that a background on the far plane can show through.
  void uncovered(float far_plane, std::vector<glm::vec2>& triangles) const;

 private:
  // A shape's bounds on the grid, what of them lies beyond the near plane; not valid when none does.
  struct Outline {
    glm::vec2 low{0.0f}, high{0.0f};  // grid cells, x and y
    float nearest = 0.0f;             // view depth of the nearest corner
    bool valid = false;
  };
  struct Entry {
    Outline outline;
    std::size_t item;
  };

  void begin(const glm::mat4& view_projection, glm::vec3 eye, glm::vec3 forward, float near_plane);
  Outline outline(const GpuGeometry& geometry, const glm::mat4& model) const;
  Outline piece_outline(const glm::vec3* points, std::size_t count, const glm::mat4& model) const;
  bool cells(const Outline& outline, int& x0, int& y0, int& x1, int& y1) const;
  // Every cell under the outline holds something nearer than the shape.
  bool hidden(const Outline& outline) const;
  // Not hidden, for the shape at model_: piece by piece when it is made of solid pieces alone,
  // cell by cell when it is level ground. Sets the run of its indices to draw (count 0: all).
  bool shown(const GpuGeometry& geometry, const Outline& whole, std::uint32_t& first_index,
             std::uint32_t& index_count) const;
  bool level_hidden(const GpuGeometry& geometry, const Outline& outline) const;
  // Marks the cells the geometry's solid pieces cover wholly: for shapes that are drawn.
  void add(const GpuGeometry& geometry, const glm::mat4& model);
  // At most two runs per geometry, so that leaving pieces out adds at most one draw call.
  void settle_runs(std::vector<DrawItem>& items);
  // A level face that fills its bounds (a plane), seen from above.
  void add_level_face(const GpuGeometry& geometry, const glm::mat4& model);
  void add_piece(const glm::vec3* points, std::size_t count, const glm::mat4& model, const glm::mat4& box);
  // The cells wholly inside the hull take `depth`, or, for a box (`to_box`: world to the unit
  // cube), how deep the box's front is at the cells' corners.
  void fill_hull(float depth, const glm::mat4* to_box);
  // A box's unit cube as the grid's rays meet it: the eye and the rays' directions in its space
  // (a ray's direction is origin + x * along_x + y * along_y), and how far each ray reaches
  // along the view per unit of its length, likewise.
  struct BoxView {
    glm::vec3 eye{0.0f}, origin{0.0f}, along_x{0.0f}, along_y{0.0f};
    float ahead = 0.0f, ahead_x = 0.0f, ahead_y = 0.0f;
  };
  BoxView box_view(const glm::mat4& to_box) const;
  float box_front(const BoxView& box, int x, int y, float farthest) const;
  // The eye's ray through a grid point, from the eye to the near plane (world space).
  glm::vec3 ray(float x, float y) const;

  glm::mat4 view_projection_{1.0f}, inverse_{1.0f}, model_{1.0f};
  glm::vec3 eye_{0.0f}, forward_{0.0f, 0.0f, 1.0f};
  glm::vec3 ray_origin_{0.0f}, ray_x_{0.0f}, ray_y_{0.0f};  // ray(x, y) = origin + x * ray_x + y * ray_y
  float near_plane_ = 0.0f;
  std::vector<float> depth_;  // per cell, row by row; +inf where nothing covers it all
  // Scratch, kept so that a frame allocates nothing once warm.
  mutable std::vector<glm::vec4> clip_;  // a shape's corners in clip space
  std::vector<glm::vec2> points_, hull_;  // on the grid, then their hull
  mutable std::vector<float> row_depths_[3];  // depths at rows of grid corners: upper, lower, shared
  std::vector<Entry> order_;
  std::vector<char> hidden_;
  std::vector<std::size_t> by_geometry_;
};

}  // namespace horde::render
