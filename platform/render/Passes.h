#pragma once
// The renderer's passes, in the order a frame runs them: shadow, world, sky, particles, weapon
// layer, grade, image effects, present (the UI drawer draws over the presented picture, then
// the window swaps). Each owns its programs and GL objects; the frame's draw list and view come
// in as arguments.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "render/DrawList.h"
#include "render/GlHandle.h"
#include "render/ImageEffectBackend.h"
#include "render/Renderer.h"
#include "render/Shader.h"

namespace horde::render {

class ShaderFiles;

/// The grade's uniforms in a program that includes grade.glsl.
class GradeUniforms {
 public:
  GradeUniforms() = default;
  explicit GradeUniforms(const ShaderProgram& program);
  /// The view's profile (none: left as drawn) over an image of `size` pixels; the program in use.
  void set(const PostProcessProfile* profile, glm::ivec2 size) const;

 private:
  int grade_ = -1, exposure_ = -1, contrast_ = -1, saturation_ = -1, tint_ = -1, vignette_ = -1, size_ = -1;
};

/// Uploads a layer's instances at once and draws them one instanced call per geometry.
class InstanceBatches {
 public:
  InstanceBatches() : buffer_(GlBuffer::make()) {}
  /// Sorts `items` by geometry and the run of it drawn, near to far within each; returns the draw
  /// calls made.
  int draw(std::vector<DrawItem>& items);

 private:
  GlBuffer buffer_;
  std::size_t capacity_ = 0;
  std::vector<Instance> upload_;
};

class ShadowPass {
 public:
  explicit ShadowPass(const ShaderFiles& shaders);
  /// Sizes the map (texels per side); the sampler needs a complete map even with shadows off.
  void prepare(int size);
  void draw(std::vector<DrawItem>& items, const LightView& light, InstanceBatches& batches, RenderStats& stats);
  GLuint map() const { return map_.id(); }
  int size() const { return size_; }

 private:
  ShaderProgram program_;
  int view_projection_ = -1;
  GlFramebuffer target_;
  GlTexture map_;
  int size_ = 0;
};

/// Lit shapes: the world, and the weapon layer with its own projection.
class WorldPass {
 public:
  explicit WorldPass(const ShaderFiles& shaders);
  /// Sets the lighting of the frame and binds the shadow map.
  void begin(const FrameView& view, const LightView& light, const RenderSettings& settings, GLuint shadow_map);
  int draw(std::vector<DrawItem>& items, const glm::mat4& view_projection, InstanceBatches& batches);

 private:
  ShaderProgram program_;
  GradeUniforms grade_;
  struct {
    int view_projection, light_matrix, light_direction, light_colour, sky, ground, camera, fog_colour, fog_density,
        shadows, shadow_map;
  } u_{};
};

/// The sky on the far plane, under the depth test: only pixels the world left empty shade. It
/// covers `open` (triangles in clip x, y), or the whole picture when that is empty.
class SkyPass {
 public:
  explicit SkyPass(const ShaderFiles& shaders);
  void draw(const FrameView& view, const std::vector<glm::vec2>& open, const RenderSettings& settings,
            RenderStats& stats);

 private:
  ShaderProgram program_;
  GradeUniforms grade_;
  GlBuffer buffer_;
  GlVertexArray layout_;
  std::size_t capacity_ = 0;
  int inverse_ = -1, horizon_ = -1, zenith_ = -1;
};

/// Camera-facing billboards, blended, not writing depth.
class ParticlePass {
 public:
  explicit ParticlePass(const ShaderFiles& shaders);
  void draw(const std::vector<glm::vec4>& data, const glm::mat4& view_projection, const FrameView& view,
            const RenderSettings& settings, RenderStats& stats);

 private:
  ShaderProgram program_;
  GradeUniforms grade_;
  GlBuffer buffer_;
  GlVertexArray layout_;
  std::size_t capacity_ = 0;
  struct {
    int view_projection, right, up, camera, fog_colour, fog_density;
  } u_{};
};

/// What is in hand, over whatever the world left in the depth buffer, and the effects in hand
/// (the muzzle flash) in front of it.
class WeaponLayerPass {
 public:
  void draw(DrawList& list, const FrameView& view, const RenderSettings& settings, WorldPass& world,
            ParticlePass& particles, InstanceBatches& batches, RenderStats& stats);
};

/// The world image and the two images the grade and image effects draw between.
class ImageTargets {
 public:
  /// Resizes them when `size` changes.
  void prepare(glm::ivec2 size);
  GLuint world_target() const { return world_target_.id(); }
  GLuint world_image() const { return world_colour_.id(); }
  GLuint target(int i) const { return targets_[i].id(); }
  GLuint image(int i) const { return colours_[i].id(); }

 private:
  glm::ivec2 size_{0};
  GlFramebuffer world_target_;
  GlTexture world_colour_;
  GlRenderbuffer world_depth_;
  GlFramebuffer targets_[2];
  GlTexture colours_[2];
};

/// The camera's image effects: a program per shader source, built on first use.
class ImageEffectPasses {
 public:
  explicit ImageEffectPasses(const GraphicsContext& context) : context_(&context) {}
  /// nullptr when the source does not build.
  FullscreenPass* program(const std::string& source);
  /// True when the pass's shader declares the values at which it leaves the image as it is
  /// (`uniform float NAME;  // identity: VALUE`) and the pass sets every one of them so.
  bool is_identity(const ImagePass& pass);
  void draw(FullscreenPass& program, const ImagePass& pass, GLuint image);

 private:
  const GraphicsContext* context_;
  std::map<std::string, std::unique_ptr<FullscreenPass>> programs_;
  std::map<std::string, std::map<std::string, float>> identities_;  // per source
};

/// The image as it is onto the screen: the post pass that a replacement takes over.
class CopyPass : public PostPass {
 public:
  explicit CopyPass(const GraphicsContext& context);
  void draw(unsigned texture, glm::ivec2) override { pass_.draw(texture); }

 private:
  FullscreenPass pass_;
};

}  // namespace horde::render
