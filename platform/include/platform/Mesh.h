#pragma once
// What an object looks like: a primitive shape in a flat colour, in the object's local space
// (scaled with it). Plain data that the renderer draws; the game never reads it.

#include "platform/Component.h"
#include "platform/Math.h"

namespace horde {

class Mesh : public Component {
  HORDE_COMPONENT(Mesh)
 public:
  enum class Shape { Box, Sphere, Capsule, Cylinder };
  Shape shape = Shape::Box;
  Vec3 size{1.0f};    // full extents of the shape's bounding box
  Vec3 center{0.0f};  // local offset
  Vec3 colour{0.8f};  // linear RGB, 0..1

};

}  // namespace horde
