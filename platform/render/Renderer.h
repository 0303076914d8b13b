#pragma once
// Draws a running scene: the Mesh components of its active objects (instanced by shape, culled
// to the view), terrains in patches at a level of detail with their grass and stones, lit by
// one directional light with an optional shadow map, in fog, with particle effects as
// camera-facing billboards; then the post-processing profile of the volume the camera is in and
// the camera's image effects. The runtime's quality level bounds the costs: shadow map size,
// world image scale, draw distance, particle and detail counts.
//
// A frame is a gather step, which builds the draw list from the components the scene
// registered as they attached (hooks/DrawRegistry.h), then a fixed list of passes
// (render/Passes.h): shadow, world, sky, particles, weapon layer, grade, image effects,
// present. The world goes straight to the screen when nothing comes after it; else into an
// off-screen image that the grade and the image effects read, the last of them writing the
// screen. The shaders are files in content/shaders/.
//
// The scene is only read. It is seen through its view camera: the Camera in the subtree of the
// object tagged "Player", else the active camera with the highest depth. Meshes under the view
// camera's object (the weapon in hand) are drawn in a layer of their own after the world, with
// the depth cleared, so they never sink into a wall.
//
// Needs the GraphicsContext it was made with to be current for every call.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace horde {
class Camera;
class QualitySettings;
class Scene;
}  // namespace horde

namespace horde::render {

class GraphicsContext;

struct RenderSettings {
  bool shadows = true;
  int shadow_map_size = 1024;     // texels per side
  float shadow_distance = 45.0f;  // metres ahead of the camera that cast and receive shadows
  glm::vec3 light_direction = glm::normalize(glm::vec3(-0.45f, -1.0f, 0.35f));  // the way light travels
  glm::vec3 light_colour{1.0f, 0.95f, 0.85f};
  glm::vec3 sky_ambient{0.42f, 0.46f, 0.55f};
  glm::vec3 ground_ambient{0.22f, 0.2f, 0.18f};
  glm::vec3 fog_colour{0.46f, 0.5f, 0.58f};  // also the sky at the horizon
  glm::vec3 sky_zenith{0.2f, 0.3f, 0.52f};   // the sky straight up
  float fog_density = 0.018f;                // per metre, squared-exponential fog; 0 turns fog off
  float view_model_near = 0.02f;             // near plane of the weapon layer
  bool cull_hidden = true;                   // leave out shapes wholly hidden behind nearer solid ones
};

struct RenderStats {
  int draw_calls = 0;        // every glDraw* of the frame, shadow and post passes included
  int instances = 0;         // shapes drawn in the world and weapon layers
  int culled = 0;            // shapes left out by the view frustum
  int occluded = 0;          // shapes in the view left out as hidden behind nearer ones
  int shadow_instances = 0;  // shapes drawn into the shadow map
  int particles = 0;
  int particles_dropped = 0;  // past the quality level's particle count
  int terrain_patches = 0;    // terrain patches drawn
  int terrain_triangles = 0;  // triangles of the terrain patches drawn (skirts included)
  int details = 0;            // terrain grass and stones drawn
  int image_effects = 0;      // camera image effects applied (one at its identity draws nothing)
  int image_passes = 0;       // full-screen passes after the world: image effects, copy or post pass
  std::string post_profile;   // the post-processing profile applied, empty for none
  glm::ivec2 world_size{0};   // the world image, the window's size times the render scale
};

/// The world image on its way to the screen (after post-processing and image effects). By default the last of those
/// writes the screen itself (or a copy does); a replacement draws instead. Called with the target framebuffer bound,
/// its viewport set, depth test off.
class PostPass {
 public:
  virtual ~PostPass() = default;
  virtual void draw(unsigned world_texture, glm::ivec2 size) = 0;
};

/// A full-screen triangle through one fragment shader. The source is the body after the
/// version line and the shared prelude; it gets `in vec2 v_uv;` and `uniform sampler2D u_image;`
/// declared (content/shaders/image.glsl), and writes `out vec4 o_colour` (declare it). Useful to
/// write PostPass implementations.
class FullscreenPass {
 public:
  FullscreenPass(const GraphicsContext& context, const std::string& fragment_body);
  ~FullscreenPass();
  /// Empty when the shader compiled; else the driver's log.
  const std::string& error() const;
  /// The program, for setting extra uniforms before draw().
  unsigned program() const;
  /// Draws the texture through the shader over the bound framebuffer.
  void draw(unsigned texture);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

/// What the player's settings change in the picture alone: the scene, and so every dump and
/// replay, keeps the game's values.
struct ViewOptions {
  /// Scales the view camera's field of view (a scope still zooms); the result stays within 5
  /// to 170 degrees.
  float field_of_view_scale = 1.0f;

  /// The field of view a camera of `camera_degrees` is drawn at.
  float shown_field_of_view(float camera_degrees) const {
    return field_of_view_scale == 1.0f ? camera_degrees
                                       : std::clamp(camera_degrees * field_of_view_scale, 5.0f, 170.0f);
  }
};

class Renderer {
 public:
  /// Reads and compiles the shaders (from `shader_directory`, empty: the game's content) and
  /// makes the buffers; throws std::runtime_error naming the file, with the driver's log, if a
  /// shader is missing or does not compile (a broken install, not bad content).
  explicit Renderer(const GraphicsContext& context, const std::string& shader_directory = {});
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  RenderSettings& settings() { return settings_; }
  const RenderSettings& settings() const { return settings_; }

  /// Draws the scene into the world target sized `size` pixels (resized when it changes),
  /// then through the post pass into framebuffer 0. With no camera the picture is the sky.
  void draw(const Scene& scene, glm::ivec2 size, const ViewOptions& options = {});
  /// The quality levels to draw by (the runtime's); nullptr draws at the highest default level.
  /// They must outlive the renderer's use of them.
  void set_quality(const QualitySettings* quality) { quality_ = quality; }
  /// Replaces the post pass; nullptr restores the plain copy.
  void set_post_pass(std::unique_ptr<PostPass> pass);

  const RenderStats& stats() const { return stats_; }
  /// Projection times view of the last drawn frame (world to clip space), for placing things
  /// on screen in tests and for UI markers.
  const glm::mat4& view_projection() const { return view_projection_; }

 private:
  struct Impl;
  struct Frame;
  void gather(const Scene& scene, Frame& frame);
  void run_passes(Frame& frame);
  void draw_world(Frame& frame, bool direct);
  void draw_images(Frame& frame);
  std::unique_ptr<Impl> impl_;
  RenderSettings settings_;
  const QualitySettings* quality_ = nullptr;
  RenderStats stats_;
  glm::mat4 view_projection_{1.0f};
};

}  // namespace horde::render
