/*
 * Plays hover and click sounds from sources found by name in the object's subtree, and counts both
 * events even when no source is found.
 */
#include "scene/InterfaceSounds.h"

#include "platform/Audio.h"
#include "platform/SceneObject.h"
#include "scene/RunningScene.h"

namespace horde {

namespace {
SoundSource* source_named(SceneObject& root, const std::string& name) {
  if (name.empty()) return nullptr;
  SceneObject* holder = root.find_in_subtree(name);
  return holder ? holder->find<SoundSource>() : nullptr;
}
}  // namespace

void InterfaceSounds::on_attach() {
  under_ = 0;
  hovers_ = clicks_ = 0;
  RunningScene::of(object().scene()).attach_interface_sounds(*this);
}

void InterfaceSounds::on_detach() { RunningScene::of(object().scene()).detach_interface_sounds(*this); }

// Repeated calls with the same id are ignored, so this can be told every frame. Passing 0 rearms
// it: 5, 5, 0, 5 plays twice.
void InterfaceSounds::hovered(std::uint64_t control) {
  if (control == under_) return;
  under_ = control;
  if (control == 0) return;
  ++hovers_;
  if (SoundSource* s = source_named(object(), hover)) s->play_unrecorded();
}

void InterfaceSounds::clicked(bool recorded) {
  ++clicks_;
  SoundSource* s = source_named(object(), click);
  if (!s) return;
  if (recorded)
    s->play();
  else
    s->play_unrecorded();
}

}  // namespace horde
