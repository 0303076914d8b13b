#pragma once
// The boss: a health value, a sound while alive, and a death (state "Ol", victory sound) that
// repeats on every further hit. It scores nothing and is never removed.

#include "level/LevelController.h"
#include "platform/Animation.h"
#include "platform/Audio.h"
#include "platform/Effects.h"
#include "platform/Registry.h"

namespace horde {

class boss : public Behaviour {
  HORDE_BEHAVIOUR(boss)
 public:
  Ref<ParticleEffect> kan;
  Ref<SoundSource> win;
  float can = 0.0f;
  Ref<SoundSource> forward;
  Ref<LevelController> darbe;
  Ref<SceneObject> obje;

  /// One hit; at 0 or below the boss dies (again).
  void DarbeVur(float darbegucu);

  static void describe(ClassBuilder<boss>& c) {
    c.heading("Efektler").field("kan", &boss::kan).field("win", &boss::win);
    c.heading("Özellikler").field("can", &boss::can).field("forward", &boss::forward);
    c.heading("Diğer").field("darbe", &boss::darbe).state("ol", &boss::ol).field("obje", &boss::obje);
  }

 private:
  void on_create() override;
  void oldun();

  Ref<AnimationComponent> ol;
};

}  // namespace horde
