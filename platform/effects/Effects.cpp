/*
 * Runs a ParticleEffect by passing its object's pose and the game time to a ParticleSystem on each
 * late update. Attaching lists the effect for updates and for drawing, and detaching must undo
 * both, as the draw registry holds plain pointers.
 */
#include "platform/Effects.h"

#include "effects/ParticleState.h"
#include "hooks/SceneHooks.h"
#include "platform/SceneObject.h"

namespace horde {

void ParticleState::build() { system = effects::ParticleSystem(desc); }
void ParticleState::build_copy(std::uint64_t seed) { system = effects::ParticleSystem(desc, seed); }

ParticleEffect::ParticleEffect() : state_(std::make_unique<ParticleState>()) {}
ParticleEffect::~ParticleEffect() = default;

void ParticleEffect::play() {
  ++play_count_;
  started_once_ = true;
  state_->system.play();
  SceneHooks::of(object().scene()).effect_played(object());
}
void ParticleEffect::stop() { state_->system.stop(); }
bool ParticleEffect::is_playing() const { return !state_->system.finished(); }
int ParticleEffect::live_particles() const { return static_cast<int>(state_->system.particles().size()); }

void ParticleEffect::on_attach() {
  SceneHooks::of(object().scene()).add_late_update(*this);
  SceneHooks::of(object().scene()).drawables().add(*this);
}
void ParticleEffect::on_detach() {
  SceneHooks::of(object().scene()).remove_late_update(*this);
  SceneHooks::of(object().scene()).drawables().remove(*this);
}

// play() sets started_once_, so an explicit play() before activation also uses up the automatic
// start, and later activations do not replay it.
void ParticleEffect::on_active_changed(bool active) {
  if (active && play_on_start && !started_once_) play();
}

// While the object is inactive the simulation stands still and resumes where it was.
void ParticleEffect::late_update(float game_dt, float) {
  if (!object().active_in_scene()) return;
  state_->system.update(game_dt, object().position(), object().rotation());
  // finished() is also true before the first play(), hence the started_once_ test.
  if (remove_when_finished && started_once_ && state_->system.finished() && !removal_asked_) {
    removal_asked_ = true;
    object().scene().remove(object());
  }
}

}  // namespace horde
