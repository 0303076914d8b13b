#pragma once
// What the player is shown about the fight this frame: the crosshair's hit marker, the hurt
// vignette, the low-health edge and the view's kick. The scene's Feedback component
// (scene/Feedback.h) works it out from what the runtime sees; the renderer and the UI only read
// it, and the state dump reports it.

namespace horde {

struct FeedbackState {
  enum class Marker { None, Hit, Kill };

  Marker marker = Marker::None;
  float marker_age = 0.0f;  // real seconds since the marker's hit
  float marker_time = 0.0f;  // how long this marker shows in all

  /// 1 as the player is hurt, falling to 0; the vignette's strength.
  float hurt_strength = 0.0f;
  /// Where the hurt came from, in degrees about the view's up axis: 0 ahead, 90 right, -90
  /// left, 180 behind. Meaningless unless `hurt_known`: a hurt with no contact shows all round.
  float hurt_angle = 0.0f;
  bool hurt_known = false;

  bool low_health = false;  // the player's health is below the threshold (and above 0)
  float pulse = 0.0f;       // 0 to 1, the low-health edge's beat
  int heartbeats = 0;       // heartbeat sounds played

  /// The view's pitch offset now, in degrees up; the camera the rays read is untouched.
  float kick = 0.0f;
  int kicks = 0;  // shots that kicked the view

  static const char* marker_name(Marker m) { return m == Marker::Hit ? "hit" : m == Marker::Kill ? "kill" : "none"; }
  /// The side the hurt came from in a word: none, around, front, right, behind, left.
  const char* hurt_side() const {
    if (hurt_strength <= 0.0f) return "none";
    if (!hurt_known) return "around";
    const float a = hurt_angle;
    if (a > -45.0f && a < 45.0f) return "front";
    if (a >= 45.0f && a <= 135.0f) return "right";
    if (a <= -45.0f && a >= -135.0f) return "left";
    return "behind";
  }
};

}  // namespace horde
