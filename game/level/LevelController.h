#pragma once
// The seam between a level's controller and the rest of the game. The zombies, the boss and the
// weapons reach the controller on the object tagged "Anakontrolcu" through LevelController
// alone, never through a controller class, so the first level's kontrol and the second
// level's reduced kontrol2 both serve them, each over its own fields as they are declared: a
// hit on the player lands on that level's DarbeAl, a kill on its skor_artis, and a weapon copies
// its damage value from it. The waves reach the zombies they spawn the same way, through
// LevelEnemy, so game/level/ needs nothing of game/enemies/ and the two folders do not depend on
// each other in a loop.

#include <cstdint>
#include <string_view>

#include "platform/Behaviour.h"
#include "platform/SceneObject.h"

namespace horde {

class LevelController : public Behaviour {
 public:
  static constexpr std::string_view kTypeName = "level controller";

  /// The damage values a weapon may copy, one per damage field of the controllers.
  enum class Guc { SniperGuc, PompaliGuc, KelesGuc, BicakGuc, NahGuc, LazerGuc };

  /// The player takes a hit of 20; at 0 or below the level ends (again on every further hit).
  virtual void DarbeAl() = 0;
  /// One more point on the score.
  virtual void skor_artis() = 0;
  /// The damage value of that name. A controller without it (kontrol2 has no LazerGuc) throws
  /// MissingReference: a weapon the level cannot arm is a fault of the scene, like any missing
  /// reference, and it ends the step that asked.
  virtual float guc(Guc which) const = 0;

  /// The player's health and the score as they stand, for what reads them beside the rules
  /// (the run's clock, counters and summary); reading changes nothing.
  virtual float health_now() const = 0;
  virtual std::int32_t score_now() const = 0;
};

/// What the waves ask of an enemy they spawn.
class LevelEnemy : public Behaviour {
 public:
  static constexpr std::string_view kTypeName = "level enemy";

  /// Sets the object to walk after.
  virtual void hedefbelirle(SceneObject& Objem) = 0;
};

}  // namespace horde
