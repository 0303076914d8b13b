#pragma once
// The grenade: every collision of its object that begins is an explosion (effect, sound,
// patlama). It never removes itself, so a grenade that bounces explodes at every bounce.

#include "platform/Audio.h"
#include "platform/Effects.h"
#include "platform/Registry.h"

namespace horde {

class bomba : public Behaviour {
  HORDE_BEHAVIOUR(bomba)
 public:
  float guc = 20.0f;       // strength of the explosion impulse
  float menzil = 15.0f;    // radius of the sphere that is hit, and of the impulse
  float yukariguc = 0.0f;  // upward modifier of the impulse
  Ref<ParticleEffect> patlamaefekt;
  Ref<SoundSource> patlamasesi;

  static void describe(ClassBuilder<bomba>& c) {
    c.field("guc", &bomba::guc)
        .field("menzil", &bomba::menzil)
        .field("yukariguc", &bomba::yukariguc)
        .field("patlamaefekt", &bomba::patlamaefekt)
        .field("patlamasesi", &bomba::patlamasesi);
  }

 private:
  void on_collision_begin(SceneObject& other) override;
  /// Kills every zombie with a collider in the sphere (no score) and pushes every rigid body
  /// whose collider is in it, once per collider.
  void patlama();
};

}  // namespace horde
