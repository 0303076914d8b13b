#pragma once
// Fingers holding touch-layout buttons, each its own: walk, turn and fire at once.

#include <SDL.h>

#include <utility>
#include <vector>

#include "platform/Keys.h"
#include "platform/Math.h"
#include "platform/SceneObject.h"

namespace horde {

class Runtime;

class TouchHolds {
 public:
  /// A finger went down at `pixel` (framebuffer pixels of a `drawable` sized picture): if it
  /// lies on a touch-layout button, the button is pressed and held by that finger. Returns
  /// whether it did.
  bool press(Runtime& runtime, SDL_FingerID finger, glm::vec2 pixel, glm::ivec2 drawable);
  /// A finger came up: the button it held is released, or, with its scene gone, its key is
  /// still let up. Returns whether the finger held one.
  bool release(Runtime& runtime, SDL_FingerID finger);

 private:
  struct Hold {
    Ref<SceneObject> object;
    int index;  // which button of the object
    Key key;
  };
  std::vector<std::pair<SDL_FingerID, Hold>> holds_;
};

}  // namespace horde
