#pragma once
// Steps, jumps and landings, heard as an object walks: a step each `stride` metres its object
// covers on the ground, so the pace follows the walking speed; the step's sound goes by what the
// feet stand on (the `surface` of the collider under them); a jump's and a landing's sound, the
// landing louder after a longer fall.
//
// It watches its object's motion in its late update and never acts on the game. Whether the
// object is on the ground, and its take-offs and landings, are told by whoever moves it through
// the air (the first-person controller for the player); an object nobody tells (a navigation
// agent) is always on the ground. Each step's level varies a little by a hash of the object's id
// and the step's number, never the game's shared generator, so the game's draws stay the same.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"

namespace horde {

class SoundSource;

class Footsteps : public Component {
  HORDE_COMPONENT(Footsteps)
 public:
  float stride = 1.6f;  // metres walked between two steps
  /// Surface names (a Collider's `surface`), and for each the object in this subtree whose
  /// sound sources its steps play in turn. The first also plays on any surface not listed.
  std::vector<std::string> surfaces;
  std::vector<std::string> sounds;
  std::string jump;  // object in this subtree whose first sound source a jump plays; empty: none
  std::string land;  // the same for a landing
  float min_fall = 0.5f;    // metres: a shorter fall (a step down) lands without a sound
  float hard_fall = 3.0f;   // metres: a fall this long or longer lands at full level
  float variation = 0.25f;  // each step's level is 1 down to 1 - variation

  /// The level a landing after a fall of `metres` plays at (0: silent).
  float landing_level(float metres) const;

  // Told by whoever moves the object through the air.
  /// The object left the ground; `jumped`: by a jump (its sound plays).
  void left_ground(bool jumped);
  /// The object came down after falling `metres` from the highest point of its flight.
  void landed(float metres);

  static constexpr std::size_t kMaxSurfaces = 16;
  /// A frame's move longer than this is a jump of the object's place, not a walk.
  static constexpr float kTeleport = 3.0f;

 private:
  void on_attach() override;
  void on_detach() override;
  void on_active_changed(bool active) override;
  void late_update(float game_dt, float real_dt) override;
  /// The index in `surfaces` of what the feet stand on now.
  std::size_t surface_under() const;
  void step();

  bool airborne_ = false;
  bool have_place_ = false;
  Vec3 last_place_{0.0f};
  float walked_ = 0.0f;  // metres since the last step
  float still_ = 0.0f;   // game seconds without moving
  int steps_ = 0;
  int jumps_ = 0;
  int landings_ = 0;
  float last_landing_ = 0.0f;  // level of the last landing
  std::string last_surface_;
  std::vector<std::uint32_t> turn_;  // per surface, the next of its sounds to play
};

}  // namespace horde
