#pragma once
#include <map>
#include <string>
#include <vector>

#include "platform/Math.h"

namespace horde {

/// One key of a track: the local pose of a child at a time.
struct AnimationKey {
  float time = 0.0f;
  Vec3 position{0.0f};
  Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

struct AnimationTrack {
  std::string target;  // child object name; empty for the component's own object
  std::vector<AnimationKey> keys;
};

/// A public operation (no argument) of a behaviour on the component's own object, called when
/// the state's time reaches `time`: the reload's sound at the moment the magazine goes in.
struct AnimationEvent {
  float time = 0.0f;
  std::string class_name;  // the first behaviour class of the object that has the operation
  std::string operation;
};

struct AnimationState {
  float length = 0.0f;
  bool loop = false;
  std::vector<AnimationTrack> tracks;
  std::vector<AnimationEvent> events;  // in time order
};

/// The states of one animation component, by name.
struct AnimationSet {
  std::map<std::string, AnimationState, std::less<>> states;
};

}  // namespace horde
