#include "render/Renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/gtc/matrix_transform.hpp>

#include "effects/ParticleState.h"
#include "hooks/SceneHooks.h"
#include "platform/Camera.h"
#include "platform/Effects.h"
#include "platform/Graphics.h"
#include "platform/Mesh.h"
#include "platform/Physics.h"
#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "render/Frustum.h"
#include "render/GeometryCache.h"
#include "render/GraphicsContext.h"
#include "render/ImageEffectBackend.h"
#include "render/Occlusion.h"
#include "render/Passes.h"
#include "render/ShaderFiles.h"
#include "render/TerrainDraw.h"

namespace horde::render {

struct Renderer::Impl {
  explicit Impl(const GraphicsContext& context, const std::string& shader_directory)
      : files(context, shader_directory),
        shadow(files),
        world(files),
        sky(files),
        particles(files),
        effects(context),
        copy(context) {}

  ShaderFiles files;
  GeometryCache shapes;
  TerrainDraw terrains{shapes};
  InstanceBatches batches;
  OcclusionBuffer occlusion;
  ShadowPass shadow;
  WorldPass world;
  SkyPass sky;
  ParticlePass particles;
  WeaponLayerPass weapon;
  ImageTargets images;
  ImageEffectPasses effects;
  CopyPass copy;
  std::unique_ptr<PostPass> post;
  DrawList list;  // reused, so a frame allocates nothing once warm
  std::vector<glm::vec2> open_sky;  // where the sky can show, when the occlusion grid knows
};

/// One frame's inputs to the passes, made by the gather step.
struct Renderer::Frame {
  QualityLevel quality;
  FrameView view;
  LightView light;
  // The image passes after the world: each image effect whose shader builds and which is not
  // at its identity.
  struct ImageStep {
    const ImagePass* effect = nullptr;
    FullscreenPass* program = nullptr;
  };
  std::vector<ImageStep> steps;
};

namespace {

// The camera's view of the frame, or the sky alone without one.
FrameView view_of(const Camera* camera, const ViewOptions& options, const QualityLevel& quality,
                  const RenderSettings& settings, glm::ivec2 world_size, glm::ivec2 screen_size,
                  float kick_degrees) {
  FrameView v;
  v.world_size = world_size;
  v.screen_size = screen_size;
  if (!camera) return v;
  v.has_camera = true;
  v.eye_object = &camera->object();
  const glm::mat4 w = v.eye_object->world_matrix();
  v.eye = glm::vec3(w[3]);
  v.forward = glm::normalize(glm::vec3(w[2]));
  v.up = glm::normalize(glm::vec3(w[1]));
  v.right = glm::normalize(glm::vec3(w[0]));
  if (kick_degrees != 0.0f) {
    // The shot's kick tips the picture up about the camera's right axis; the camera itself, and
    // so every ray the game casts from it, keeps its aim.
    const glm::mat3 tip(glm::rotate(glm::mat4(1.0f), glm::radians(-kick_degrees), v.right));
    v.forward = glm::normalize(tip * v.forward);
    v.up = glm::normalize(tip * v.up);
  }
  v.view = glm::lookAtLH(v.eye, v.eye + v.forward, v.up);
  const float aspect = static_cast<float>(world_size.x) / static_cast<float>(world_size.y);
  const float degrees = options.shown_field_of_view(camera->field_of_view);
  const float fov = glm::radians(degrees);
  const float far_plane = std::max(std::min(camera->far_plane, quality.draw_distance), camera->near_plane * 2.0f);
  v.near_plane = camera->near_plane;
  v.far_plane = far_plane;
  v.projection = glm::perspectiveLH_NO(fov, aspect, camera->near_plane, far_plane);
  v.view_projection = v.projection * v.view;
  v.weapon_view_projection = glm::perspectiveLH_NO(fov, aspect, settings.view_model_near, 10.0f) * v.view;
  v.pixels_per_unit = static_cast<float>(world_size.y) * 0.5f / std::tan(fov * 0.5f);
  return v;
}

// Light space: a fixed rotation, the box moved in whole texels so shadows do not shimmer.
LightView light_of(const FrameView& v, const RenderSettings& settings, const QualityLevel& quality) {
  LightView l;
  l.to_light = -glm::normalize(settings.light_direction);
  l.shadows = settings.shadows && quality.shadows && v.has_camera;
  l.map_size = std::max(std::min(settings.shadow_map_size, quality.shadow_map_size), 16);
  if (!l.shadows) return l;
  const glm::vec3 light_up = std::abs(l.to_light.y) > 0.95f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
  const glm::mat4 rotation = glm::lookAtLH(glm::vec3(0.0f), -l.to_light, light_up);
  const float distance = std::min(settings.shadow_distance, quality.shadow_distance);
  // From a little behind the eye (casters there can shadow what is ahead) to the shadow
  // distance ahead: every texel the map holds is one the view may look up.
  const float radius = distance * 0.55f;
  glm::vec3 centre = glm::vec3(rotation * glm::vec4(v.eye + v.forward * (distance * 0.45f), 1.0f));
  const float texel = 2.0f * radius / static_cast<float>(l.map_size);
  centre.x = std::floor(centre.x / texel) * texel;
  centre.y = std::floor(centre.y / texel) * texel;
  const float depth = 80.0f;
  l.matrix = glm::orthoLH_NO(centre.x - radius, centre.x + radius, centre.y - radius, centre.y + radius,
                             centre.z - depth, centre.z + depth) *
             rotation;
  return l;
}

bool under(const SceneObject& o, const SceneObject* ancestor) {
  for (const SceneObject* a = &o; a; a = a->parent()) {
    if (a == ancestor) return true;
  }
  return false;
}

// Meshes into the draw list: culled to the view, at a level of detail by their size on screen,
// and into the shadow map when they cast one.
class MeshGather {
 public:
  MeshGather(GeometryCache& shapes, const FrameView& view, const LightView& light, const QualityLevel& quality,
             DrawList& list, RenderStats& stats)
      : shapes_(shapes),
        view_(view),
        light_(light),
        quality_(quality),
        list_(list),
        stats_(stats),
        view_frustum_(view.view_projection),
        light_frustum_(light.matrix) {}

  const Frustum& view_frustum() const { return view_frustum_; }
  const Frustum& light_frustum() const { return light_frustum_; }

  void add(const Mesh& mesh) {
    const SceneObject& o = mesh.object();
    in_hand_ = under(o, view_.eye_object);
    const glm::mat4 world = o.world_matrix();
    if (const LevelsOfDetail* lod = shapes_.composite(mesh)) {
      submit(*lod, world, glm::vec3(1.0f));
      return;
    }
    if (mesh.draw_shape) add_shape(o, world, mesh.shape, mesh.size, mesh.center, glm::vec3(0.0f), mesh.colour);
    for (const auto& p : mesh.parts) add_shape(o, world, p.shape, p.size, p.center, p.rotation, p.colour);
  }

 private:
  void add_shape(const SceneObject& o, const glm::mat4& world, Mesh::Shape shape, glm::vec3 size, glm::vec3 centre,
                 glm::vec3 rotation, glm::vec3 colour) {
    LevelsOfDetail lod{};
    glm::mat4 local = glm::translate(glm::mat4(1.0f), centre) *
                      (rotation == glm::vec3(0.0f) ? glm::mat4(1.0f) : glm::mat4_cast(euler_degrees(rotation)));
    if (shape == Mesh::Shape::HeightField) {
      const Collider* field = nullptr;
      for (const auto& c : o.components()) {
        if (auto* col = dynamic_cast<const Collider*>(c.get()); col && col->shape == ColliderShape::HeightField)
          field = col;
      }
      if (!field) return;  // nothing to draw: the field's samples live on its collider
      lod.fill(shapes_.height_field(*field));
      local = glm::translate(glm::mat4(1.0f), field->center) * local;
    } else {
      lod = shapes_.unit_levels(shape, size);
    }
    submit(lod, world * local * glm::scale(glm::mat4(1.0f), size), colour);
  }

  void submit(const LevelsOfDetail& lod, const glm::mat4& model, glm::vec3 colour) {
    const GpuGeometry& geo = *lod[0];
    const glm::vec3 c(model * glm::vec4(geo.bounds_center, 1.0f));
    const float r = glm::length(glm::vec3(glm::length(glm::vec3(model[0])) * geo.half_extents.x,
                                          glm::length(glm::vec3(model[1])) * geo.half_extents.y,
                                          glm::length(glm::vec3(model[2])) * geo.half_extents.z));
    const Instance instance{model, glm::vec4(colour, 1.0f)};
    if (in_hand_) {
      list_.weapon.push_back({lod[0], 0.0f, instance});
      return;
    }
    const float ahead = glm::dot(c - view_.eye, view_.forward);
    const float pixels = r / std::max(ahead, 0.05f) * view_.pixels_per_unit;
    if (pixels < 0.6f || ahead - r > quality_.draw_distance || !view_frustum_.sees(c, r)) {
      ++stats_.culled;
    } else {
      list_.world.push_back({pixels > 90.0f ? lod[0] : pixels > 8.0f ? lod[1] : lod[2], ahead, instance});
    }
    // Shadows are soft at this map size: far detail and specks add nothing to them.
    if (light_.shadows && r > 0.06f && light_frustum_.sees(c, r)) list_.shadow.push_back({lod[3], 0.0f, instance});
  }

  GeometryCache& shapes_;
  const FrameView& view_;
  const LightView& light_;
  const QualityLevel& quality_;
  DrawList& list_;
  RenderStats& stats_;
  Frustum view_frustum_, light_frustum_;
  bool in_hand_ = false;
};

// Particles in view, those in hand apart; past the quality level's count the rest are dropped.
void gather_particles(const DrawRegistry& registry, const FrameView& view, const Frustum& frustum,
                      const QualityLevel& quality, DrawList& list, RenderStats& stats) {
  const std::size_t budget = static_cast<std::size_t>(std::max(quality.max_particles, 0)) * 2;
  for (const ParticleEffect* effect : registry.particle_effects()) {
    if (!effect->object().active_in_scene()) continue;
    const bool in_hand = under(effect->object(), view.eye_object);
    auto& into = in_hand ? list.hand_particles : list.particles;
    for (const auto& p : effect->state().system.particles()) {
      if (!frustum.sees(p.position, p.size)) continue;
      if (!in_hand && into.size() >= budget) {
        ++stats.particles_dropped;
        continue;
      }
      into.emplace_back(p.position, p.size);
      into.push_back(p.colour);
    }
  }
}

// The profile of the highest-priority volume the eye is in (the later of equals).
const PostProcessProfile* grade_at(const DrawRegistry& registry, glm::vec3 eye) {
  const PostProcessProfile* grade = nullptr;
  int priority = std::numeric_limits<int>::min();
  for (const PostProcessVolume* volume : registry.volumes()) {
    if (!volume->object().active_in_scene() || volume->priority < priority || !volume->contains(eye)) continue;
    if (const PostProcessProfile* p = volume->profile()) {
      grade = p;
      priority = volume->priority;
    }
  }
  return grade;
}

}  // namespace

Renderer::Renderer(const GraphicsContext& context, const std::string& shader_directory)
    : impl_(std::make_unique<Impl>(context, shader_directory)) {
  Impl& m = *impl_;
  set_shader_check([&m](const std::string& source) { return m.effects.program(source) != nullptr; });
  // The shadow sampler must name a complete depth texture even with shadows off.
  m.shadow.prepare(std::max(settings_.shadow_map_size, 16));
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

Renderer::~Renderer() { set_shader_check({}); }

void Renderer::set_post_pass(std::unique_ptr<PostPass> pass) { impl_->post = std::move(pass); }

void Renderer::draw(const Scene& scene, glm::ivec2 size, const ViewOptions& options) {
  stats_ = {};
  Frame frame;
  // The quality level of the scene's runtime: what this frame may cost.
  frame.quality = quality_ ? quality_->active() : QualitySettings::default_levels().front();
  const glm::ivec2 screen = glm::max(size, glm::ivec2(1));
  const float scale = std::clamp(frame.quality.render_scale, 0.1f, 2.0f);
  const glm::ivec2 world = glm::max(glm::ivec2(glm::round(glm::vec2(screen) * scale)), glm::ivec2(1));
  stats_.world_size = world;
  const FeedbackState* feedback = SceneHooks::of(scene).feedback();
  frame.view = view_of(SceneHooks::of(scene).view_camera(), options, frame.quality, settings_, world, screen,
                       feedback ? feedback->kick : 0.0f);
  frame.light = light_of(frame.view, settings_, frame.quality);
  view_projection_ = frame.view.view_projection;
  gather(scene, frame);
  run_passes(frame);
}

void Renderer::gather(const Scene& scene, Frame& f) {
  Impl& m = *impl_;
  m.list.clear();
  const SceneHooks& hooks = SceneHooks::of(scene);
  const DrawRegistry& registry = hooks.drawables();
  if (f.view.has_camera) {
    MeshGather meshes(m.shapes, f.view, f.light, f.quality, m.list, stats_);
    for (const Mesh* mesh : registry.meshes()) {
      if (mesh->object().active_in_scene()) meshes.add(*mesh);
    }
    for (const Terrain* t : registry.terrains()) {
      if (!t->object().active_in_scene()) continue;
      m.terrains.gather(*t, f.view, f.light, meshes.view_frustum(), meshes.light_frustum(), f.quality, m.list, stats_);
    }
    gather_particles(registry, f.view, meshes.view_frustum(), f.quality, m.list, stats_);
    f.view.grade = grade_at(registry, f.view.eye);
    m.open_sky.clear();
    if (settings_.cull_hidden) {
      stats_.occluded = m.occlusion.cull(f.view, m.list.world);
      m.occlusion.uncovered(f.view.far_plane, m.open_sky);
    }
  }
  m.terrains.end_frame();
  stats_.instances = static_cast<int>(m.list.world.size() + m.list.weapon.size());
  stats_.shadow_instances = static_cast<int>(m.list.shadow.size());
  stats_.particles = static_cast<int>((m.list.particles.size() + m.list.hand_particles.size()) / 2);
  if (f.view.grade) stats_.post_profile = f.view.grade->profile_name();
  for (const ImagePass& pass : hooks.image_passes()) {
    FullscreenPass* program = m.effects.program(pass.shader);
    if (!program) continue;
    // An effect at its identity is applied by drawing nothing.
    ++stats_.image_effects;
    if (!m.effects.is_identity(pass)) f.steps.push_back({&pass, program});
  }
}

void Renderer::run_passes(Frame& f) {
  const Impl& m = *impl_;
  // Nothing after the world: it goes straight to the screen, with no image to copy.
  const bool direct = f.steps.empty() && !m.post && f.view.world_size == f.view.screen_size;
  draw_world(f, direct);
  if (!direct) draw_images(f);
}

void Renderer::draw_world(Frame& f, bool direct) {
  Impl& m = *impl_;
  const FrameView& v = f.view;
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glDisable(GL_SCISSOR_TEST);
  // Geometry winds counter-clockwise in right-handed terms; the left-handed view shows it
  // clockwise.
  glFrontFace(GL_CW);
  if (f.light.shadows) {
    m.shadow.prepare(f.light.map_size);
    m.shadow.draw(m.list.shadow, f.light, m.batches, stats_);
  }
  if (!direct) m.images.prepare(v.world_size);
  glBindFramebuffer(GL_FRAMEBUFFER, direct ? 0 : m.images.world_target());
  glViewport(0, 0, v.world_size.x, v.world_size.y);
  const glm::vec3 sky = glm::pow(settings_.fog_colour, glm::vec3(1.0f / 2.2f));
  glClearColor(sky.r, sky.g, sky.b, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  if (v.has_camera) {
    m.world.begin(v, f.light, settings_, m.shadow.map());
    stats_.draw_calls += m.world.draw(m.list.world, v.view_projection, m.batches);
    m.sky.draw(v, m.open_sky, settings_, stats_);
    m.particles.draw(m.list.particles, v.view_projection, v, settings_, stats_);
    m.weapon.draw(m.list, v, settings_, m.world, m.particles, m.batches, stats_);
  }
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
}

void Renderer::draw_images(Frame& f) {
  Impl& m = *impl_;
  const FrameView& v = f.view;
  // The image effects between two images of the world's size, the last of them onto the screen
  // unless a post pass takes the image there.
  GLuint image = m.images.world_image();
  int spare = 0;
  for (std::size_t i = 0; i < f.steps.size(); ++i) {
    const bool last = i + 1 == f.steps.size() && !m.post;
    glBindFramebuffer(GL_FRAMEBUFFER, last ? 0 : m.images.target(spare));
    const glm::ivec2 into = last ? v.screen_size : v.world_size;
    glViewport(0, 0, into.x, into.y);
    m.effects.draw(*f.steps[i].program, *f.steps[i].effect, image);
    ++stats_.draw_calls;
    ++stats_.image_passes;
    image = m.images.image(spare);
    spare = 1 - spare;
  }
  if (!m.post && !f.steps.empty()) return;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, v.screen_size.x, v.screen_size.y);
  (m.post ? *m.post : static_cast<PostPass&>(m.copy)).draw(image, v.screen_size);
  ++stats_.draw_calls;
  ++stats_.image_passes;
}

}  // namespace horde::render
