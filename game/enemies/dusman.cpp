#include "enemies/dusman.h"

namespace horde {

HORDE_REGISTER(dusman);

void dusman::on_create() {
  Animatorum = object().get<AnimationComponent>();
  ajan = object().get<NavigationAgent>();
  ZombiSes->play();
}

void dusman::on_update() { ajan->set_destination(hedef->position()); }

void dusman::hedefbelirle(SceneObject& Objem) { hedef = Objem.ref(); }

void dusman::DarbeVur(float darbegucu) {
  health -= darbegucu;
  if (health <= 0.0f) {
    oldun();
    find_with_tag("Anakontrolcu")->get<LevelController>()->skor_artis();
  }
}

void dusman::oldun() {
  ZombiSes->stop();
  olme->play();
  // All six are asked for; the template's state set decides which one shows (the last it holds).
  for (const char* state : {"ayakta_olme", "veskolme", "hoppala", "yesilol", "pelu", "geberme"}) {
    Animatorum->play(state);
  }
  remove(object(), 3.0);
}

void dusman::on_trigger_begin(SceneObject& other) {
  if (other.has_tag("Player")) find_with_tag("Anakontrolcu")->get<LevelController>()->DarbeAl();
}

}  // namespace horde
