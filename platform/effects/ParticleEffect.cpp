/*
 * Drives a ParticleEffect through its ParticleState, stepping it on the scene's late updates while
 * the object is active, and reports its counters to the state dump.
 */
#include "platform/Effects.h"

#include "effects/ParticleState.h"
#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "scene/Fields.h"

namespace horde {

ParticleEffect::ParticleEffect() : state_(std::make_unique<ParticleState>()) {}
// Clones the state so that the two effects share no particles or settings, then stops the clone.
// The play count, started_once_ and removal_asked_ are not carried over from the original.
ParticleEffect::ParticleEffect(const ParticleEffect& other)
    : Component(other),
      play_on_start(other.play_on_start),
      remove_when_finished(other.remove_when_finished),
      state_(std::make_unique<ParticleState>(*other.state_)) {
  state_->stop();
}
ParticleEffect::~ParticleEffect() = default;

void ParticleEffect::play() {
  ++play_count_;
  state_->play();
}
void ParticleEffect::stop() { state_->stop(); }
bool ParticleEffect::is_playing() const { return state_->playing; }
int ParticleEffect::live_particles() const { return state_->live; }

void ParticleEffect::on_attach() { object().scene().add_late_update(*this); }
void ParticleEffect::on_detach() { object().scene().remove_late_update(*this); }

// started_once_ is set here and not in play(), so an explicit play() does not use up the automatic
// start.
void ParticleEffect::on_active_changed(bool active) {
  if (active && play_on_start && !started_once_) {
    started_once_ = true;
    play();
  }
}

void ParticleEffect::late_update(float game_dt, float) {
  if (!object().active_in_scene()) return;
  state_->update(game_dt);
  // removal_asked_ keeps the removal from being requested again on a later update.
  if (remove_when_finished && started_once_ && state_->finished() && !removal_asked_) {
    removal_asked_ = true;
    object().scene().remove(object());
  }
}

void ParticleEffect::dump(detail::FieldOut& out) const {
  out.value()["plays"] = play_count_;
  out.value()["playing"] = is_playing();
  out.value()["particles"] = live_particles();
}

}  // namespace horde
