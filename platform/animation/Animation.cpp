#include "platform/Animation.h"

#include "animation/AnimationSet.h"
#include "hooks/SceneHooks.h"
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
  if (!pending_.empty()) {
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
}

}  // namespace horde
