#pragma once
// A frame's draw list, built by the renderer's gather step from what the scene registered and
// read by the passes: what is seen and from where, shapes by layer, particles, the grade.

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "platform/Graphics.h"

namespace horde {
class SceneObject;
}

namespace horde::render {

struct GpuGeometry;

struct Instance {
  glm::mat4 model;
  glm::vec4 colour;
};

struct DrawItem {
  const GpuGeometry* geometry;
  float depth;  // distance ahead of the camera: drawn near to far so hidden pixels shade less
  Instance instance;
  // The run of the geometry's indices drawn (count 0: all): a shape whose first or last pieces
  // are hidden leaves them out.
  std::uint32_t first = 0, count = 0;
};

/// Where the picture is seen from. Without a camera the picture is the sky colour alone.
struct FrameView {
  bool has_camera = false;
  const SceneObject* eye_object = nullptr;  // meshes under it are the weapon layer
  glm::mat4 view{1.0f}, projection{1.0f}, view_projection{1.0f};
  glm::mat4 weapon_view_projection{1.0f};  // the weapon layer's own near plane
  glm::vec3 eye{0.0f}, forward{0.0f, 0.0f, 1.0f}, up{0.0f, 1.0f, 0.0f}, right{1.0f, 0.0f, 0.0f};
  float pixels_per_unit = 1.0f;  // screen pixels covered by one metre at one metre ahead
  float near_plane = 0.1f, far_plane = 1000.0f;
  const PostProcessProfile* grade = nullptr;  // the profile of the volume the eye is in
  glm::ivec2 world_size{1}, screen_size{1};
};

/// The light's view for the shadow map.
struct LightView {
  bool shadows = false;
  int map_size = 16;
  glm::mat4 matrix{1.0f};
  glm::vec3 to_light{0.0f, 1.0f, 0.0f};
};

struct DrawList {
  std::vector<DrawItem> world, weapon, shadow;
  std::vector<glm::vec4> particles, hand_particles;  // centre and size, colour: per particle
  void clear() {
    world.clear();
    weapon.clear();
    shadow.clear();
    particles.clear();
    hand_particles.clear();
  }
};

}  // namespace horde::render
