#pragma once
#include "platform/Navigation.h"
#include "platform/Physics.h"

namespace horde {

/// The settings block of a scene file.
struct SceneSettings {
  PhysicsSettings physics;
  NavigationSettings navigation;
};

}  // namespace horde
