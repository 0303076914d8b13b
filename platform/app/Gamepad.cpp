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

struct ButtonKey {
  SDL_GameControllerButton button;
  Key key;
};

// The buttons that hold a key the game reads. Start, the shoulders and the screens' own use of
// A and B are the window's (Gamepad::Outcome).
constexpr ButtonKey kButtonKeys[] = {
    {SDL_CONTROLLER_BUTTON_A, Key::Space},   {SDL_CONTROLLER_BUTTON_B, Key::E},
    {SDL_CONTROLLER_BUTTON_X, Key::R},       {SDL_CONTROLLER_BUTTON_Y, Key::F},
    {SDL_CONTROLLER_BUTTON_DPAD_UP, Key::G}, {SDL_CONTROLLER_BUTTON_DPAD_LEFT, Key::B},
    {SDL_CONTROLLER_BUTTON_BACK, Key::Tab},
};

// Left trigger, right trigger.
constexpr SDL_GameControllerAxis kTriggers[2] = {SDL_CONTROLLER_AXIS_TRIGGERLEFT, SDL_CONTROLLER_AXIS_TRIGGERRIGHT};
constexpr Key kTriggerKeys[2] = {Key::Mouse1, Key::Mouse0};

float axis_value(Sint16 raw) { return std::max(-1.0f, static_cast<float>(raw) / 32767.0f); }

}  // namespace

const std::vector<PadBinding>& pad_bindings() {
  static const std::vector<PadBinding> kBindings = {
      {"Left stick", Key::None, "walk"},
      {"Right stick", Key::None, "look"},
      {"Right trigger", Key::Mouse0, "fire"},
      {"Left trigger", Key::Mouse1, "aim, scope"},
      {"A", Key::Space, "jump"},
      {"B (held)", Key::E, "pick up"},
      {"X (held)", Key::R, "reload"},
      {"Y", Key::F, "open a door"},
      {"Right shoulder", Key::None, "next weapon"},
      {"Left shoulder", Key::None, "previous weapon"},
      {"D-pad up", Key::G, "throw a grenade"},
      {"D-pad left", Key::B, "weapon menu"},
      {"Back (held)", Key::Tab, "scoreboard"},
      {"Start", Key::Escape, "pause"},
  };
  return kBindings;
}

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

Gamepad::Outcome Gamepad::handle(const SDL_Event& e, KeyEdges& keys, std::vector<KeyEvent>& out, bool playing) {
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
      if (down && button == SDL_CONTROLLER_BUTTON_START) o.start = true;
      if (down && button == SDL_CONTROLLER_BUTTON_B) o.back = true;
      if (!playing) return o;
      if (down && button == SDL_CONTROLLER_BUTTON_RIGHTSHOULDER) o.weapon_step = 1;
      if (down && button == SDL_CONTROLLER_BUTTON_LEFTSHOULDER) o.weapon_step = -1;
      for (const ButtonKey& b : kButtonKeys) {
        if (b.button == button) keys.edge(b.key, down, out, KeyEdges::Pad);
      }
      return o;
    }
    case SDL_CONTROLLERAXISMOTION: {
      o.ours = true;
      if (!pad_ || e.caxis.which != id_) return o;
      for (int t = 0; t < 2; ++t) {
        if (e.caxis.axis != kTriggers[t]) continue;
        const float pull = std::max(0.0f, axis_value(e.caxis.value));
        const bool was = trigger_down_[t];
        if (!was && pull > kTriggerPress)
          trigger_down_[t] = true;
        else if (was && pull < kTriggerRelease)
          trigger_down_[t] = false;
        if (trigger_down_[t] == was) continue;
        // Pulled while a screen was up, the trigger fires nothing; let go, it lets go anyway.
        if (playing || !trigger_down_[t]) keys.edge(kTriggerKeys[t], trigger_down_[t], out, KeyEdges::Pad);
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

bool Gamepad::held(SDL_GameControllerButton button) const {
  return pad_ && SDL_GameControllerGetButton(pad_, button) == 1;
}

glm::vec2 Gamepad::menu_stick() const {
  const glm::vec2 s = past_dead_zone(stick(SDL_CONTROLLER_AXIS_LEFTX, SDL_CONTROLLER_AXIS_LEFTY), kMenuDeadZone);
  return {s.x, -s.y};
}

}  // namespace horde
