#include "frontend/Brightness.h"

namespace horde {

HORDE_REGISTER(Brightness);

void Brightness::on_create() {
  // The one reference this game tests itself: a missing or unsupported shader turns the effect
  // off, and the picture reaches the screen unchanged.
  if (!shaderDerp.valid() || !shaderDerp.get()->supported()) set_enabled(false);
}

Material& Brightness::material() {
  if (!m_Material) {
    m_Material = std::make_unique<Material>(*shaderDerp.get());
    m_Material->hidden = true;
    m_Material->not_saved = true;
  }
  return *m_Material;
}

void Brightness::on_render_image(const RenderImage& source, RenderImage& destination) {
  material().set_float("_Brightness", brightness);
  draw_image(source, destination, material());
}

void Brightness::on_disable() { m_Material.reset(); }

}  // namespace horde
