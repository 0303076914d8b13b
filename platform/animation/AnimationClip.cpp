/*
 * Checks clips and turns a time since the state's start into one local pose per track. Sampling
 * first maps that time into the clip through clip_time, then finds the keys around it. It relies
 * on what validate establishes: a positive duration, strictly increasing key times and rotations
 * that can be normalised.
 */
#include "animation/AnimationClip.h"

#include <algorithm>
#include <cmath>

namespace horde::animation {

std::string validate(const AnimationClip& clip) {
  const std::string state = clip.name.empty() ? std::string("animation") : "state \"" + clip.name + "\"";
  // Written as a negation so that a NaN duration is refused as well.
  if (!(clip.duration > 0.0f)) return state + ": duration must be > 0";
  for (std::size_t i = 0; i < clip.tracks.size(); ++i) {
    const Track& track = clip.tracks[i];
    const std::string where = state + " tracks[" + std::to_string(i) + "]";
    if (track.keys.empty())
      return where + " (" + (track.target.empty() ? std::string("own object") : track.target) + ") has no keys";
    for (std::size_t k = 0; k < track.keys.size(); ++k) {
      const KeyFrame& key = track.keys[k];
      const std::string at = where + ".keys[" + std::to_string(k) + "]";
      if (key.time < 0.0f || key.time > clip.duration)
        return at + ": time " + std::to_string(key.time) + " is outside 0..duration";
      // Strict increase keeps the binary search in sample_into valid and its divisor above zero.
      if (k > 0 && key.time <= track.keys[k - 1].time) return at + ": key times must increase";
      if (glm::length(key.rotation) < 1e-6f) return at + ": rotation is a zero quaternion";
    }
  }
  return {};
}

float clip_time(const AnimationClip& clip, float t) {
  if (!(clip.duration > 0.0f)) return 0.0f;
  if (!clip.loop) return std::clamp(t, 0.0f, clip.duration);
  float wrapped = std::fmod(t, clip.duration);
  // fmod keeps the sign of t: at duration 2, t = -0.5 stays -0.5 and becomes 1.5 here.
  if (wrapped < 0.0f) wrapped += clip.duration;
  return wrapped < clip.duration ? wrapped : 0.0f;  // fmod rounding can land on duration
}

bool finished(const AnimationClip& clip, float t) { return !clip.loop && t >= clip.duration; }

void sample_into(const AnimationClip& clip, float t, std::vector<TrackPose>& out) {
  const float time = clip_time(clip, t);
  out.resize(clip.tracks.size());
  for (std::size_t i = 0; i < clip.tracks.size(); ++i) {
    const Track& track = clip.tracks[i];
    TrackPose& pose = out[i];
    // The output is reused between calls, so flags and values from the previous sample are cleared
    // first.
    pose = TrackPose{};
    pose.target = track.target;
    if (track.keys.empty()) continue;
    pose.has_position = track.animates_position;
    pose.has_rotation = track.animates_rotation;
    pose.has_scale = track.animates_scale;

    const auto& keys = track.keys;
    // First key later than `time`; the pair around it interpolates.
    const auto next = std::upper_bound(keys.begin(), keys.end(), time,
                                       [](float v, const KeyFrame& k) { return v < k.time; });
    // Holds the nearest key before the first one and from the last one on; a time exactly on the
    // last key also lands here.
    if (next == keys.begin() || next == keys.end()) {
      const KeyFrame& hold = next == keys.begin() ? keys.front() : keys.back();
      pose.position = hold.position;
      pose.rotation = glm::normalize(hold.rotation);
      pose.scale = hold.scale;
      continue;
    }
    const KeyFrame& a = *(next - 1);
    const KeyFrame& b = *next;
    // Keys at 0 and 2 with time 0.5 give u = 0.25. Since b is strictly later than the time and a
    // is not, u stays below 1.
    const float u = (time - a.time) / (b.time - a.time);
    pose.position = glm::mix(a.position, b.position, u);
    pose.rotation = glm::normalize(glm::slerp(glm::normalize(a.rotation), glm::normalize(b.rotation), u));
    pose.scale = glm::mix(a.scale, b.scale, u);
  }
}

std::vector<TrackPose> sample(const AnimationClip& clip, float t) {
  std::vector<TrackPose> out;
  sample_into(clip, t, out);
  return out;
}

}  // namespace horde::animation
