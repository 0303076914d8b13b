#include "app/Gamepad.h"

#include <algorithm>
#include <cmath>

namespace horde {

namespace {

// A trigger fires once pulled past half way and lets go once eased back below a third, so a
// finger resting near the middle does not chatter.
constexpr float kTriggerPress = 0.5f;
constexpr float kTriggerRelease = 0.35f;
// Moving through the window's screens takes a firm push, whatever the play dead zone is.
constexpr float kMenuDeadZone = 0.5f;

// The layout in one table: the window's own actions (Pause, the weapon steps) come back as
// Gamepad::Outcome, every other one presses its game key.
constexpr SDL_GameControllerAxis kNoAxis = SDL_CONTROLLER_AXIS_INVALID;
constexpr SDL_GameControllerButton kNoButton = SDL_CONTROLLER_BUTTON_INVALID;
constexpr PadControl kControls[] = {
    {kNoButton, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, Action::Fire, "Right trigger"},
    {kNoButton, SDL_CONTROLLER_AXIS_TRIGGERLEFT, Action::Aim, "Left trigger"},
    {SDL_CONTROLLER_BUTTON_A, kNoAxis, Action::Jump, "A"},
    // B is the pad's one "use" button: it picks up while held and opens the door ahead.
    {SDL_CONTROLLER_BUTTON_B, kNoAxis, Action::PickUp, "B"},
    {SDL_CONTROLLER_BUTTON_B, kNoAxis, Action::Door, "B"},
    {SDL_CONTROLLER_BUTTON_X, kNoAxis, Action::Reload, "X"},
    {SDL_CONTROLLER_BUTTON_Y, kNoAxis, Action::WeaponMenu, "Y"},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, kNoAxis, Action::NextWeapon, "Right shoulder"},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, kNoAxis, Action::PreviousWeapon, "Left shoulder"},
    {SDL_CONTROLLER_BUTTON_DPAD_UP, kNoAxis, Action::Grenade, "D-pad up"},
    {SDL_CONTROLLER_BUTTON_BACK, kNoAxis, Action::Scoreboard, "Back"},
    {SDL_CONTROLLER_BUTTON_START, kNoAxis, Action::Pause, "Start"},
};

// Left trigger, right trigger: their rows in kControls.
constexpr const PadControl* kTriggers[2] = {&kControls[1], &kControls[0]};

float axis_value(Sint16 raw) { return std::max(-1.0f, static_cast<float>(raw) / 32767.0f); }

}  // namespace

std::span<const PadControl> pad_controls() { return kControls; }

Gamepad::Gamepad() { initialised_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0; }

Gamepad::~Gamepad() {
  if (pad_) SDL_GameControllerClose(pad_);
  if (initialised_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void Gamepad::open(int device_index) {
  if (pad_ || !SDL_IsGameController(device_index)) return;
  pad_ = SDL_GameControllerOpen(device_index);
  if (!pad_) return;
  id_ = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad_));
  // A trigger already held as the pad arrives fires only once it is pulled again.
  for (int t = 0; t < 2; ++t) trigger_down_[t] = false;
}

void Gamepad::close(KeyEdges& keys, std::vector<KeyEvent>& out) {
  release(keys, out);
  SDL_GameControllerClose(pad_);
  pad_ = nullptr;
  id_ = -1;
  for (int t = 0; t < 2; ++t) trigger_down_[t] = false;
}

void Gamepad::release(KeyEdges& keys, std::vector<KeyEvent>& out) {
  // A trigger still pulled stays pulled here: it fires again only once eased back and pulled.
  keys.release_held(KeyEdges::Pad, out);
}

namespace {

// On a screen of the scene these move between its buttons and choose one.
bool navigates(SDL_GameControllerButton b) {
  return b == SDL_CONTROLLER_BUTTON_A || b == SDL_CONTROLLER_BUTTON_DPAD_UP || b == SDL_CONTROLLER_BUTTON_DPAD_DOWN ||
         b == SDL_CONTROLLER_BUTTON_DPAD_LEFT || b == SDL_CONTROLLER_BUTTON_DPAD_RIGHT;
}

}  // namespace

Gamepad::Outcome Gamepad::handle(const SDL_Event& e, KeyEdges& keys, std::vector<KeyEvent>& out, PadMode mode) {
  Outcome o;
  switch (e.type) {
    case SDL_CONTROLLERDEVICEADDED:
      o.ours = true;
      open(e.cdevice.which);
      return o;
    case SDL_CONTROLLERDEVICEREMOVED:
      o.ours = true;
      if (!pad_ || e.cdevice.which != id_) return o;
      close(keys, out);
      o.released = true;
      // The next pad still plugged in takes over.
      for (int i = 0; i < SDL_NumJoysticks() && !pad_; ++i) open(i);
      return o;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      o.ours = true;
      if (!pad_ || e.cbutton.which != id_) return o;
      const bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
      const auto button = static_cast<SDL_GameControllerButton>(e.cbutton.button);
      if (down && e.cbutton.button < 32) tapped_ |= 1u << e.cbutton.button;
      // B steps back out of the window's screens, whatever it does in play.
      if (down && button == SDL_CONTROLLER_BUTTON_B) o.back = true;
      const bool stepping = mode == PadMode::Play;
      // A key already down still comes up, whatever screen is up now.
      const bool pressing = !down || mode == PadMode::Play || (mode == PadMode::SceneScreen && !navigates(button));
      for (const PadControl& c : kControls) {
        if (c.button != button) continue;
        if (c.action == Action::Pause) {
          o.start = down;
        } else if (c.action == Action::NextWeapon || c.action == Action::PreviousWeapon) {
          if (down && stepping) o.weapon_step = c.action == Action::NextWeapon ? 1 : -1;
        } else if (const Key key = action_info(c.action).game_key; key != Key::None && pressing) {
          keys.edge(key, down, out, KeyEdges::Pad);
        }
      }
      return o;
    }
    case SDL_CONTROLLERAXISMOTION: {
      o.ours = true;
      if (!pad_ || e.caxis.which != id_) return o;
      for (int t = 0; t < 2; ++t) {
        if (e.caxis.axis != kTriggers[t]->trigger) continue;
        const float pull = std::max(0.0f, axis_value(e.caxis.value));
        const bool was = trigger_down_[t];
        if (!was && pull > kTriggerPress)
          trigger_down_[t] = true;
        else if (was && pull < kTriggerRelease)
          trigger_down_[t] = false;
        if (trigger_down_[t] == was) continue;
        // Pulled while a screen is up, the trigger fires nothing (as the mouse's buttons, which
        // work the screen then); let go, it lets go anyway.
        const Key key = action_info(kTriggers[t]->action).game_key;
        if (mode == PadMode::Play || !trigger_down_[t]) keys.edge(key, trigger_down_[t], out, KeyEdges::Pad);
      }
      return o;
    }
    default:
      return o;
  }
}

glm::vec2 Gamepad::stick(SDL_GameControllerAxis x, SDL_GameControllerAxis y) const {
  if (!pad_) return glm::vec2(0.0f);
  return {axis_value(SDL_GameControllerGetAxis(pad_, x)), axis_value(SDL_GameControllerGetAxis(pad_, y))};
}

glm::vec2 Gamepad::past_dead_zone(glm::vec2 stick, float dead_zone) {
  if (!std::isfinite(stick.x) || !std::isfinite(stick.y)) return glm::vec2(0.0f);
  dead_zone = std::clamp(dead_zone, 0.0f, 0.95f);
  const float length = glm::length(stick);
  if (length <= dead_zone) return glm::vec2(0.0f);
  // Radial: the zone is a circle, so a diagonal push is not cut to an axis, and past it the
  // length runs again from 0, so the first motion is a slow one.
  const float scaled = std::min(1.0f, (length - dead_zone) / (1.0f - dead_zone));
  return stick / length * scaled;
}

glm::vec2 Gamepad::walk(float dead_zone) const {
  const glm::vec2 s = past_dead_zone(stick(SDL_CONTROLLER_AXIS_LEFTX, SDL_CONTROLLER_AXIS_LEFTY), dead_zone);
  return {s.x, -s.y};  // the stick's y grows downwards
}

glm::vec2 Gamepad::look(float dead_zone) const {
  const glm::vec2 s = past_dead_zone(stick(SDL_CONTROLLER_AXIS_RIGHTX, SDL_CONTROLLER_AXIS_RIGHTY), dead_zone);
  // Squared along its length: half a tilt turns at a quarter of the speed, for aiming.
  const float length = glm::length(s);
  const glm::vec2 curved = length > 0.0f ? s * length : s;
  return {curved.x, -curved.y};
}

bool Gamepad::held_or_tapped(SDL_GameControllerButton button) const {
  if (!pad_ || button < 0 || button >= 32) return false;
  return SDL_GameControllerGetButton(pad_, button) == 1 || (tapped_ >> button & 1u);
}

glm::vec2 Gamepad::menu_stick() const {
  const glm::vec2 s = past_dead_zone(stick(SDL_CONTROLLER_AXIS_LEFTX, SDL_CONTROLLER_AXIS_LEFTY), kMenuDeadZone);
  return {s.x, -s.y};
}

}  // namespace horde
