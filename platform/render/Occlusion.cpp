#include "render/Occlusion.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/gtc/matrix_transform.hpp>

#include "render/GeometryCache.h"

namespace horde::render {

namespace {
constexpr float kFar = std::numeric_limits<float>::infinity();
// Cells must lie inside an outline by this much (in cells): float rounding never hides a pixel.
constexpr float kMargin = 1e-3f;
// Only pieces with few corners are cut by the near plane: the pairs grow as their square.
constexpr std::size_t kMaxCutCorners = 24;

float cross(glm::vec2 o, glm::vec2 a, glm::vec2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// Where the horizontal line at `y` crosses the convex polygon: [low, high], empty if low > high.
glm::vec2 span_at(const std::vector<glm::vec2>& hull, float y) {
  glm::vec2 span(kFar, -kFar);
  for (std::size_t i = 0; i < hull.size(); ++i) {
    const glm::vec2 a = hull[i], b = hull[(i + 1) % hull.size()];
    if ((a.y > y && b.y > y) || (a.y < y && b.y < y)) continue;
    if (a.y == b.y) {
      span = glm::vec2(std::min({span.x, a.x, b.x}), std::max({span.y, a.x, b.x}));
      continue;
    }
    const float x = a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y);
    span = glm::vec2(std::min(span.x, x), std::max(span.y, x));
  }
  return span;
}

// What is left of a convex body in front of the near plane is the hull of its corners there and
// of the points where the segments to the corners behind cross the plane. False when nothing is
// left, or when there are too many corners to cut.
bool cut_by_near_plane(std::vector<glm::vec4>& clip, float near_plane) {
  const std::size_t n = clip.size();
  bool behind = false, ahead = false;
  for (const glm::vec4& c : clip) (c.w >= near_plane ? ahead : behind) = true;
  if (!ahead) return false;
  if (!behind) return true;
  if (n > kMaxCutCorners) return false;
  for (std::size_t a = 0; a < n; ++a) {
    for (std::size_t b = 0; b < n; ++b) {
      if (!(clip[a].w >= near_plane) || clip[b].w >= near_plane) continue;
      const float t = (near_plane - clip[a].w) / (clip[b].w - clip[a].w);
      clip.push_back(clip[a] + (clip[b] - clip[a]) * t);
    }
  }
  std::erase_if(clip, [near_plane](const glm::vec4& c) { return !(c.w >= near_plane * 0.999f); });
  return true;
}
}  // namespace

void OcclusionBuffer::begin(const glm::mat4& view_projection, glm::vec3 eye, glm::vec3 forward, float near_plane) {
  view_projection_ = view_projection;
  inverse_ = glm::inverse(view_projection);
  eye_ = eye;
  forward_ = forward;
  near_plane_ = near_plane;
  // Points of the near plane are affine in the grid's x and y, so are the rays through them.
  auto on_near_plane = [this](float x, float y) {
    const glm::vec4 p = inverse_ * glm::vec4(x / kWidth * 2.0f - 1.0f, y / kHeight * 2.0f - 1.0f, -1.0f, 1.0f);
    return glm::vec3(p) / p.w;
  };
  const glm::vec3 origin = on_near_plane(0.0f, 0.0f);
  ray_origin_ = origin - eye;
  ray_x_ = on_near_plane(static_cast<float>(kWidth), 0.0f) - origin;
  ray_y_ = on_near_plane(0.0f, static_cast<float>(kHeight)) - origin;
  ray_x_ /= static_cast<float>(kWidth);
  ray_y_ /= static_cast<float>(kHeight);
  depth_.assign(static_cast<std::size_t>(kWidth * kHeight), kFar);
}

glm::vec3 OcclusionBuffer::ray(float x, float y) const { return ray_origin_ + x * ray_x_ + y * ray_y_; }

OcclusionBuffer::Outline OcclusionBuffer::outline(const GpuGeometry& geometry, const glm::mat4& model) const {
  Outline o;
  const glm::mat4 to_clip = view_projection_ * model;
  clip_.clear();
  for (int corner = 0; corner < 8; ++corner) {
    const glm::vec3 sign((corner & 1) ? 1.0f : -1.0f, (corner & 2) ? 1.0f : -1.0f, (corner & 4) ? 1.0f : -1.0f);
    clip_.push_back(to_clip * glm::vec4(geometry.bounds_center + sign * geometry.half_extents, 1.0f));
  }
  if (!cut_by_near_plane(clip_, near_plane_)) {
    o.nearest = -kFar;
    return o;
  }
  o.low = glm::vec2(kFar);
  o.high = glm::vec2(-kFar);
  o.nearest = kFar;
  for (const glm::vec4& clip : clip_) {
    const glm::vec2 grid = (glm::vec2(clip) / clip.w * 0.5f + 0.5f) * glm::vec2(kWidth, kHeight);
    o.low = glm::min(o.low, grid);
    o.high = glm::max(o.high, grid);
    o.nearest = std::min(o.nearest, clip.w);
  }
  o.valid = true;
  return o;
}

OcclusionBuffer::Outline OcclusionBuffer::piece_outline(const glm::vec3* points, std::size_t count,
                                                        const glm::mat4& model) const {
  Outline o;
  o.low = glm::vec2(kFar);
  o.high = glm::vec2(-kFar);
  o.nearest = kFar;
  const glm::mat4 to_clip = view_projection_ * model;
  for (std::size_t i = 0; i < count; ++i) {
    const glm::vec4 clip = to_clip * glm::vec4(points[i], 1.0f);
    if (!(clip.w >= near_plane_)) return o;
    const glm::vec2 grid = (glm::vec2(clip) / clip.w * 0.5f + 0.5f) * glm::vec2(kWidth, kHeight);
    o.low = glm::min(o.low, grid);
    o.high = glm::max(o.high, grid);
    o.nearest = std::min(o.nearest, clip.w);
  }
  o.valid = count > 0;
  return o;
}

bool OcclusionBuffer::cells(const Outline& o, int& x0, int& y0, int& x1, int& y1) const {
  if (!o.valid) return false;
  x0 = std::max(0, static_cast<int>(std::floor(o.low.x)));
  x1 = std::min(kWidth, static_cast<int>(std::ceil(o.high.x)));
  y0 = std::max(0, static_cast<int>(std::floor(o.low.y)));
  y1 = std::min(kHeight, static_cast<int>(std::ceil(o.high.y)));
  // Wholly off the grid: the view frustum decides, not this.
  return x0 < x1 && y0 < y1;
}

bool OcclusionBuffer::hidden(const Outline& o) const {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  if (!cells(o, x0, y0, x1, y1)) return false;
  for (int y = y0; y < y1; ++y) {
    const float* row = &depth_[static_cast<std::size_t>(y * kWidth)];
    for (int x = x0; x < x1; ++x) {
      if (!(row[x] < o.nearest)) return false;
    }
  }
  return true;
}

bool OcclusionBuffer::shown(const GpuGeometry& geometry, const Outline& whole, std::uint32_t& first_index,
                            std::uint32_t& index_count) const {
  first_index = index_count = 0;
  if (geometry.level) return !level_hidden(geometry, whole);
  // A shape made of solid pieces alone is hidden when each piece is: their outlines are tighter
  // than the shape's box (a zombie's head behind the heads in front, though its arms reach out).
  if (hidden(whole)) return false;
  if (!geometry.only_solids || geometry.solid_ends.empty() || !whole.valid) return true;
  // Where each piece's triangles lie in the indices, the hidden pieces before the first shown
  // one and after the last are left out of the draw: a zombie in a back row whose head alone
  // shows over the row in front.
  const auto& runs = geometry.solid_index_ends;
  const bool ranged = runs.size() == geometry.solid_ends.size() && runs.back() == static_cast<std::uint32_t>(geometry.count);
  int low = -1, high = -1;
  std::uint32_t first = 0;
  for (std::size_t i = 0; i < geometry.solid_ends.size(); ++i) {
    const std::uint32_t end = geometry.solid_ends[i];
    if (end > geometry.solid_points.size()) return true;
    if (end > first && !hidden(piece_outline(geometry.solid_points.data() + first, end - first, model_))) {
      if (!ranged) return true;
      if (low < 0) low = static_cast<int>(i);
      high = static_cast<int>(i);
    }
    first = end;
  }
  if (low < 0) return false;
  first_index = low > 0 ? runs[static_cast<std::size_t>(low - 1)] : 0;
  index_count = runs[static_cast<std::size_t>(high)] - first_index;
  if (index_count == static_cast<std::uint32_t>(geometry.count)) index_count = 0;  // all of it
  return true;
}

bool OcclusionBuffer::level_hidden(const GpuGeometry& geometry, const Outline& o) const {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  if (!cells(o, x0, y0, x1, y1)) return false;
  // A flat face: seen through a cell, it is nearest at one of the cell's corners (its inverse
  // depth runs linearly across the picture), so those four depths bound all of it there.
  const glm::vec3 point(model_ * glm::vec4(geometry.bounds_center, 1.0f));
  const glm::vec3 normal = glm::transpose(glm::inverse(glm::mat3(model_))) * glm::vec3(0.0f, 1.0f, 0.0f);
  auto depth_at = [&](int x, int y, float& out) {
    const glm::vec3 dir = ray(static_cast<float>(x), static_cast<float>(y));
    const float across = glm::dot(normal, dir);
    if (across == 0.0f) return false;
    const float t = glm::dot(normal, point - eye_) / across;
    if (!(t > 0.0f)) return false;
    out = std::max(t * glm::dot(dir, forward_), near_plane_);
    return true;
  };
  std::vector<float>& above = row_depths_[0];
  std::vector<float>& below = row_depths_[1];
  above.resize(static_cast<std::size_t>(x1 - x0 + 1));
  below.resize(above.size());
  for (int x = x0; x <= x1; ++x) {
    if (!depth_at(x, y0, above[static_cast<std::size_t>(x - x0)])) return false;
  }
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      if (!depth_at(x, y + 1, below[static_cast<std::size_t>(x - x0)])) return false;
    }
    const float* row = &depth_[static_cast<std::size_t>(y * kWidth)];
    for (int x = x0; x < x1; ++x) {
      const std::size_t i = static_cast<std::size_t>(x - x0);
      const float nearest = std::min({above[i], above[i + 1], below[i], below[i + 1]});
      if (!(row[x] < nearest)) return false;
    }
    above.swap(below);
  }
  return true;
}

void OcclusionBuffer::add(const GpuGeometry& geometry, const glm::mat4& model) {
  if (geometry.level && geometry.level_fills_bounds && geometry.solid_ends.empty()) {
    add_level_face(geometry, model);
    return;
  }
  std::uint32_t first = 0;
  const bool boxes = geometry.solid_boxes.size() == geometry.solid_ends.size();
  for (std::size_t i = 0; i < geometry.solid_ends.size(); ++i) {
    const std::uint32_t end = geometry.solid_ends[i];
    if (end > first && end <= geometry.solid_points.size()) {
      const glm::mat4 zero(0.0f);
      const glm::mat4& box = boxes ? geometry.solid_boxes[i] : zero;
      add_piece(geometry.solid_points.data() + first, end - first, model, box);
    }
    first = end;
  }
}

void OcclusionBuffer::add_level_face(const GpuGeometry& geometry, const glm::mat4& model) {
  // One-sided: from below it is culled and covers nothing.
  const glm::vec3 point(model * glm::vec4(geometry.bounds_center, 1.0f));
  const glm::vec3 normal = glm::transpose(glm::inverse(glm::mat3(model))) * glm::vec3(0.0f, 1.0f, 0.0f);
  if (!(glm::dot(normal, eye_ - point) > 0.0f)) return;
  const glm::vec3 c = geometry.bounds_center, h = geometry.half_extents;
  const glm::vec3 corners[4] = {{c.x - h.x, c.y, c.z - h.z}, {c.x + h.x, c.y, c.z - h.z},
                                {c.x + h.x, c.y, c.z + h.z}, {c.x - h.x, c.y, c.z + h.z}};
  // Its depth cell by cell as a box's front: a thin box whose top is the face, seen from above.
  constexpr float kThin = 1e-3f;
  const glm::mat4 box = glm::translate(glm::mat4(1.0f), glm::vec3(c.x, c.y - 0.5f * kThin, c.z)) *
                        glm::scale(glm::mat4(1.0f), glm::vec3(2.0f * h.x, kThin, 2.0f * h.z));
  add_piece(corners, 4, model, box);
}

void OcclusionBuffer::add_piece(const glm::vec3* points, std::size_t count, const glm::mat4& model,
                                const glm::mat4& box) {
  const glm::mat4 to_clip = view_projection_ * model;
  clip_.clear();
  float farthest = 0.0f;
  for (std::size_t i = 0; i < count; ++i) {
    clip_.push_back(to_clip * glm::vec4(points[i], 1.0f));
    farthest = std::max(farthest, clip_.back().w);
  }
  // Cut by the near plane, what is left still covers its outline (a floor reaching behind the eye).
  if (!cut_by_near_plane(clip_, near_plane_)) return;
  points_.clear();
  for (const glm::vec4& c : clip_) points_.push_back((glm::vec2(c) / c.w * 0.5f + 0.5f) * glm::vec2(kWidth, kHeight));
  if (points_.size() < 3) return;
  // The outline is the convex hull of the corners (monotone chain, counter-clockwise).
  std::sort(points_.begin(), points_.end(),
            [](glm::vec2 a, glm::vec2 b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
  hull_.assign(points_.size() * 2, glm::vec2(0.0f));
  std::size_t k = 0;
  for (std::size_t i = 0; i < points_.size(); ++i) {
    while (k >= 2 && cross(hull_[k - 2], hull_[k - 1], points_[i]) <= 0.0f) --k;
    hull_[k++] = points_[i];
  }
  for (std::size_t i = points_.size() - 1, lower = k + 1; i-- > 0;) {
    while (k >= lower && cross(hull_[k - 2], hull_[k - 1], points_[i]) <= 0.0f) --k;
    hull_[k++] = points_[i];
  }
  hull_.resize(k > 1 ? k - 1 : k);
  if (hull_.size() < 3) return;
  if (box == glm::mat4(0.0f)) {
    fill_hull(farthest, nullptr);
  } else {
    const glm::mat4 to_box = glm::inverse(model * box);
    fill_hull(farthest, &to_box);
  }
}

OcclusionBuffer::BoxView OcclusionBuffer::box_view(const glm::mat4& to_box) const {
  // The rays are linear in the grid point, so are their directions in the box's space.
  const glm::mat3 m(to_box);
  return {glm::vec3(to_box * glm::vec4(eye_, 1.0f)), m * ray_origin_, m * ray_x_, m * ray_y_,
          glm::dot(ray_origin_, forward_), glm::dot(ray_x_, forward_), glm::dot(ray_y_, forward_)};
}

float OcclusionBuffer::box_front(const BoxView& box, int x, int y, float farthest) const {
  // The eye's ray through the grid point, in the unit cube: where it enters is the box's front.
  const float fx = static_cast<float>(x), fy = static_cast<float>(y);
  const glm::vec3 step = box.origin + fx * box.along_x + fy * box.along_y;
  float enter = -kFar, leave = kFar;
  for (int a = 0; a < 3; ++a) {
    if (step[a] == 0.0f) {
      if (std::abs(box.eye[a]) > 0.5f) return farthest;
      continue;
    }
    const float t0 = (-0.5f - box.eye[a]) / step[a], t1 = (0.5f - box.eye[a]) / step[a];
    enter = std::max(enter, std::min(t0, t1));
    leave = std::min(leave, std::max(t0, t1));
  }
  if (!(enter <= leave)) return farthest;  // rounding at the outline's edge: the safe bound
  const float ahead = box.ahead + fx * box.ahead_x + fy * box.ahead_y;  // the ray along the view
  return std::min(std::max(enter * ahead, near_plane_), farthest);
}

void OcclusionBuffer::fill_hull(float depth, const glm::mat4* to_box) {
  float top = kFar, bottom = -kFar;
  for (const glm::vec2 p : hull_) {
    top = std::min(top, p.y);
    bottom = std::max(bottom, p.y);
  }
  const int y0 = std::max(0, static_cast<int>(std::ceil(top + kMargin)));
  const int y1 = std::min(kHeight, static_cast<int>(std::floor(bottom - kMargin)));
  if (y0 >= y1) return;
  glm::vec2 above = span_at(hull_, static_cast<float>(y0));
  std::vector<float>& upper = row_depths_[0];
  std::vector<float>& lower = row_depths_[1];
  // The corners of the row above's lower edge, which is this row's upper edge: [shared_x0, shared_x1].
  std::vector<float>& shared = row_depths_[2];
  int shared_x0 = 0, shared_x1 = -1;
  const BoxView box = to_box ? box_view(*to_box) : BoxView{};
  for (int y = y0; y < y1; ++y) {
    const glm::vec2 below = span_at(hull_, static_cast<float>(y + 1));
    // Convex: a cell is inside when its four corners are, so take the narrower of its two edges.
    const float left = std::max(above.x, below.x) + kMargin, right = std::min(above.y, below.y) - kMargin;
    above = below;
    const int x0 = std::max(0, static_cast<int>(std::ceil(left))), x1 = std::min(kWidth, static_cast<int>(std::floor(right)));
    if (x0 >= x1) {
      shared_x1 = -1;
      continue;
    }
    float* row = &depth_[static_cast<std::size_t>(y * kWidth)];
    if (!to_box) {
      for (int x = x0; x < x1; ++x) row[x] = std::min(row[x], depth);
      continue;
    }
    // A convex body's front, seen through a cell, is farthest at one of the cell's corners.
    upper.resize(static_cast<std::size_t>(x1 - x0 + 1));
    lower.resize(upper.size());
    for (int x = x0; x <= x1; ++x) {
      const std::size_t i = static_cast<std::size_t>(x - x0);
      upper[i] = x >= shared_x0 && x <= shared_x1 ? shared[static_cast<std::size_t>(x - shared_x0)]
                                                  : box_front(box, x, y, depth);
      lower[i] = box_front(box, x, y + 1, depth);
    }
    for (int x = x0; x < x1; ++x) {
      const std::size_t i = static_cast<std::size_t>(x - x0);
      row[x] = std::min(row[x], std::max({upper[i], upper[i + 1], lower[i], lower[i + 1]}));
    }
    std::swap(shared, lower);
    shared_x0 = x0;
    shared_x1 = x1;
  }
}

void OcclusionBuffer::uncovered(float far_plane, std::vector<glm::vec2>& triangles) const {
  triangles.clear();
  if (depth_.empty()) return;
  // Runs of open cells row by row; a run the row below repeats grows down instead of starting anew.
  struct Run {
    int x0, x1, y0;
  };
  std::vector<Run> open, next;
  auto emit = [&](const Run& r, int y1) {
    const glm::vec2 a(static_cast<float>(r.x0) / kWidth * 2.0f - 1.0f, static_cast<float>(r.y0) / kHeight * 2.0f - 1.0f);
    const glm::vec2 b(static_cast<float>(r.x1) / kWidth * 2.0f - 1.0f, static_cast<float>(y1) / kHeight * 2.0f - 1.0f);
    triangles.insert(triangles.end(), {a, {b.x, a.y}, b, a, b, {a.x, b.y}});
  };
  for (int y = 0; y <= kHeight; ++y) {
    next.clear();
    for (int x = 0; y < kHeight && x < kWidth;) {
      const float* row = &depth_[static_cast<std::size_t>(y * kWidth)];
      if (row[x] < far_plane) {
        ++x;
        continue;
      }
      const int x0 = x;
      while (x < kWidth && !(row[x] < far_plane)) ++x;
      next.push_back({x0, x, y});
    }
    for (const Run& r : open) {
      auto same = std::find_if(next.begin(), next.end(), [&](const Run& n) { return n.x0 == r.x0 && n.x1 == r.x1; });
      if (same != next.end()) {
        same->y0 = r.y0;
      } else {
        emit(r, y);
      }
    }
    open.swap(next);
  }
}

int OcclusionBuffer::cull(const FrameView& view, std::vector<DrawItem>& items) {
  begin(view.view_projection, view.eye, view.forward, view.near_plane);
  order_.clear();
  for (std::size_t i = 0; i < items.size(); ++i) order_.push_back({outline(*items[i].geometry, items[i].instance.model), i});
  // Nearest first; of equals, the shapes that hide things go before those that only may be hidden.
  std::sort(order_.begin(), order_.end(), [&items](const Entry& a, const Entry& b) {
    if (a.outline.nearest != b.outline.nearest) return a.outline.nearest < b.outline.nearest;
    return items[a.item].geometry->solid_ends.size() > items[b.item].geometry->solid_ends.size();
  });
  hidden_.assign(items.size(), 0);
  int left_out = 0;
  for (const Entry& e : order_) {
    DrawItem& item = items[e.item];
    model_ = item.instance.model;
    if (!shown(*item.geometry, e.outline, item.first, item.count)) {
      hidden_[e.item] = 1;
      ++left_out;
    } else {
      // Pieces left out of the draw were hidden: adding them changes no cell.
      add(*item.geometry, item.instance.model);
    }
  }
  if (left_out > 0) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (!hidden_[i]) items[kept++] = items[i];
    }
    items.resize(kept);
  }
  settle_runs(items);
  return left_out;
}

namespace {
// A split of a shape's instances into one more draw call pays when it leaves out at least this
// many indices (a call costs about what a thousand small triangles do).
constexpr std::uint32_t kIndicesPerCall = 3 * 1024;
}  // namespace

void OcclusionBuffer::settle_runs(std::vector<DrawItem>& items) {
  // Each distinct run of a geometry is a draw call of its own: keep at most two per geometry,
  // all of it and the one run that leaves out the most, which serves every instance whose run
  // it holds.
  by_geometry_.clear();
  for (std::size_t i = 0; i < items.size(); ++i) by_geometry_.push_back(i);
  std::sort(by_geometry_.begin(), by_geometry_.end(),
            [&items](std::size_t a, std::size_t b) { return items[a].geometry < items[b].geometry; });
  for (std::size_t from = 0; from < by_geometry_.size();) {
    const GpuGeometry* g = items[by_geometry_[from]].geometry;
    std::size_t to = from;
    bool trimmed = false;
    while (to < by_geometry_.size() && items[by_geometry_[to]].geometry == g) trimmed |= items[by_geometry_[to++]].count != 0;
    const std::size_t n = to - from;
    if (!trimmed || n == 1) {
      from = to;
      continue;
    }
    const auto total = static_cast<std::uint32_t>(g->count);
    auto holds = [](const DrawItem& run, const DrawItem& item) {
      const std::uint32_t end = item.count ? item.first + item.count : ~0u;
      return item.first >= run.first && end <= run.first + run.count;
    };
    std::size_t best = to;
    std::uint64_t best_saved = 0, best_held = 0;
    for (std::size_t c = from; c < to; ++c) {
      const DrawItem& run = items[by_geometry_[c]];
      if (run.count == 0) continue;
      std::uint64_t held = 0;
      for (std::size_t k = from; k < to; ++k) held += holds(run, items[by_geometry_[k]]) ? 1 : 0;
      const std::uint64_t saved = held * (total - run.count);
      if (saved > best_saved) {
        best = c;
        best_saved = saved;
        best_held = held;
      }
    }
    const bool split = best < to && (best_held == n || best_saved >= kIndicesPerCall);
    const DrawItem run = split ? items[by_geometry_[best]] : DrawItem{};
    for (std::size_t k = from; k < to; ++k) {
      DrawItem& item = items[by_geometry_[k]];
      if (split && holds(run, item)) {
        item.first = run.first;
        item.count = run.count;
      } else {
        item.first = item.count = 0;
      }
    }
    from = to;
  }
}

}  // namespace horde::render
