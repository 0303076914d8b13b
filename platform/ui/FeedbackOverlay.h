#pragma once
// The fight's feedback over the picture: the red edge of a hurt (strongest on the side it came
// from, with an arc pointing to it), the beating red edge of low health, and the hit and kill
// markers around the crosshair. Drawn by UiDrawer while the player is in control.

#include <glm/glm.hpp>

struct ImDrawList;

namespace horde {
struct FeedbackState;
}

namespace horde::ui {

/// Hit and kill markers cross the crosshair's gap on the diagonals: white for a hit, larger and
/// red for a kill, both fading over their time.
void draw_markers(ImDrawList& draw, const FeedbackState& state, glm::ivec2 size, float scale);
/// The hurt and low-health edges; under the HUD's text.
void draw_edges(ImDrawList& draw, const FeedbackState& state, glm::ivec2 size, float scale);

/// The weight of a hurt's red on each edge (top, right, bottom, left) for a hurt from
/// `angle_degrees` (0 ahead, 90 right): 1 on the side it came from, none on the far side.
glm::vec4 edge_weights(float angle_degrees);

}  // namespace horde::ui
