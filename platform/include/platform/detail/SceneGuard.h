/*
 * Runs a step and turns only a MissingReference into false; other exceptions pass through.
 */
#pragma once
#include "platform/Ref.h"

namespace horde {

template <class F>
bool Scene::guarded(F&& step) {
  try {
    step();
    return true;
  } catch (const MissingReference&) {
    return false;
  }
}

}  // namespace horde
