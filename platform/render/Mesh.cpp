#include "platform/Mesh.h"

#include "scene/Fields.h"

namespace horde {

namespace {
const char* shape_name(Mesh::Shape s) {
  switch (s) {
    case Mesh::Shape::Box: return "box";
    case Mesh::Shape::Sphere: return "sphere";
    case Mesh::Shape::Capsule: return "capsule";
    case Mesh::Shape::Cylinder: return "cylinder";
  }
  return "box";
}
}  // namespace

void Mesh::dump(detail::FieldOut& out) const {
  out.value()["shape"] = shape_name(shape);
  out.value()["colour"] = detail::vec3_json(colour);
}

}  // namespace horde
