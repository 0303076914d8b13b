/*
 * Turns the current feedback state into ImGui draw-list shapes and keeps nothing between calls.
 * draw_edges lays gradient bands along the borders, weighted through edge_weights when the
 * direction of the hurt is known, and adds the arc; draw_markers strokes four diagonal lines
 * around the centre. Both just read the state, so its strengths and ages have to be advanced
 * before they are called. Line widths have lower limits in pixels, so they stay visible in a small
 * window.
 */
#include "ui/FeedbackOverlay.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "hooks/FeedbackState.h"

namespace horde::ui {

namespace {

constexpr float kPi = 3.14159265358979f;

// IM_COL32 shifts the alpha into its byte without masking it, so an alpha of 1.2 would give 306
// and overflow; the clamp stops that.
ImU32 red(float alpha) { return IM_COL32(205, 12, 8, static_cast<int>(std::clamp(alpha, 0.0f, 1.0f) * 255.0f)); }

// A red band along each edge, fading inwards; `alpha` per edge: top, right, bottom, left.
void bands(ImDrawList& draw, glm::ivec2 size, glm::vec4 alpha, float depth) {
  const float w = static_cast<float>(size.x), h = static_cast<float>(size.y);
  // Depth is a share of the shorter side, so all four bands are equally deep: 0.3 at 1920 by 1080
  // is 324 pixels.
  const float d = depth * std::min(w, h);
  const ImU32 none = red(0.0f);
  // The four colours go clockwise from the top left corner; the two on the screen's border get the
  // red.
  if (alpha.x > 0.0f) draw.AddRectFilledMultiColor(ImVec2(0, 0), ImVec2(w, d), red(alpha.x), red(alpha.x), none, none);
  if (alpha.y > 0.0f)
    draw.AddRectFilledMultiColor(ImVec2(w - d, 0), ImVec2(w, h), none, red(alpha.y), red(alpha.y), none);
  if (alpha.z > 0.0f)
    draw.AddRectFilledMultiColor(ImVec2(0, h - d), ImVec2(w, h), none, none, red(alpha.z), red(alpha.z));
  if (alpha.w > 0.0f) draw.AddRectFilledMultiColor(ImVec2(0, 0), ImVec2(d, h), red(alpha.w), none, none, red(alpha.w));
}

}  // namespace

glm::vec4 edge_weights(float angle_degrees) {
  const float a = glm::radians(angle_degrees);
  // How far the hurt lies towards each edge's direction (ahead, right, behind, left).
  const auto towards = [a](float edge) { return std::max(0.0f, std::cos(a - edge)); };
  // At 45 degrees the top and right edges both get about 0.71; the other two cosines are negative
  // and become 0.
  return {towards(0.0f), towards(0.5f * kPi), towards(kPi), towards(-0.5f * kPi)};
}

void draw_edges(ImDrawList& draw, const FeedbackState& f, glm::ivec2 size, float scale) {
  if (f.low_health) bands(draw, size, glm::vec4(0.2f + 0.35f * f.pulse), 0.16f);
  if (f.hurt_strength <= 0.0f) return;
  const float strength = f.hurt_strength;
  if (!f.hurt_known) {
    bands(draw, size, glm::vec4(0.55f * strength), 0.22f);
    return;
  }
  bands(draw, size, edge_weights(f.hurt_angle) * (0.8f * strength), 0.3f);
  // An arc around the crosshair on the side of the hurt: the screen's up is ahead, its down behind.
  const ImVec2 c(size.x * 0.5f, size.y * 0.5f);
  const float radius = 0.3f * static_cast<float>(std::min(size.x, size.y));
  // ImGui measures angles clockwise from the right, so a quarter turn is taken off: a hurt at 90
  // degrees gives 0, the right side.
  const float mid = glm::radians(f.hurt_angle) - 0.5f * kPi, half = glm::radians(28.0f);
  const float thick = std::max(4.0f, 16.0f * scale);
  draw.PathArcTo(c, radius, mid - half, mid + half, 24);
  draw.PathStroke(IM_COL32(0, 0, 0, static_cast<int>(120 * strength)), 0, thick + 4.0f);
  // PathStroke empties the path, so the arc is built again for the red stroke over the wider dark
  // one.
  draw.PathArcTo(c, radius, mid - half, mid + half, 24);
  draw.PathStroke(red(0.95f * strength), 0, thick);
}

void draw_markers(ImDrawList& draw, const FeedbackState& f, glm::ivec2 size, float scale) {
  if (f.marker == FeedbackState::Marker::None || f.marker_time <= 0.0f) return;
  const bool kill = f.marker == FeedbackState::Marker::Kill;
  // Full for the first half of its time, then fading out.
  const float fade = std::clamp(2.0f * (1.0f - f.marker_age / f.marker_time), 0.0f, 1.0f);
  if (fade <= 0.0f) return;
  const ImVec2 c(std::round(size.x * 0.5f), std::round(size.y * 0.5f));
  const float inner = std::max(6.0f, 12.0f * scale), outer = inner + std::max(8.0f, (kill ? 30.0f : 18.0f) * scale);
  const float width = std::max(2.0f, (kill ? 5.0f : 3.5f) * scale);
  const ImU32 colour = kill ? IM_COL32(235, 30, 20, static_cast<int>(255 * fade))
                            : IM_COL32(255, 255, 255, static_cast<int>(245 * fade));
  const ImU32 edge = IM_COL32(0, 0, 0, static_cast<int>(170 * fade));
  // All four dark lines go down before the coloured ones, so no outline covers a coloured line.
  for (int pass = 0; pass < 2; ++pass) {
    for (const ImVec2 d : {ImVec2(1, 1), ImVec2(1, -1), ImVec2(-1, 1), ImVec2(-1, -1)}) {
      const float k = 0.70710678f;
      const ImVec2 a(c.x + d.x * inner * k, c.y + d.y * inner * k), b(c.x + d.x * outer * k, c.y + d.y * outer * k);
      draw.AddLine(a, b, pass == 0 ? edge : colour, pass == 0 ? width + 2.0f : width);
    }
  }
}

}  // namespace horde::ui
