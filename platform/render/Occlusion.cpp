#include "render/Occlusion.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "render/GeometryCache.h"

namespace horde::render {

namespace {
constexpr float kFar = std::numeric_limits<float>::infinity();
// Cells must lie inside an outline by this much (in cells): float rounding never hides a pixel.
constexpr float kMargin = 1e-3f;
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
}  // namespace

void OcclusionBuffer::begin(const glm::mat4& view_projection, float near_plane) {
  view_projection_ = view_projection;
  near_plane_ = near_plane;
  depth_.assign(static_cast<std::size_t>(kWidth * kHeight), kFar);
}

OcclusionBuffer::Outline OcclusionBuffer::outline(const GpuGeometry& geometry, const glm::mat4& model) const {
  Outline o;
  o.low = glm::vec2(kFar);
  o.high = glm::vec2(-kFar);
  o.nearest = kFar;
  const glm::mat4 to_clip = view_projection_ * model;
  for (int corner = 0; corner < 8; ++corner) {
    const glm::vec3 sign((corner & 1) ? 1.0f : -1.0f, (corner & 2) ? 1.0f : -1.0f, (corner & 4) ? 1.0f : -1.0f);
    const glm::vec4 clip = to_clip * glm::vec4(geometry.bounds_center + sign * geometry.half_extents, 1.0f);
    if (!(clip.w >= near_plane_)) {
      o.nearest = -kFar;
      return o;
    }
    const glm::vec2 grid = (glm::vec2(clip) / clip.w * 0.5f + 0.5f) * glm::vec2(kWidth, kHeight);
    o.low = glm::min(o.low, grid);
    o.high = glm::max(o.high, grid);
    o.nearest = std::min(o.nearest, clip.w);
  }
  o.valid = true;
  return o;
}

bool OcclusionBuffer::hidden(const Outline& o) const {
  if (!o.valid) return false;
  const int x0 = std::max(0, static_cast<int>(std::floor(o.low.x))), x1 = std::min(kWidth, static_cast<int>(std::ceil(o.high.x)));
  const int y0 = std::max(0, static_cast<int>(std::floor(o.low.y))), y1 = std::min(kHeight, static_cast<int>(std::ceil(o.high.y)));
  // Wholly off the grid: the view frustum decides, not this.
  if (x0 >= x1 || y0 >= y1) return false;
  for (int y = y0; y < y1; ++y) {
    const float* row = &depth_[static_cast<std::size_t>(y * kWidth)];
    for (int x = x0; x < x1; ++x) {
      if (!(row[x] < o.nearest)) return false;
    }
  }
  return true;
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

bool OcclusionBuffer::hidden(const GpuGeometry& geometry, const Outline& whole) const {
  // A shape made of solid pieces alone is hidden when each piece is: their outlines are tighter
  // than the shape's box (a zombie's head behind the heads in front, though its arms reach out).
  if (!geometry.only_solids || geometry.solid_ends.empty()) return hidden(whole);
  if (!whole.valid) return false;
  std::uint32_t first = 0;
  for (const std::uint32_t end : geometry.solid_ends) {
    if (end > geometry.solid_points.size()) return false;
    if (end > first && !hidden(piece_outline(geometry.solid_points.data() + first, end - first, model_)))
      return false;
    first = end;
  }
  return true;
}

void OcclusionBuffer::add(const GpuGeometry& geometry, const glm::mat4& model) {
  std::uint32_t first = 0;
  for (const std::uint32_t end : geometry.solid_ends) {
    if (end > first && end <= geometry.solid_points.size())
      add_piece(geometry.solid_points.data() + first, end - first, model);
    first = end;
  }
}

void OcclusionBuffer::add_piece(const glm::vec3* points, std::size_t count, const glm::mat4& model) {
  const glm::mat4 to_clip = view_projection_ * model;
  clip_.clear();
  float farthest = 0.0f;
  bool cut = false;
  for (std::size_t i = 0; i < count; ++i) {
    clip_.push_back(to_clip * glm::vec4(points[i], 1.0f));
    cut = cut || !(clip_.back().w >= near_plane_);
    farthest = std::max(farthest, clip_.back().w);
  }
  if (cut) {
    // What is left of a convex piece in front of the near plane is the hull of its corners there
    // and of the points where the segments to the corners behind cross the plane. Only for few
    // corners (boxes: a floor reaching behind the eye): the pairs grow as their square.
    if (count > kMaxCutCorners) return;
    const std::size_t n = clip_.size();
    for (std::size_t a = 0; a < n; ++a) {
      for (std::size_t b = 0; b < n; ++b) {
        if (!(clip_[a].w >= near_plane_) || clip_[b].w >= near_plane_) continue;
        const float t = (near_plane_ - clip_[a].w) / (clip_[b].w - clip_[a].w);
        clip_.push_back(clip_[a] + (clip_[b] - clip_[a]) * t);
      }
    }
    std::erase_if(clip_, [this](const glm::vec4& c) { return !(c.w >= near_plane_ * 0.999f); });
  }
  points_.clear();
  for (const glm::vec4& c : clip_)
    points_.push_back((glm::vec2(c) / c.w * 0.5f + 0.5f) * glm::vec2(kWidth, kHeight));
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
  fill_hull(farthest);
}

void OcclusionBuffer::fill_hull(float depth) {
  float top = kFar, bottom = -kFar;
  for (const glm::vec2 p : hull_) {
    top = std::min(top, p.y);
    bottom = std::max(bottom, p.y);
  }
  const int y0 = std::max(0, static_cast<int>(std::ceil(top + kMargin)));
  const int y1 = std::min(kHeight, static_cast<int>(std::floor(bottom - kMargin)));
  if (y0 >= y1) return;
  glm::vec2 above = span_at(hull_, static_cast<float>(y0));
  for (int y = y0; y < y1; ++y) {
    const glm::vec2 below = span_at(hull_, static_cast<float>(y + 1));
    // Convex: a cell is inside when its four corners are, so take the narrower of its two edges.
    const float left = std::max(above.x, below.x) + kMargin, right = std::min(above.y, below.y) - kMargin;
    above = below;
    const int x0 = std::max(0, static_cast<int>(std::ceil(left))), x1 = std::min(kWidth, static_cast<int>(std::floor(right)));
    float* row = &depth_[static_cast<std::size_t>(y * kWidth)];
    for (int x = x0; x < x1; ++x) row[x] = std::min(row[x], depth);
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
  begin(view.view_projection, view.near_plane);
  order_.clear();
  for (std::size_t i = 0; i < items.size(); ++i) order_.push_back({outline(*items[i].geometry, items[i].instance.model), i});
  std::sort(order_.begin(), order_.end(),
            [](const Entry& a, const Entry& b) { return a.outline.nearest < b.outline.nearest; });
  hidden_.assign(items.size(), 0);
  int left_out = 0;
  for (const Entry& e : order_) {
    const DrawItem& item = items[e.item];
    model_ = item.instance.model;
    if (hidden(*item.geometry, e.outline)) {
      hidden_[e.item] = 1;
      ++left_out;
    } else {
      add(*item.geometry, item.instance.model);
    }
  }
  if (left_out == 0) return 0;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!hidden_[i]) items[kept++] = items[i];
  }
  items.resize(kept);
  return left_out;
}

}  // namespace horde::render
