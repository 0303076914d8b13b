#pragma once
// A full-screen image effect on the player camera: every drawn frame the camera's image passes
// through the brightness shader, its "_Brightness" set from `brightness`. The material is this
// behaviour's own: made on first use, never saved, destroyed as soon as the effect is disabled.

#include <memory>

#include "platform/ImageEffect.h"

namespace horde {

class Brightness : public ImageEffect {
  HORDE_BEHAVIOUR(Brightness)
 public:
  Ref<Shader> shaderDerp;
  std::unique_ptr<Material> m_Material;
  float brightness = 1.0f;  // the designer's slider runs from 0.5 to 2; not clamped here

  /// The material, made first when there is none.
  Material& material();

  static void describe(ClassBuilder<Brightness>& c) {
    c.field("shaderDerp", &Brightness::shaderDerp);
    c.state("m_Material", &Brightness::m_Material);
    c.field("brightness", &Brightness::brightness);
  }

  void on_render_image(const RenderImage& source, RenderImage& destination) override;

 private:
  void on_create() override;
  void on_disable() override;
};

}  // namespace horde
