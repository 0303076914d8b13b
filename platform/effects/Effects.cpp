#include "platform/Effects.h"

#include "effects/ParticleState.h"
#include "app/Runtime.h"
#include "scene/RunningScene.h"
#include "platform/SceneObject.h"
#include "scene/Fields.h"

namespace horde {

ParticleEffect::ParticleEffect() : state_(std::make_unique<ParticleState>()) {}
ParticleEffect::ParticleEffect(const ParticleEffect& other)
    : Component(other),
      play_on_start(other.play_on_start),
      remove_when_finished(other.remove_when_finished),
      state_(std::make_unique<ParticleState>(ParticleState{effects::ParticleSystem(
          other.state_->system.desc(), RunningScene::of(other.object().scene()).runtime().next_effect_seed())})) {}
ParticleEffect::~ParticleEffect() = default;

void ParticleEffect::play() {
  ++play_count_;
  started_once_ = true;
  state_->system.play();
}
void ParticleEffect::stop() { state_->system.stop(); }
bool ParticleEffect::is_playing() const { return !state_->system.finished(); }
int ParticleEffect::live_particles() const { return static_cast<int>(state_->system.particles().size()); }

void ParticleEffect::on_attach() { RunningScene::of(object().scene()).add_late_update(*this); }
void ParticleEffect::on_detach() { RunningScene::of(object().scene()).remove_late_update(*this); }

void ParticleEffect::on_active_changed(bool active) {
  if (active && play_on_start && !started_once_) play();
}

void ParticleEffect::late_update(float game_dt, float) {
  if (!object().active_in_scene()) return;
  state_->system.update(game_dt, object().position(), object().rotation());
  if (remove_when_finished && started_once_ && state_->system.finished() && !removal_asked_) {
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
