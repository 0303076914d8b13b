#include "scene/Feedback.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <nlohmann/json.hpp>

#include "platform/Audio.h"
#include "platform/Behaviour.h"
#include "platform/Camera.h"
#include "platform/Registry.h"
#include "platform/SceneObject.h"
#include "scene/Fields.h"
#include "scene/RunningScene.h"

namespace horde {

namespace {

// A number field of `behaviour` by name, read through the registry as the dump reads it.
std::optional<float> number_field(Behaviour& behaviour, const std::string& name) {
  const FieldInfo* f = ClassRegistry::instance().info_of(behaviour).field(name);
  if (!f) return std::nullopt;
  nlohmann::ordered_json value;
  detail::FieldOut out(value);
  f->dump(f->address(behaviour), out);
  if (!value.is_number()) return std::nullopt;
  return value.get<float>();
}

// The first behaviour of `object` with a number field named by one of `names`.
std::optional<std::pair<std::size_t, const std::string*>> health_of(const SceneObject& object,
                                                                    const std::vector<std::string>& names) {
  const auto& behaviours = object.behaviours();
  for (std::size_t i = 0; i < behaviours.size(); ++i) {
    for (const std::string& name : names) {
      if (number_field(*behaviours[i], name)) return std::make_pair(i, &name);
    }
  }
  return std::nullopt;
}

bool under(const SceneObject& object, const SceneObject& ancestor) {
  for (const SceneObject* a = &object; a; a = a->parent()) {
    if (a == &ancestor) return true;
  }
  return false;
}

}  // namespace

void Feedback::on_attach() {
  RunningScene& scene = RunningScene::of(object().scene());
  scene.add_late_update(*this);
  scene.attach_feedback(*this);
}

void Feedback::on_detach() {
  RunningScene& scene = RunningScene::of(object().scene());
  scene.remove_late_update(*this);
  scene.detach_feedback(*this);
}

void Feedback::ray_met(SceneObject& hit) {
  for (const Watched& w : watched_) {
    if (w.object.try_get() == &hit) return;  // the first ray of the frame holds the health before
  }
  const auto health = health_of(hit, target_health);
  if (!health) return;
  const float before = *number_field(*hit.behaviours()[health->first], *health->second);
  watched_.push_back({hit.ref(), health->first, *health->second, before});
}

void Feedback::contact_began(SceneObject& a, SceneObject& b) {
  if (hurt_tag.empty()) return;
  if (a.has_tag("Player") && b.has_tag(hurt_tag)) hurting_.push_back(b.ref());
  if (b.has_tag("Player") && a.has_tag(hurt_tag)) hurting_.push_back(a.ref());
}

void Feedback::effect_played(const SceneObject& effect) {
  const Camera* view = SceneHooks::of(object().scene()).view_camera();
  if (!view || !under(effect, view->object())) return;
  kicking_ = true;
  kick_age_ = 0.0f;
  ++state_.kicks;
}

void Feedback::show_marker(FeedbackState::Marker kind) {
  // A kill's marker is not cut short by a plain hit right after it.
  if (kind == FeedbackState::Marker::Hit && state_.marker == FeedbackState::Marker::Kill &&
      state_.marker_age < state_.marker_time)
    return;
  state_.marker = kind;
  state_.marker_age = 0.0f;
  state_.marker_time = kind == FeedbackState::Marker::Kill ? kKillMarkerTime : kHitMarkerTime;
}

void Feedback::late_update(float game_dt, float real_dt) {
  // Markers: what the frame's rays met, now that the weapons have acted on it.
  state_.marker_age += real_dt;
  if (state_.marker != FeedbackState::Marker::None && state_.marker_age >= state_.marker_time) {
    state_.marker = FeedbackState::Marker::None;
  }
  bool hit = false, kill = false;
  for (const Watched& w : watched_) {
    SceneObject* o = w.object.try_get();
    if (!o || w.behaviour >= o->behaviours().size()) continue;
    const auto now = number_field(*o->behaviours()[w.behaviour], w.field);
    if (!now || !(*now < w.before)) continue;
    hit = true;
    kill = kill || *now <= 0.0f;
  }
  watched_.clear();
  if (kill) {
    show_marker(FeedbackState::Marker::Kill);
  } else if (hit) {
    show_marker(FeedbackState::Marker::Hit);
  }

  // The player's health, from the object that keeps it.
  std::optional<float> health;
  if (SceneObject* keeper = object().scene().find_with_tag(health_tag).try_get()) {
    if (const auto found = health_of(*keeper, {player_health})) {
      health = number_field(*keeper->behaviours()[found->first], player_health);
    }
  }
  if (health && have_health_ && *health < last_health_) {
    hurt_age_ = 0.0f;
    state_.hurt_known = false;
    hurt_by_ = {};
    for (const Ref<SceneObject>& r : hurting_) {
      if (SceneObject* o = r.try_get()) {
        hurt_by_ = r;
        hurt_from_ = o->position();
        state_.hurt_known = true;
      }
    }
    state_.hurt_strength = 1.0f;
  } else if (state_.hurt_strength > 0.0f) {
    hurt_age_ += real_dt;
  }
  hurting_.clear();
  if (health) {
    have_health_ = true;
    last_health_ = *health;
  }
  update_hurt(real_dt);
  update_low_health(game_dt, real_dt, health.value_or(last_health_));

  // The kick: up at once, back down along a square ease.
  if (kicking_) {
    kick_age_ += real_dt;
    const float t = kick_time > 0.0f ? kick_age_ / kick_time : 1.0f;
    kicking_ = t < 1.0f;
    state_.kick = kicking_ ? kick_degrees * (1.0f - t) * (1.0f - t) : 0.0f;
  }
}

void Feedback::update_hurt(float real_dt) {
  if (state_.hurt_strength <= 0.0f) return;
  state_.hurt_strength = std::max(0.0f, 1.0f - hurt_age_ / kHurtTime);
  if (!state_.hurt_known) return;
  // The side follows the hurting object while it lives, so the arc points at it as the view turns.
  if (SceneObject* o = hurt_by_.try_get()) hurt_from_ = o->position();
  const Camera* view = SceneHooks::of(object().scene()).view_camera();
  if (!view) return;
  const SceneObject& eye = view->object();
  const Vec3 to = hurt_from_ - eye.position();
  const Vec3 forward = eye.forward();
  const Vec3 right = glm::normalize(glm::cross(kWorldUp, forward));
  const float ahead = glm::dot(to, forward), side = glm::dot(to, right);
  if (std::abs(ahead) + std::abs(side) < 1e-4f || !std::isfinite(right.x)) return;
  state_.hurt_angle = glm::degrees(std::atan2(side, ahead));
}

void Feedback::update_low_health(float game_dt, float real_dt, float health) {
  const bool low = have_health_ && health < low_health && health > 0.0f;
  if (low && !state_.low_health) beat_clock_ = 0.0f;  // the first beat at once
  state_.low_health = low;
  if (!low) {
    state_.pulse = 0.0f;
    pulse_clock_ = 0.0f;
    return;
  }
  // The beat keeps game time: it stops with the game.
  beat_clock_ -= game_dt;
  if (beat_clock_ <= 0.0f && game_dt > 0.0f) {
    beat_clock_ += heartbeat_period;
    if (beat_clock_ <= 0.0f) beat_clock_ = heartbeat_period;
    pulse_clock_ = 0.0f;
    ++state_.heartbeats;
    if (SoundSource* beat = object().find<SoundSource>()) beat->play();
  }
  pulse_clock_ += real_dt;
  // A sharp rise at the beat, then a fade over half the period.
  state_.pulse = std::max(0.0f, 1.0f - pulse_clock_ / std::max(0.05f, heartbeat_period * 0.6f));
}

}  // namespace horde
