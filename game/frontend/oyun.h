#pragma once
// The main menu: starts the menu music; its buttons start the game or quit.

#include "platform/Audio.h"
#include "platform/Registry.h"

namespace horde {

class oyun : public Behaviour {
  HORDE_BEHAVIOUR(oyun)
 public:
  Ref<SoundSource> MenuMusic;

  void OyunaBasla();
  void OyunaCik();

  static void describe(ClassBuilder<oyun>& c) {
    c.field("MenuMusic", &oyun::MenuMusic);
    c.operation("OyunaBasla", &oyun::OyunaBasla);
    c.operation("OyunaCik", &oyun::OyunaCik);
  }

 private:
  void on_create() override;
};

}  // namespace horde
