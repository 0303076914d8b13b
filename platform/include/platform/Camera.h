#pragma once
// Cameras: world pose from their object, a vertical field of view in degrees. The active
// camera with the highest depth renders.

#include "platform/Component.h"

namespace horde {

class Camera : public Component {
  HORDE_COMPONENT(Camera)
 public:
  float field_of_view = 60.0f;  // degrees, vertical
  float near_plane = 0.1f;
  float far_plane = 1000.0f;
  int depth = 0;
};

}  // namespace horde
