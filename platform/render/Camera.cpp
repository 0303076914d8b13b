/*
 * Writes the camera's field of view and depth into its dump.
 */
#include "platform/Camera.h"

#include "scene/Fields.h"

namespace horde {

void Camera::dump(detail::FieldOut& out) const {
  out.value()["fieldOfView"] = detail::float_json(field_of_view);
  out.value()["depth"] = depth;
}

}  // namespace horde
