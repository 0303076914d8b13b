/*
 * Writes a mesh's shape, as a text name, and its colour as JSON into the dump's output value.
 */
#include "platform/Mesh.h"

#include "scene/Fields.h"

namespace horde {

namespace {
const char* shape_name(Mesh::Shape s) {
  switch (s) {
    case Mesh::Shape::box: return "box";
    case Mesh::Shape::sphere: return "sphere";
    case Mesh::Shape::capsule: return "capsule";
    case Mesh::Shape::cylinder: return "cylinder";
    case Mesh::Shape::plane: return "plane";
    case Mesh::Shape::height_field: return "heightField";
  }
  // Reached only by a value outside the cases above, dumped as a box.
  return "box";
}
}  // namespace

void Mesh::dump(detail::FieldOut& out) const {
  out.value()["shape"] = shape_name(shape);
  out.value()["colour"] = detail::vec3_json(colour);
}

}  // namespace horde
