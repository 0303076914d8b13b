#include "platform/Animation.h"

#include <cmath>
#include <vector>

#include "animation/AnimationSet.h"
#include "hooks/SceneHooks.h"
#include "hooks/StepGuard.h"
#include "platform/Behaviour.h"
#include "platform/Registry.h"
#include "platform/SceneObject.h"

namespace horde {

namespace {
// Linear between keys (spherical for rotations); holds the ends.
void sample(const AnimationTrack& track, float t, Vec3& position, Quat& rotation) {
  const auto& keys = track.keys;
  if (keys.empty()) return;
  if (t <= keys.front().time) {
    position = keys.front().position;
    rotation = keys.front().rotation;
    return;
  }
  for (std::size_t i = 1; i < keys.size(); ++i) {
    if (t <= keys[i].time) {
      const float span = keys[i].time - keys[i - 1].time;
      const float u = span > 0.0f ? (t - keys[i - 1].time) / span : 1.0f;
      position = glm::mix(keys[i - 1].position, keys[i].position, u);
      rotation = glm::slerp(keys[i - 1].rotation, keys[i].rotation, u);
      return;
    }
  }
  position = keys.back().position;
  rotation = keys.back().rotation;
}
}  // namespace

bool AnimationComponent::has_state(std::string_view state) const {
  return set_ && set_->states.find(state) != set_->states.end();
}

void AnimationComponent::play(std::string_view state) {
  ++request_count_;
  last_requested_ = state;
  if (has_state(state)) pending_ = state;
}

void AnimationComponent::on_attach() { SceneHooks::of(object().scene()).add_late_update(*this); }
void AnimationComponent::on_detach() { SceneHooks::of(object().scene()).remove_late_update(*this); }

void AnimationComponent::late_update(float game_dt, float) {
  if (!object().active_in_scene()) return;
  const float from = time_;
  const bool started = !pending_.empty();
  if (started) {
    state_ = std::move(pending_);
    pending_.clear();
    time_ = 0.0f;
  } else {
    time_ += game_dt;
  }
  if (state_.empty() || !set_) return;
  const auto found = set_->states.find(state_);
  if (found == set_->states.end()) return;  // the set was replaced without this state
  const AnimationState& s = found->second;
  float t = time_;
  if (s.loop && s.length > 0.0f) t = std::fmod(t, s.length);
  for (const AnimationTrack& track : s.tracks) {
    SceneObject* target = track.target.empty() ? &object() : object().find_in_subtree(track.target);
    if (!target) continue;
    Vec3 p = target->local_position();
    Quat r = target->local_rotation();
    sample(track, t, p, r);
    target->set_local_position(p);
    target->set_local_rotation(r);
  }
  if (!s.events.empty()) call_events(s, from, time_, started);
}

void AnimationComponent::call_events(const AnimationState& s, float from, float to, bool started) {
  // Chosen before any is called: an operation may request another state or replace the set.
  std::vector<const AnimationEvent*> due;
  const float length = s.length;
  if (s.loop && length > 0.0f && !started && to - from >= length) {
    for (const AnimationEvent& e : s.events) due.push_back(&e);  // a whole pass or more: each once
  } else if (s.loop && length > 0.0f) {
    const float a = started ? -1.0f : std::fmod(from, length);
    const float b = started ? 0.0f : a + (to - from);
    for (const AnimationEvent& e : s.events) {
      if ((a < e.time && e.time <= b) || (a < e.time + length && e.time + length <= b)) due.push_back(&e);
    }
  } else {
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
      throw MissingReference("object '" + object().name() + "' has no behaviour " + e.class_name);
    });
  }
}

}  // namespace horde
