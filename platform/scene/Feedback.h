#pragma once
// The fight as the player is told it: a hit marker on the crosshair when a shot or blow lowers
// the health of what its ray met (a kill marker when it leaves it at 0 or below), a vignette
// when the player's health falls, pointing to the hurting object whose contact began, a
// low-health beat, and a kick of the view when a flash plays in the player's hand.
//
// It watches and never acts on the game: the physics tells it which objects the frame's rays
// met, the scene which contacts began and which effects played, and it reads the health fields
// by name through the class registry, before (at the ray) and after (in its late update) the
// behaviours acted. One per scene is heeded, the first attached; the renderer draws the kick and
// the UI the marker and the vignette from its state (hooks/FeedbackState.h).

#include <string>
#include <vector>

#include "hooks/FeedbackState.h"
#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Ref.h"

namespace horde {

class Behaviour;
class SceneObject;

class Feedback : public Component {
  HORDE_COMPONENT(Feedback)
 public:
  /// Health fields of what shots hit, by field name: the first behaviour of the hit object with
  /// a number field of one of these names is watched.
  std::vector<std::string> target_health{"health"};
  /// The player's health: a number field of this name on a behaviour of the object with tag
  /// `health_tag`.
  std::string player_health = "health";
  std::string health_tag = "Player";
  /// Objects with this tag whose contact with the object tagged "Player" begins are where a hurt
  /// comes from.
  std::string hurt_tag;
  float low_health = 30.0f;      // below it (and above 0) the low-health state shows
  float heartbeat_period = 0.8f; // game seconds between beats while low
  float kick_degrees = 1.5f;     // the view's pitch at the shot
  float kick_time = 0.07f;       // real seconds until the view has settled

  const FeedbackState& state() const { return state_; }

  // Told by the scene, as the frame runs.
  /// A ray of this frame met `object`.
  void ray_met(SceneObject& object);
  /// A trigger contact between `a` and `b` began.
  void contact_began(SceneObject& a, SceneObject& b);
  /// An effect on `object` started playing.
  void effect_played(const SceneObject& object);

  /// How long each marker shows, in real seconds.
  static constexpr float kHitMarkerTime = 0.3f;
  static constexpr float kKillMarkerTime = 0.6f;
  /// How long a hurt's vignette takes to fade.
  static constexpr float kHurtTime = 1.2f;

 private:
  void on_attach() override;
  void on_detach() override;
  void late_update(float game_dt, float real_dt) override;
  void show_marker(FeedbackState::Marker kind);
  void update_hurt(float real_dt);
  void update_low_health(float game_dt, float real_dt, float health);

  struct Watched {
    Ref<SceneObject> object;
    std::size_t behaviour = 0;
    std::string field;
    float before = 0.0f;
  };
  std::vector<Watched> watched_;  // this frame's ray hits with a health field
  std::vector<Ref<SceneObject>> hurting_;  // this frame's contacts with the player
  Ref<SceneObject> hurt_by_;
  Vec3 hurt_from_{0.0f};  // where the hurt last came from, kept when its object is gone
  float hurt_age_ = 0.0f;
  bool have_health_ = false;
  float last_health_ = 0.0f;
  float beat_clock_ = 0.0f;
  float pulse_clock_ = 0.0f;
  float kick_age_ = 0.0f;
  bool kicking_ = false;
  FeedbackState state_;
};

}  // namespace horde
