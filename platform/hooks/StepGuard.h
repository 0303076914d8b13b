#pragma once
// The step guard: every step the runtime calls into game code (creation step, per-frame step,
// routine step, contact event, button or dropdown operation) runs inside it, so that a missing
// reference ends that step and nothing else.

#include "platform/Ref.h"

namespace horde {

/// Runs `step`; returns false when it ended on a missing reference.
template <class F>
bool guarded(F&& step) {
  try {
    step();
    return true;
  } catch (const MissingReference&) {
    return false;
  }
}

}  // namespace horde
