#pragma once
// Full-screen image effects: a behaviour on a camera's object that gets the camera's image
// after it has rendered and passes it into the output through a material made from a shader.
//
//   class glow : public ImageEffect { ...
//     void on_render_image(const RenderImage& source, RenderImage& destination) override {
//       material().set_float("_Strength", strength);
//       draw_image(source, destination, material());
//     }
//   };
//
// Shaders are content files (content/shaders/NAME.frag): a fragment body that reads the image
// as `uniform sampler2D u_image` at `in vec2 v_uv` and writes `out vec4 o_colour`, in the
// common subset of GLSL 3.30 core and GLSL ES 3.00. Its float uniforms are a material's
// properties.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "platform/Behaviour.h"
#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Registry.h"

namespace horde {

/// A shader as scene content: the file it comes from and its source, read at scene load.
class Shader : public Component {
  HORDE_COMPONENT(Shader)
 public:
  std::string file;    // under content/shaders
  std::string source;  // the fragment body

  /// False when this device's graphics cannot run it: it has no source, or it failed to
  /// compile on the running renderer (with none, as headless, a source is enough).
  bool supported() const;
};

/// A run-time material: a shader and values for its float properties. Never saved with a
/// scene; `hidden` and `not_saved` say so to any editing view.
class Material {
 public:
  explicit Material(const Shader& shader);
  ~Material();
  Material(const Material&) = delete;
  Material& operator=(const Material&) = delete;

  const Shader& shader() const { return *shader_; }
  void set_float(const std::string& name, float value) { floats_[name] = value; }
  /// The value last set, or 0.
  float get_float(const std::string& name) const;
  const std::map<std::string, float>& floats() const { return floats_; }

  bool hidden = false;
  bool not_saved = false;

  /// A number no other material of the process had.
  std::uint64_t serial() const { return serial_; }

 private:
  const Shader* shader_;
  std::map<std::string, float> floats_;
  std::uint64_t serial_;
};

/// An image on its way through the effects of a frame. Only the runtime makes these: effects
/// run in the frame itself (headless too, so a replay keeps their state), and the renderer
/// draws the passes they asked for when it draws the frame.
class RenderImage {
 public:
  /// Which image of the frame's chain: 0 the camera's, then each effect's output.
  int index() const { return index_; }

 private:
  friend struct RenderImageAccess;
  int index_ = 0;
  bool written_ = false;
};

/// Draws `source` into `destination` through the material's shader, with its float properties
/// (as they are now) set as uniforms, over the whole image (every pass of the shader: ours
/// have one).
void draw_image(const RenderImage& source, RenderImage& destination, Material& material);

/// A behaviour that changes its camera's picture. Every frame, after the routines and before
/// removals, the runtime calls on_render_image for each enabled, created effect on the view
/// camera's object, in the object's order; the picture drawn for the frame goes through the
/// passes they drew, after the world and its post-processing. An effect that leaves
/// `destination` unwritten passes the image on unchanged.
class ImageEffect : public Behaviour {
 public:
  virtual void on_render_image(const RenderImage& source, RenderImage& destination) = 0;
};

namespace detail {
/// A behaviour's owned material in the dump: null, or its serial and float properties.
void dump_material(FieldOut& out, const Material* material);
template <>
struct Codec<std::unique_ptr<Material>> {
  static void load(FieldIn&, std::unique_ptr<Material>&) {}
  static void dump(FieldOut& out, const std::unique_ptr<Material>& m) { dump_material(out, m.get()); }
  // A copy makes its own material when it first renders.
  static void copy(std::unique_ptr<Material>& dst, const std::unique_ptr<Material>&, const Remap&) { dst.reset(); }
};
}  // namespace detail

}  // namespace horde
