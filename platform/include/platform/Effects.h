#pragma once
// Particle effects, simulated on the CPU so that a renderer only draws. An effect plays in
// place on its object; an effect template is spawned at a pose like any object. A spawned copy
// can remove itself when it has finished.

#include <memory>

#include "platform/Component.h"

namespace horde {

struct ParticleState;  // the simulation; platform-internal

class ParticleEffect : public Component {
  HORDE_COMPONENT(ParticleEffect)
 public:
  ParticleEffect();
  ~ParticleEffect() override;

  bool play_on_start = false;
  bool remove_when_finished = false;  // removes its object once the effect has finished

  void play();
  void stop();
  bool is_playing() const;
  int play_count() const { return play_count_; }
  int live_particles() const;
  ParticleState& state() const { return *state_; }

 private:
  // Runtime hooks.
  void on_attach() override;
  void on_active_changed(bool active) override;
  void on_detach() override;
  void late_update(float game_dt, float real_dt) override;
  std::unique_ptr<ParticleState> state_;
  int play_count_ = 0;
  bool started_once_ = false;
  bool removal_asked_ = false;
};

}  // namespace horde
