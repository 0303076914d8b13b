#pragma once
// A behaviour that watches its scene: while it runs (created, enabled, its object active) the
// runtime tells it of every spawn, every removal asked for and every sound played, after the
// fact. It is how the HUD's figures and feedback sit beside the game's rules and see them play
// without changing them: a weapon's shot is its shot sound, a hit the blood effect it spawns,
// a death the removal a zombie schedules for itself.
//
// The hooks run inside the step that caused the event (a weapon's per-frame step, a routine,
// a contact), each in its own step guard: a missing reference ends the hook, not that step.

#include "platform/Behaviour.h"

namespace horde {

class SoundSource;

class SceneWatcher : public Behaviour {
 private:
  friend class RunningScene;
  /// `copy` was spawned from `original`; its creation steps have not run yet.
  virtual void on_spawned(const SceneObject& original, SceneObject& copy) {}
  /// `target`'s removal was asked for, at the end of the frame (`delay` 0) or `delay` seconds of
  /// game time later. Asked again for an object already on its way, it is told again.
  virtual void on_removal_asked(SceneObject& target, double delay) {}
  /// `source` started playing (from its beginning).
  virtual void on_sound_played(const SoundSource& source) {}
};

}  // namespace horde
