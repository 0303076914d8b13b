#pragma once
// What an object looks like: primitive shapes in flat colours, in the object's local space
// (scaled with it). Plain data that the renderer draws; the game never reads it.

#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"

namespace horde {

class Mesh : public Component {
  HORDE_COMPONENT(Mesh)
 public:
  /// Plane: a flat quad in the local x-z plane facing +y. HeightField: the samples of the
  /// object's height-field Collider (size scales them, colour tints them).
  enum class Shape { Box, Sphere, Capsule, Cylinder, Plane, HeightField };

  /// One more shape of a mesh made of parts, placed in the mesh's local space.
  struct Part {
    Shape shape = Shape::Box;
    Vec3 size{1.0f};
    Vec3 center{0.0f};
    Vec3 rotation{0.0f};  // Euler degrees, as scene poses
    Vec3 colour{0.8f};
  };

  Shape shape = Shape::Box;
  Vec3 size{1.0f};    // full extents of the shape's bounding box
  Vec3 center{0.0f};  // local offset
  Vec3 colour{0.8f};  // linear RGB, 0..1
  /// Drawn with the shape above, each in its own colour (a rifle: body, barrel, magazine).
  std::vector<Part> parts;
  /// False: the parts alone make the mesh and the shape above is not drawn.
  bool draw_shape = true;

 private:
  // Runtime hooks: the scene's draw list learns of the mesh.
  void on_attach() override;
  void on_detach() override;
};

}  // namespace horde
