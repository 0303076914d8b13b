#pragma once
// The zombie: walks after its target, hurts the player when a trigger contact with it begins,
// takes damage from the weapons and dies: death sound, death states, removal 3 s later.

#include "level/LevelController.h"
#include "platform/Animation.h"
#include "platform/Audio.h"
#include "platform/Navigation.h"
#include "platform/Registry.h"

namespace horde {

class dusman : public LevelEnemy {
  HORDE_BEHAVIOUR(dusman)
 public:
  Ref<LevelController> kontrolcu;  // shown to designers; the controller is looked up by tag at each use
  float health = 100.0f;
  Ref<SoundSource> olme;
  Ref<SoundSource> ZombiSes;

  /// Sets the object to walk after.
  void hedefbelirle(SceneObject& Objem) override;
  /// One hit; at 0 or below the zombie dies and the controller scores a point.
  void DarbeVur(float darbegucu);
  /// The death sequence; every call restarts it and schedules another removal.
  void oldun();

  static void describe(ClassBuilder<dusman>& c) {
    c.field("kontrolcu", &dusman::kontrolcu)
        .state("ajan", &dusman::ajan)
        .state("hedef", &dusman::hedef)
        .field("health", &dusman::health)
        .field("olme", &dusman::olme)
        .state("Animatorum", &dusman::Animatorum)
        .field("ZombiSes", &dusman::ZombiSes);
    c.operation("oldun", &dusman::oldun);
  }

 private:
  void on_create() override;
  void on_update() override;
  void on_trigger_begin(SceneObject& other) override;

  Ref<NavigationAgent> ajan;
  Ref<SceneObject> hedef;
  Ref<AnimationComponent> Animatorum;
};

}  // namespace horde
