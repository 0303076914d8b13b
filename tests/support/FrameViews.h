#pragma once
// A frame's view for tests of the culling and occlusion steps, which need no GL context: the
// eye looking at a point with the renderer's 60 degree, 16:9 perspective.

#include <glm/gtc/matrix_transform.hpp>

#include "render/DrawList.h"

namespace horde::testing {

inline render::FrameView view_from(glm::vec3 eye, glm::vec3 target) {
  render::FrameView v;
  v.has_camera = true;
  v.eye = eye;
  v.forward = glm::normalize(target - eye);
  v.near_plane = 0.1f;
  v.far_plane = 250.0f;
  v.view = glm::lookAtLH(eye, target, glm::vec3(0, 1, 0));
  v.projection = glm::perspectiveLH_NO(glm::radians(60.0f), 16.0f / 9.0f, v.near_plane, v.far_plane);
  v.view_projection = v.projection * v.view;
  return v;
}

}  // namespace horde::testing
