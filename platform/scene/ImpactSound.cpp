/*
 * Plays a knock when a collision begins, with its level set by the body's speed. late_update()
 * stores that speed each frame for collided() to compare with the current one.
 */
#include "scene/ImpactSound.h"

#include <algorithm>
#include <cmath>

#include "platform/Audio.h"
#include "platform/Physics.h"
#include "platform/SceneObject.h"
#include "scene/RunningScene.h"

namespace horde {

// With the defaults, 4.5 m/s is halfway up the range and gives 0.65.
float ImpactSound::level_at(float speed) const {
  if (!std::isfinite(speed) || speed < min_speed) return 0.0f;
  if (full_speed <= min_speed) return 1.0f;
  // A slow knock is still heard, softer.
  return 0.3f + 0.7f * std::clamp((speed - min_speed) / (full_speed - min_speed), 0.0f, 1.0f);
}

void ImpactSound::on_attach() {
  speed_before_ = 0.0f;
  impacts_ = 0;
  last_level_ = 0.0f;
  RunningScene::of(object().scene()).add_late_update(*this);
}

void ImpactSound::on_detach() { RunningScene::of(object().scene()).remove_late_update(*this); }

void ImpactSound::late_update(float, float) {
  const RigidBody* body = object().find<RigidBody>();
  speed_before_ = body ? glm::length(body->velocity()) : 0.0f;
}

void ImpactSound::collided() {
  SceneObject& self = object();
  if (!self.active_in_scene()) return;
  const RigidBody* body = self.find<RigidBody>();
  // The larger speed wins, so a body already slowed by the contact still sounds as fast as it came
  // in. Without a body, `full_speed` stands in.
  const float level = level_at(body ? std::max(glm::length(body->velocity()), speed_before_) : full_speed);
  if (level <= 0.0f) return;
  // A negative `source` would turn into a huge index in the cast, so it is raised to 0.
  SoundSource* sound = self.find<SoundSource>(static_cast<std::size_t>(std::max(source, 0)));
  if (!sound) return;
  ++impacts_;
  last_level_ = level;
  sound->play(level);
}

}  // namespace horde
