#pragma once
// The on-screen user interface model: canvases with an enabled flag, HUD labels, buttons bound
// to a public operation of a behaviour, dropdown lists. Screens are scene objects shown and
// hidden with their active flag. Button and dropdown operations are delivered at the start of
// the next frame, right after input, in the order they happened.

#include <functional>
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/Keys.h"
#include "platform/Math.h"
#include "platform/Ref.h"

namespace horde {

class Behaviour;

class Canvas : public Component {
  HORDE_COMPONENT(Canvas)
 public:
  bool enabled = true;
  /// The on-screen touch layout: the runtime enables it while touch controls are on (touch
  /// input seen, or asked for in settings) and disables it otherwise. Its buttons are part of
  /// play, not a screen: they neither free the pointer nor hide the crosshair.
  bool touch_controls = false;
};

/// Where an element sits: anchor and offset in a 1920 x 1080 reference canvas, size in its pixels.
struct UiRect {
  float x = 0.0f, y = 0.0f, width = 160.0f, height = 40.0f;
  float anchor_x = 0.5f, anchor_y = 0.5f;  // 0,0 top left; 1,1 bottom right
};

class HudLabel : public Component {
  HORDE_COMPONENT(HudLabel)
 public:
  std::string text;
  UiRect rect;
  float font_size = 32.0f;
  Vec3 colour{1.0f, 1.0f, 1.0f};

  void set_text(std::string value) { text = std::move(value); }
  /// Shows an integer in plain decimal.
  void set_text(int value);
  /// Shows a 32-bit float in its shortest round-trip form (80 shows as 80, 12.5 as 12.5).
  void set_text(float value);

 private:
  // Runtime hooks.
  void on_attach() override;
  void on_detach() override;
};

/// A public operation of a behaviour class on a scene object, as a button or dropdown calls it.
struct OperationBinding {
  Ref<SceneObject> target;
  std::string class_name;
  std::string operation;
  int argument = 0;
  /// Calls the operation inside the step guard. False when it ended on a missing reference.
  bool invoke(int argument_override, bool use_override) const;
};

class Button : public Component {
  HORDE_COMPONENT(Button)
 public:
  std::string label;
  UiRect rect;
  std::vector<OperationBinding> on_click;
  std::vector<OperationBinding> on_press;    // pointer went down on it (touch controls)
  std::vector<OperationBinding> on_release;  // pointer went up after pressing it
  /// Held down while the button is pressed, as if on the keyboard (Key::None: no key). The edges
  /// reach the frame's input with the keyboard's, so a touch button fires as the mouse does.
  Key key = Key::None;

  /// Queues the click for delivery at the start of the next frame.
  void click();
  void press();
  void release();
  int clicks() const { return clicks_; }

 private:
  // Runtime hooks.
  void on_attach() override;
  void on_detach() override;
  int clicks_ = 0;
};

class Dropdown : public Component {
  HORDE_COMPONENT(Dropdown)
 public:
  std::vector<std::string> entries;
  int selected = 0;
  UiRect rect;
  std::vector<OperationBinding> on_change;  // called with the chosen index

  /// Selects an entry as the player would; listeners get the index at the next frame start.
  /// Choosing the entry already selected changes nothing and calls no one, from the window,
  /// a replay or code alike.
  void choose(int index);
  /// Selects an entry by code: the same as a player's choice.
  void select(int index) { choose(index); }
  void add_entry(std::string text) { entries.push_back(std::move(text)); }

 private:
  // Runtime hooks.
  void on_attach() override;
  void on_detach() override;
};

/// A slider from `minimum` to `maximum` that writes its value into a number field of a
/// behaviour (`field` of class `class_name` on `target`), at the start of the next frame.
/// A slider with a `setting` name shares that value with the runtime (the settings screen's
/// slider of the same name), so it outlives scene loads and either slider moves both.
class Slider : public Component {
  HORDE_COMPONENT(Slider)
 public:
  std::string label;
  UiRect rect;
  float minimum = 0.0f, maximum = 1.0f;
  float value = 0.0f;
  Ref<SceneObject> target;
  std::string class_name;
  std::string field;
  std::string setting;

  /// Moves the slider as the player would (clamped to its range).
  void move(float new_value);

 private:
  void on_attach() override;
  void on_detach() override;
};

}  // namespace horde
