#pragma once
// What of the UI model is on screen, for the runtime (the pointer) and the UI drawer.

namespace horde {

class Component;
class SceneHooks;
class SceneObject;

/// True for an object in the touch layout (under a Canvas with touch_controls).
bool in_touch_layout(const SceneObject& object);

/// True while a control (button, dropdown, label) is on screen: its object runs and the
/// nearest canvas at or above it is enabled.
bool shown_on_screen(const Component& control);

/// True while a button or dropdown of the scene is on screen, the touch layout aside: a menu, game over, winner or
/// weapon screen wants a free pointer.
bool screen_with_buttons_up(const SceneHooks& scene);

}  // namespace horde
