#pragma once
// The level's pace by the player's difficulty. As the level starts it sets the controller's
// spawn interval and the player's health from the difficulty's row, and then, as game time
// passes, lowers the interval by the row's ramp to its floor. The spawning routine reads the
// interval afresh at every wait, so each change takes effect with the next zombie. It writes the
// controller's designer fields only, and only these two; an interval something else set later
// is left as it is. Code that sets the start values itself switches the director's object off.
//
// Listed before the controller on the controller's object, so that its creation step runs
// first and the routine's first wait already reads the difficulty's interval.

#include "level/kontrol.h"
#include "level/kontrol2.h"
#include "platform/Registry.h"

namespace horde {

struct Pace {
  static constexpr std::string_view kRecordName = "Pace";

  float start_interval = 5.0f;   // seconds between spawns as the level starts
  float ramp_per_minute = 0.0f;  // seconds taken off the interval per minute of game time
  float floor = 1.0f;            // the interval never falls below this
  float health = 100.0f;         // the player's health as the level starts

  template <class R, class F>
  static void fields(R& record, F&& field) {
    field("start_interval", record.start_interval);
    field("ramp_per_minute", record.ramp_per_minute);
    field("floor", record.floor);
    field("health", record.health);
  }
};

class Director : public Behaviour {
  HORDE_BEHAVIOUR(Director)
 public:
  Ref<SceneObject> controller;  // the object that carries kontrol or kontrol2
  Pace easy;
  Pace normal;
  Pace hard;

  /// The interval `minutes` of game time into a level run at `pace`.
  static float interval_at(const Pace& pace, float minutes);

  static void describe(ClassBuilder<Director>& c) {
    c.field("controller", &Director::controller);
    c.heading("Difficulty").field("easy", &Director::easy).field("normal", &Director::normal).field("hard", &Director::hard);
    c.state("pace", &Director::pace).state("interval", &Director::interval).state("minutes", &Director::minutes);
  }

 private:
  void on_create() override;
  void on_update() override;
  /// The controller's spawn interval and health fields, whichever controller the level has.
  float& interval_field() const;
  float& health_field() const;

  Pace pace;             // the row the difficulty chose at the start
  float interval = 0.0f;  // the interval set last
  float minutes = 0.0f;   // game time since the level started
  double started_ = 0.0;
};

}  // namespace horde
