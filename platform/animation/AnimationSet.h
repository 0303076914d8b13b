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
  // Whether any key names a position or a rotation: a track that names neither leaves that
  // part of the pose where the scene put it (a limb keeps its joint when only turned).
  bool moves = false;
  bool turns = false;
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

/// A looping state played under the one-shot states, its weight (0 to 1) following a
/// parameter of the object: while no state is requested, the targets' poses are their rest
/// poses blended towards each layer's in turn.
struct AnimationLayer {
  enum class Parameter {
    speed,     // ground speed (the navigation agent's, else the object's own): weight speed/full,
               // and the state plays at that rate, so the steps keep up with the ground
    nearness,  // distance to an object named `near`: weight 0 at `from` metres, 1 at `to`
  };
  std::string state;
  Parameter by = Parameter::speed;
  float full = 1.0f;
  std::string near;
  float from = 4.0f;
  float to = 1.0f;
};

/// The states of one animation component, by name.
struct AnimationSet {
  std::map<std::string, AnimationState, std::less<>> states;
};

}  // namespace horde
