#pragma once
// Key-framed animation of child objects' local poses, sampled at a time. Knows nothing of
// scene objects: the animation component looks up each track's target by name and applies
// the sampled pose to it.

#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace horde::animation {

/// A local pose at a time (s from the start of the clip). Rotations given as Euler degrees in
/// a scene file go through horde::euler_degrees (platform/Math.h), so they mean what they mean
/// on a scene object.
struct KeyFrame {
  float time = 0.0f;
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 scale{1.0f};
};

/// The keys of one child, in increasing time. Channels left unanimated keep whatever pose the
/// child has.
struct Track {
  std::string target;  // child object name; empty: the animated object itself
  bool animates_position = true;
  bool animates_rotation = true;
  bool animates_scale = false;
  std::vector<KeyFrame> keys;
};

/// One named state: a duration and its tracks. A looping clip wraps its time; a clip that
/// does not loop holds its pose at the end.
struct AnimationClip {
  std::string name;
  float duration = 1.0f;
  bool loop = false;
  std::vector<Track> tracks;
};

/// The sampled pose of one track. `target` points into the clip: keep the clip alive.
struct TrackPose {
  std::string_view target;
  bool has_position = false, has_rotation = false, has_scale = false;
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 scale{1.0f};
};

/// Empty when the clip can be sampled; otherwise its first problem, naming the track and key.
std::string validate(const AnimationClip& clip);

/// Clip time for a time since the state started: wrapped into [0, duration) for a looping
/// clip, clamped to [0, duration] otherwise.
float clip_time(const AnimationClip& clip, float t);

/// Whether a clip that does not loop has reached its end; a looping clip never has.
bool finished(const AnimationClip& clip, float t);

/// The pose of every track at time `t` since the state started (see clip_time): positions and
/// scales interpolate linearly between the keys around it, rotations by shortest-path slerp;
/// before the first key and after the last the nearest key holds. One pose per track, in
/// track order; a track without keys gives a pose with no channel set.
std::vector<TrackPose> sample(const AnimationClip& clip, float t);
/// The same, reusing `out`'s storage (no allocation per frame once it has grown).
void sample_into(const AnimationClip& clip, float t, std::vector<TrackPose>& out);

}  // namespace horde::animation
