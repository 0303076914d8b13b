#pragma once
// Draws the UI model of a running scene with Dear ImGui: canvases, HUD labels, buttons and
// dropdown lists where their rects and anchors put them, and a crosshair while playing.
//
// Layout: rects are given on a 1920 x 1080 reference canvas. Anchors are fractions of the
// real framebuffer, offsets and sizes are scaled by min(width / 1920, height / 1080), and each
// element's anchor is also its pivot (a rect anchored at the right edge ends at it). So a 16:9
// window shows the reference layout, and a 19.5:9 phone keeps every element on screen with the
// side groups moved out to the edges. Text is DejaVu Sans at its font size times that scale.
//
// A dropdown list opens on a click as a column of rows the size of its box, below it (above
// when there is no room), each as easy to tap as a button; a click on a row chooses it.
//
// Input: the window feeds the pointer (mouse or first finger) with set_pointer() before each
// draw(). A click on a button (press and release over it) calls Button::click(), a choice in a
// dropdown Dropdown::choose(): both queue the bound operations with Runtime::queue_call, as
// the runner's `call` does, for delivery at the start of the next frame.
//
// Needs the GraphicsContext it was made with to be current. One UiDrawer at a time (Dear
// ImGui's context is global).

#include <cstdint>
#include <memory>
#include <string>

#include <glm/glm.hpp>

namespace horde {
class Button;
class Dropdown;
class Scene;
class SceneObject;
}  // namespace horde

namespace horde::render {
class GraphicsContext;
}

namespace horde::ui {

/// A gamepad moving through on-screen controls, as of one drawn frame: the D-pad or stick goes
/// from control to control, `choose` (A) presses the one reached.
struct PadNavigation {
  bool connected = false;
  bool up = false, down = false, left = false, right = false;
  bool choose = false;
};

struct UiFrame {
  int operations_queued = 0;     // clicks and choices made by the pointer this frame
  bool pointer_over_ui = false;  // a button or dropdown is under the pointer: do not capture it
  std::uint64_t hovered = 0;     // what is under the pointer or the pad, the same id while it stays (0: nothing)
};

class UiDrawer {
 public:
  /// `font_file` empty: DejaVu Sans from fonts-dejavu-core, or Dear ImGui's own font when that
  /// is not installed.
  explicit UiDrawer(const render::GraphicsContext& context, std::string font_file = {});
  ~UiDrawer();
  UiDrawer(const UiDrawer&) = delete;
  UiDrawer& operator=(const UiDrawer&) = delete;

  /// The pointer in framebuffer pixels (top left origin) and whether its button or finger is
  /// down; call on every change (mouse motion, button, finger down or up). Each state reaches
  /// the UI in a frame of its own, so a press and release between two frames still clicks.
  void set_pointer(glm::vec2 position, bool down);
  /// The pad for the next draw(): while a screen with buttons is up it moves between them (the
  /// one reached is lit as under the pointer) and chooses one, which clicks it.
  void set_pad_navigation(const PadNavigation& pad);
  /// Draws the scene's UI over framebuffer 0 sized `size` pixels and handles the pointer.
  /// `real_dt` is the real frame time in seconds (for hover and press timing).
  UiFrame draw(Scene& scene, glm::ivec2 size, float real_dt);

  /// The shown button under `point` (framebuffer pixels) on a framebuffer of `size`, or
  /// nullptr: the window presses buttons with every finger this way, not only the first.
  static Button* button_at(Scene& scene, glm::vec2 point, glm::ivec2 size);
  /// A button or dropdown is shown: the window frees the pointer while this holds.
  static bool screen_with_buttons(const Scene& scene);
  /// The player is in control: a player camera is seen through and no screen with buttons is
  /// up. The crosshair is drawn then.
  static bool playing(const Scene& scene);
  /// An element on `object` is drawn: the object runs and no canvas on the way up is disabled.
  static bool shown(const SceneObject& object);

  /// Where a rect lands on a framebuffer of `size` pixels: top-left corner and size in pixels.
  struct PixelRect {
    glm::vec2 position, size;
  };
  static PixelRect place(float x, float y, float width, float height, float anchor_x, float anchor_y, glm::ivec2 size);
  /// Where entry `index` of an open dropdown list is drawn.
  static PixelRect entry_rect(const Dropdown& dropdown, int index, glm::ivec2 size);
  /// The layout scale of a framebuffer (1 at 1920 x 1080).
  static float layout_scale(glm::ivec2 size);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace horde::ui
