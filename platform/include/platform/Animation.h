#pragma once
// Animation components: a set of named states (key-framed local poses of child objects),
// defined in the scene. A request for a state that the set does not hold is ignored; of
// several requests before the component's next update, the last one requested plays. A state
// may carry timed events, each calling a public operation of a behaviour on the component's own
// object when the state's game time reaches it (once a pass of a looping state), in the frame's
// animation step and under the step guard, as a button calls one.
// Layers play looping states under the requested ones, weighted by the object's ground speed
// or its nearness to a named object (a walk, arms reaching); a requested state ends them.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Ref.h"

namespace horde {

struct AnimationSet;    // the states; platform-internal
struct AnimationState;  // one of them
struct AnimationLayer;  // a state blended by a parameter

class AnimationComponent : public Component {
  HORDE_COMPONENT(AnimationComponent)
 public:
  /// Requests a state by name.
  void play(std::string_view state);
  /// Requests made so far, held states or not.
  int request_count() const { return request_count_; }
  /// The last state requested, held or not.
  const std::string& last_requested() const { return last_requested_; }
  /// The state playing now (empty before the first one).
  const std::string& state() const { return state_; }
  bool has_state(std::string_view state) const;

 private:
  // Runtime hooks.
  void on_attach() override;
  void on_detach() override;
  void late_update(float game_dt, float real_dt) override;
  // Calls the events of `state` whose time lies in (from, to] of this update (from 0 on, when
  // the state `started` in it).
  void call_events(const AnimationState& state, float from, float to, bool started);
  // Rest poses blended towards each layer's state by its weight.
  void play_layers(float game_dt);
  float layer_weight(const AnimationLayer& layer, float game_dt, float& rate);
  void restore_rest();
  struct Rest {
    std::string target;
    Vec3 position{0.0f};
    Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  };
  std::shared_ptr<const std::vector<AnimationLayer>> layers_;
  std::vector<float> layer_time_;
  std::vector<Rest> rest_;  // taken at the first layered update, before any layer moved them
  bool rest_taken_ = false;
  Ref<SceneObject> near_;
  float near_retry_ = 0.0f;
  std::optional<Vec3> last_position_;
  std::shared_ptr<const AnimationSet> set_;
  std::string start_state_;  // requested when loaded, and again by each spawned copy
  std::string pending_;
  std::string state_;
  std::string last_requested_;
  int request_count_ = 0;
  float time_ = 0.0f;
};

}  // namespace horde
