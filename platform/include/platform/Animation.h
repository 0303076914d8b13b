#pragma once
// Animation components: a set of named states (key-framed local poses of child objects),
// defined in the scene. A request for a state that the set does not hold is ignored; of
// several requests before the component's next update, the last one requested plays. A state
// may carry timed events, each calling a public operation of a behaviour on the component's own
// object when the state's game time reaches it (once a pass of a looping state), in the frame's
// animation step and under the step guard, as a button calls one.

#include <memory>
#include <string>
#include <string_view>

#include "platform/Component.h"

namespace horde {

struct AnimationSet;    // the states; platform-internal
struct AnimationState;  // one of them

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
  std::shared_ptr<const AnimationSet> set_;
  std::string start_state_;  // requested when loaded, and again by each spawned copy
  std::string pending_;
  std::string state_;
  std::string last_requested_;
  int request_count_ = 0;
  float time_ = 0.0f;
};

}  // namespace horde
