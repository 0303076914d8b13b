/*
 * Plays named states on an object and its children by writing their local poses in the late
 * update. A call to play only leaves a request; late_update takes it up, advances the time, poses
 * the targets and last of all calls the events that the step passed. While no state has been taken
 * up, weighted layers are blended over a remembered rest pose instead. That rest pose is also put
 * back whenever a state starts, so both paths depend on it being captured before any layer writes.
 */
#include "platform/Animation.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "animation/AnimationSet.h"
#include "hooks/SceneHooks.h"
#include "hooks/StepGuard.h"
#include "platform/Behaviour.h"
#include "platform/Navigation.h"
#include "platform/Scene.h"
#include "platform/Registry.h"
#include "platform/SceneObject.h"

namespace horde {

namespace {
// Linear between keys (spherical for rotations); holds the ends.
void sample(const AnimationTrack& track, float t, Vec3& position, Quat& rotation) {
  // The position and rotation passed in are also the result for a channel the track does not
  // animate, and for a track without keys.
  const auto& keys = track.keys;
  if (keys.empty()) return;
  // Starts from the last key, so a time past every key finds no pair below and holds the end.
  Vec3 p = keys.back().position;
  Quat r = keys.back().rotation;
  if (t <= keys.front().time) {
    p = keys.front().position;
    r = keys.front().rotation;
  } else {
    for (std::size_t i = 1; i < keys.size(); ++i) {
      if (t <= keys[i].time) {
        const float span = keys[i].time - keys[i - 1].time;
        // With keys at 0 and 0.5 s, t = 0.2 gives u = 0.4. Two keys at the same time would divide
        // by zero, so the later one is taken whole.
        const float u = span > 0.0f ? (t - keys[i - 1].time) / span : 1.0f;
        p = glm::mix(keys[i - 1].position, keys[i].position, u);
        r = glm::slerp(keys[i - 1].rotation, keys[i].rotation, u);
        break;
      }
    }
  }
  if (track.moves) position = p;
  if (track.turns) rotation = r;
}

// Height is left out, so falling or climbing does not count as walking.
float ground_speed(Vec3 v) { return std::sqrt(v.x * v.x + v.z * v.z); }
}  // namespace

bool AnimationComponent::has_state(std::string_view state) const {
  return set_ && set_->states.find(state) != set_->states.end();
}

// The request is counted and remembered even when the set lacks the state; only a known state
// becomes pending. Of several requests before one late update, the last known one wins.
void AnimationComponent::play(std::string_view state) {
  ++request_count_;
  last_requested_ = state;
  if (has_state(state)) pending_ = state;
}

void AnimationComponent::on_attach() { SceneHooks::of(object().scene()).add_late_update(*this); }
void AnimationComponent::on_detach() { SceneHooks::of(object().scene()).remove_late_update(*this); }

void AnimationComponent::late_update(float game_dt, float) {
  // An inactive object keeps its time and its pending request until it is active again.
  if (!object().active_in_scene()) return;
  // Kept from before the advance: events are chosen by the interval from here to the new time.
  const float from = time_;
  const bool started = !pending_.empty();
  if (started) {
    state_ = std::move(pending_);
    // A moved-from string has no guaranteed content, and a leftover would restart the state on the
    // next frame.
    pending_.clear();
    time_ = 0.0f;
    restore_rest();  // a fall starts from the standing pose, not mid-stride
  } else {
    time_ += game_dt;
  }
  // Nothing in this step empties state_, so a finished state that does not loop keeps holding its
  // last pose and the layers stay off.
  if (state_.empty() && layers_ && set_) play_layers(game_dt);
  if (state_.empty() || !set_) return;
  const auto found = set_->states.find(state_);
  if (found == set_->states.end()) return;  // the set was replaced without this state
  const AnimationState& s = found->second;
  float t = time_;
  // Only the local copy is wrapped; time_ runs on, so that call_events can see a step cross the
  // end of a pass.
  if (s.loop && s.length > 0.0f) t = std::fmod(t, s.length);
  for (const AnimationTrack& track : s.tracks) {
    SceneObject* target = track.target.empty() ? &object() : object().find_in_subtree(track.target);
    if (!target) continue;
    // Reads the current pose first, so a channel the track leaves alone is written back unchanged.
    Vec3 p = target->local_position();
    Quat r = target->local_rotation();
    sample(track, t, p, r);
    target->set_local_position(p);
    target->set_local_rotation(r);
  }
  // Comes after the last use of the tracks, since an operation called here may replace the set
  // that s refers to.
  if (!s.events.empty()) call_events(s, from, time_, started);
}

// Returns the weight and sets the rate. At full = 4, a speed of 6 gives w = 1.5: weight 1, played
// at 1.5 times the normal rate.
float AnimationComponent::layer_weight(const AnimationLayer& layer, float game_dt, float& rate) {
  rate = 1.0f;
  if (layer.by == AnimationLayer::Parameter::speed) {
    float speed = 0.0f;
    const Vec3 here = object().position();
    if (const auto* agent = object().find<NavigationAgent>()) {
      speed = ground_speed(agent->velocity());
    } else if (last_position_ && game_dt > 0.0f) {
      speed = ground_speed(here - *last_position_) / game_dt;
    }
    const float w = layer.full > 0.0f ? speed / layer.full : 0.0f;
    rate = std::min(w, 2.0f);  // a teleport is not a sprint
    return std::clamp(w, 0.0f, 1.0f);
  }
  SceneObject* near = near_.try_get();
  if (!near) {
    near_retry_ -= game_dt;
    if (near_retry_ > 0.0f) return 0.0f;
    near_retry_ = 1.0f;  // a search of the scene's names, so not every frame while it is missing
    near_ = object().scene().find_by_name(layer.near);
    near = near_.try_get();
    if (!near) return 0.0f;
  }
  // With from = 4 and to = 1, a distance of 2.5 gives (4 - 2.5) / 3 = 0.5. Without a span between
  // them the weight is a plain step at `to`.
  const float d = glm::length(near->position() - object().position());
  const float span = layer.from - layer.to;
  if (span <= 0.0f) return d <= layer.to ? 1.0f : 0.0f;
  return std::clamp((layer.from - d) / span, 0.0f, 1.0f);
}

void AnimationComponent::play_layers(float game_dt) {
  const auto& layers = *layers_;
  // Taken once, for the targets of all layers together, before the first blend below moves any of
  // them.
  if (!rest_taken_) {
    rest_taken_ = true;
    for (const AnimationLayer& layer : layers) {
      const auto found = set_->states.find(layer.state);
      if (found == set_->states.end()) continue;
      for (const AnimationTrack& track : found->second.tracks) {
        if (std::any_of(rest_.begin(), rest_.end(), [&](const Rest& r) { return r.target == track.target; })) continue;
        SceneObject* target = track.target.empty() ? &object() : object().find_in_subtree(track.target);
        if (target) rest_.push_back({track.target, target->local_position(), target->local_rotation()});
      }
    }
  }
  layer_time_.resize(layers.size(), 0.0f);
  std::vector<std::pair<Vec3, Quat>> pose;
  pose.reserve(rest_.size());
  // Each frame blends afresh from rest, so weights do not pile up from one frame to the next.
  for (const Rest& r : rest_) pose.emplace_back(r.position, r.rotation);
  for (std::size_t i = 0; i < layers.size(); ++i) {
    const auto found = set_->states.find(layers[i].state);
    if (found == set_->states.end()) continue;
    const AnimationState& s = found->second;
    float rate = 1.0f;
    const float w = layer_weight(layers[i], game_dt, rate);
    // Time advances at weight 0 too, so a nearness layer keeps its phase while it is out of range.
    if (s.length > 0.0f) layer_time_[i] = std::fmod(layer_time_[i] + game_dt * rate, s.length);
    if (w <= 0.0f) continue;
    for (const AnimationTrack& track : s.tracks) {
      for (std::size_t k = 0; k < rest_.size(); ++k) {
        if (rest_[k].target != track.target) continue;
        Vec3 p = pose[k].first;
        Quat r = pose[k].second;
        sample(track, layer_time_[i], p, r);
        // Later layers blend over earlier ones: a second layer at weight 0.5 ends halfway between
        // the first one's pose and its own.
        pose[k].first = glm::mix(pose[k].first, p, w);
        pose[k].second = glm::slerp(pose[k].second, r, w);
        break;
      }
    }
  }
  for (std::size_t k = 0; k < rest_.size(); ++k) {
    SceneObject* target = rest_[k].target.empty() ? &object() : object().find_in_subtree(rest_[k].target);
    if (!target) continue;
    target->set_local_position(pose[k].first);
    target->set_local_rotation(pose[k].second);
  }
  last_position_ = object().position();
}

void AnimationComponent::restore_rest() {
  for (const Rest& r : rest_) {
    SceneObject* target = r.target.empty() ? &object() : object().find_in_subtree(r.target);
    if (!target) continue;
    target->set_local_position(r.position);
    target->set_local_rotation(r.rotation);
  }
}

void AnimationComponent::call_events(const AnimationState& s, float from, float to, bool started) {
  // Chosen before any is called: an operation may request another state or replace the set.
  std::vector<const AnimationEvent*> due;
  const float length = s.length;
  if (s.loop && length > 0.0f && !started && to - from >= length) {
    for (const AnimationEvent& e : s.events) due.push_back(&e);  // a whole pass or more: each once
  } else if (s.loop && length > 0.0f) {
    // Both ends are measured from the start of the current pass. At length 1, a step from 0.9 to
    // 1.1 tests (0.9, 1.1], and an event at 0 is caught as 0 + 1. A fresh start uses -1 to 0, so
    // an event at time 0 is called at once.
    const float a = started ? -1.0f : std::fmod(from, length);
    const float b = started ? 0.0f : a + (to - from);
    for (const AnimationEvent& e : s.events) {
      if ((a < e.time && e.time <= b) || (a < e.time + length && e.time + length <= b)) due.push_back(&e);
    }
  } else {
    // The open lower end keeps an event from being called again by the step after the one that
    // reached it.
    const float a = started ? -1.0f : from;
    for (const AnimationEvent& e : s.events) {
      if (a < e.time && e.time <= to) due.push_back(&e);
    }
  }
  if (due.empty()) return;
  // Copied out: the shared set may be gone by the time the last one is called.
  std::vector<AnimationEvent> calls;
  for (const AnimationEvent* e : due) calls.push_back(*e);
  for (const AnimationEvent& e : calls) {
    guarded([&] {
      const ClassInfo* info = ClassRegistry::instance().find(e.class_name);
      const OperationInfo* op = info ? info->operation(e.operation) : nullptr;
      if (!op) return;
      for (const auto& b : object().behaviours()) {
        if (b->class_name() == e.class_name) {
          op->call(*b, 0);
          return;
        }
      }
      // An unknown class or operation is passed over above; a known one whose behaviour is not on
      // this object is an error.
      throw MissingReference("object '" + object().name() + "' has no behaviour " + e.class_name);
    });
  }
}

}  // namespace horde
