#include "render/Renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <stdexcept>
#include <tuple>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "effects/ParticleState.h"
#include "hooks/SceneHooks.h"
#include "platform/Camera.h"
#include "platform/Effects.h"
#include "platform/Graphics.h"
#include "platform/ImageEffect.h"
#include "platform/Mesh.h"
#include "platform/Physics.h"
#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "render/Geometry.h"
#include "render/GraphicsAccess.h"
#include "render/GraphicsContext.h"
#include "render/ImageEffectBackend.h"
#include "render/Shader.h"

namespace horde::render {

// Shaders ------------------------------------------------------------------------------------------

namespace {

constexpr const char* kLitVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec4 a_model0;
layout(location = 3) in vec4 a_model1;
layout(location = 4) in vec4 a_model2;
layout(location = 5) in vec4 a_model3;
layout(location = 6) in vec4 a_colour;
layout(location = 7) in vec3 a_vertex_colour;
uniform mat4 u_view_projection;
uniform mat4 u_light_matrix;
out vec3 v_world;
out vec3 v_normal;
out vec3 v_colour;
out vec4 v_light;
void main() {
  mat4 model = mat4(a_model0, a_model1, a_model2, a_model3);
  vec4 world = model * vec4(a_position, 1.0);
  mat3 m = mat3(model);
  // Inverse-transpose of a rotation times a scale, without inverting a matrix per vertex.
  vec3 s2 = vec3(dot(m[0], m[0]), dot(m[1], m[1]), dot(m[2], m[2]));
  v_normal = m * (a_normal / max(s2, vec3(1e-8)));
  v_world = world.xyz;
  v_colour = a_colour.rgb * a_vertex_colour;
  v_light = u_light_matrix * world;
  gl_Position = u_view_projection * world;
}
)";

constexpr const char* kLitFragment = R"(
in vec3 v_world;
in vec3 v_normal;
in vec3 v_colour;
in vec4 v_light;
uniform vec3 u_light_direction;  // towards the light
uniform vec3 u_light_colour;
uniform vec3 u_sky_ambient;
uniform vec3 u_ground_ambient;
uniform vec3 u_camera;
uniform vec3 u_fog_colour;
uniform float u_fog_density;
uniform int u_shadows;
uniform sampler2DShadow u_shadow_map;
out vec4 o_colour;

float lit_fraction(float n_dot_l) {
  if (u_shadows == 0 || n_dot_l <= 0.0) return 1.0;
  vec3 p = v_light.xyz / v_light.w * 0.5 + 0.5;
  if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
  float bias = 0.0004 + 0.0012 * (1.0 - n_dot_l);
  return texture(u_shadow_map, vec3(p.xy, p.z - bias));
}

void main() {
  vec3 n = normalize(v_normal);
  float n_dot_l = max(dot(n, u_light_direction), 0.0);
  vec3 ambient = mix(u_ground_ambient, u_sky_ambient, n.y * 0.5 + 0.5);
  vec3 c = v_colour * (ambient + u_light_colour * n_dot_l * lit_fraction(n_dot_l));
  float d = length(v_world - u_camera) * u_fog_density;
  c = mix(c, u_fog_colour, clamp(1.0 - exp(-d * d), 0.0, 1.0));
  o_colour = vec4(pow(c, vec3(1.0 / 2.2)), 1.0);
}
)";

constexpr const char* kDepthVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 2) in vec4 a_model0;
layout(location = 3) in vec4 a_model1;
layout(location = 4) in vec4 a_model2;
layout(location = 5) in vec4 a_model3;
uniform mat4 u_view_projection;
void main() {
  gl_Position = u_view_projection * mat4(a_model0, a_model1, a_model2, a_model3) * vec4(a_position, 1.0);
}
)";

constexpr const char* kDepthFragment = R"(
out vec4 o_colour;
void main() { o_colour = vec4(1.0); }
)";

constexpr const char* kParticleVertex = R"(
layout(location = 0) in vec4 a_centre_size;
layout(location = 1) in vec4 a_colour;
uniform mat4 u_view_projection;
uniform vec3 u_right;
uniform vec3 u_up;
out vec2 v_corner;
out vec4 v_colour;
out vec3 v_world;
void main() {
  const vec2 corners[6] = vec2[6](vec2(-1.0, -1.0), vec2(1.0, -1.0), vec2(1.0, 1.0),
                                  vec2(-1.0, -1.0), vec2(1.0, 1.0), vec2(-1.0, 1.0));
  vec2 c = corners[gl_VertexID];
  vec3 world = a_centre_size.xyz + (u_right * c.x + u_up * c.y) * (0.5 * a_centre_size.w);
  v_corner = c;
  v_colour = a_colour;
  v_world = world;
  gl_Position = u_view_projection * vec4(world, 1.0);
}
)";

constexpr const char* kParticleFragment = R"(
in vec2 v_corner;
in vec4 v_colour;
in vec3 v_world;
uniform vec3 u_camera;
uniform vec3 u_fog_colour;
uniform float u_fog_density;
out vec4 o_colour;
void main() {
  float r = dot(v_corner, v_corner);
  if (r > 1.0) discard;
  float d = length(v_world - u_camera) * u_fog_density;
  vec3 c = mix(v_colour.rgb, u_fog_colour, clamp(1.0 - exp(-d * d), 0.0, 1.0));
  o_colour = vec4(pow(c, vec3(1.0 / 2.2)), v_colour.a * (1.0 - r * r));
}
)";

constexpr const char* kFullscreenVertex = R"(
out vec2 v_uv;
void main() {
  vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
  v_uv = p * 0.5 + 0.5;
  gl_Position = vec4(p, 0.0, 1.0);
}
)";

// The sky behind everything: from the fog's colour at the horizon to the zenith's overhead.
constexpr const char* kSkyFragment = R"(
in vec2 v_uv;
uniform mat4 u_inverse_view_projection;
uniform vec3 u_horizon;
uniform vec3 u_zenith;
out vec4 o_colour;
void main() {
  vec4 far_point = u_inverse_view_projection * vec4(v_uv * 2.0 - 1.0, 1.0, 1.0);
  vec4 near_point = u_inverse_view_projection * vec4(v_uv * 2.0 - 1.0, -1.0, 1.0);
  vec3 dir = normalize(far_point.xyz / far_point.w - near_point.xyz / near_point.w);
  vec3 c = mix(u_horizon, u_zenith, pow(clamp(dir.y, 0.0, 1.0), 0.6));
  o_colour = vec4(pow(c, vec3(1.0 / 2.2)), 1.0);
}
)";

// A post-processing profile: exposure, contrast round mid grey, saturation, tint, vignette.
constexpr const char* kGradeFragment = R"(
uniform float u_exposure;
uniform float u_contrast;
uniform float u_saturation;
uniform vec3 u_tint;
uniform float u_vignette;
out vec4 o_colour;
void main() {
  vec3 c = texture(u_image, v_uv).rgb * exp2(u_exposure);
  c = (c - 0.5) * u_contrast + 0.5;
  float grey = dot(c, vec3(0.2126, 0.7152, 0.0722));
  c = mix(vec3(grey), c, u_saturation) * u_tint;
  vec2 d = v_uv - 0.5;
  c *= 1.0 - u_vignette * smoothstep(0.15, 0.75, dot(d, d) * 2.0);
  o_colour = vec4(clamp(c, 0.0, 1.0), 1.0);
}
)";

constexpr const char* kCopyFragment = R"(
out vec4 o_colour;
void main() { o_colour = vec4(texture(u_image, v_uv).rgb, 1.0); }
)";

ShaderProgram build(const GraphicsContext& context, const char* vertex, const char* fragment, const char* what) {
  ShaderProgram p(context.shader_header(), vertex, fragment);
  if (!p.id()) throw std::runtime_error(std::string("renderer: the ") + what + " shader does not build: " + p.error());
  return p;
}

// Geometry on the GPU ------------------------------------------------------------------------------

struct Instance {
  glm::mat4 model;
  glm::vec4 colour;
};

struct GpuGeometry {
  GLuint vao = 0, vertices = 0, indices = 0, colours = 0;
  GLsizei count = 0;
  glm::vec3 half_extents{0.5f};
  glm::vec3 bounds_center{0.0f};
};

GpuGeometry upload(const GeometryData& g) {
  GpuGeometry out;
  out.count = static_cast<GLsizei>(g.indices.size());
  out.half_extents = g.half_extents;
  out.bounds_center = g.bounds_center;
  glGenVertexArrays(1, &out.vao);
  glGenBuffers(1, &out.vertices);
  glGenBuffers(1, &out.indices);
  glBindVertexArray(out.vao);
  glBindBuffer(GL_ARRAY_BUFFER, out.vertices);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.vertices.size() * sizeof(float)), g.vertices.data(),
               GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
  // Every mesh carries vertex colours (white for the unit shapes), so no draw depends on the
  // context-wide value of a disabled attribute.
  const std::vector<float> white(g.colours.empty() ? g.vertices.size() / 2 : 0, 1.0f);
  const auto& colours = g.colours.empty() ? white : g.colours;
  glGenBuffers(1, &out.colours);
  glBindBuffer(GL_ARRAY_BUFFER, out.colours);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(colours.size() * sizeof(float)), colours.data(),
               GL_STATIC_DRAW);
  glEnableVertexAttribArray(7);
  glVertexAttribPointer(7, 3, GL_FLOAT, GL_FALSE, 3 * sizeof(float), nullptr);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, out.indices);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.indices.size() * sizeof(std::uint32_t)),
               g.indices.data(), GL_STATIC_DRAW);
  for (GLuint a = 2; a <= 6; ++a) {
    glEnableVertexAttribArray(a);
    glVertexAttribDivisor(a, 1);
  }
  glBindVertexArray(0);
  return out;
}

void release(GpuGeometry& g) {
  glDeleteVertexArrays(1, &g.vao);
  glDeleteBuffers(1, &g.vertices);
  glDeleteBuffers(1, &g.indices);
  if (g.colours) glDeleteBuffers(1, &g.colours);
  g = {};
}

// A sphere against the six planes of a world-to-clip matrix (GL's -1..1 depth).
struct Frustum {
  std::array<glm::vec4, 6> planes;
  explicit Frustum(const glm::mat4& m) {
    const glm::vec4 r0(m[0][0], m[1][0], m[2][0], m[3][0]), r1(m[0][1], m[1][1], m[2][1], m[3][1]);
    const glm::vec4 r2(m[0][2], m[1][2], m[2][2], m[3][2]), r3(m[0][3], m[1][3], m[2][3], m[3][3]);
    planes = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    for (auto& p : planes) p /= glm::length(glm::vec3(p));
  }
  bool sees(glm::vec3 c, float radius) const {
    for (const auto& p : planes) {
      if (glm::dot(glm::vec3(p), c) + p.w < -radius) return false;
    }
    return true;
  }
};

glm::mat4 euler_matrix(glm::vec3 degrees) {
  if (degrees == glm::vec3(0.0f)) return glm::mat4(1.0f);
  return glm::mat4_cast(euler_degrees(degrees));
}

// Meshes made of parts are baked into one vertex-coloured mesh per distinct description, so a
// zombie is one instance, not seven: the software rasteriser pays per instance as well as per
// vertex.
struct CompositeKey {
  Mesh::Shape shape;
  glm::vec3 size, center, colour;
  bool draw_shape;
  std::vector<Mesh::Part> parts;

  static CompositeKey of(const Mesh& m) { return {m.shape, m.size, m.center, m.colour, m.draw_shape, m.parts}; }
  bool matches(const Mesh& m) const {
    if (shape != m.shape || size != m.size || center != m.center || colour != m.colour || draw_shape != m.draw_shape ||
        parts.size() != m.parts.size())
      return false;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      const auto &a = parts[i], &b = m.parts[i];
      if (a.shape != b.shape || a.size != b.size || a.center != b.center || a.rotation != b.rotation ||
          a.colour != b.colour)
        return false;
    }
    return true;
  }
};

std::uint64_t hash_mesh(const Mesh& m) {
  std::uint64_t h = 1469598103934665603ull;
  auto mix = [&h](const void* data, std::size_t n) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < n; ++i) h = (h ^ bytes[i]) * 1099511628211ull;
  };
  auto vec = [&mix](glm::vec3 v) { mix(&v, sizeof v); };
  const int shape = static_cast<int>(m.shape);
  mix(&shape, sizeof shape);
  vec(m.size);
  vec(m.center);
  vec(m.colour);
  mix(&m.draw_shape, sizeof m.draw_shape);
  for (const auto& p : m.parts) {
    const int ps = static_cast<int>(p.shape);
    mix(&ps, sizeof ps);
    vec(p.size);
    vec(p.center);
    vec(p.rotation);
    vec(p.colour);
  }
  return h;
}

// A capsule's full length over its width, in tenths from 1 to 8: caps stay round under any
// size, and a few meshes serve every capsule.
float capsule_length(glm::vec3 size) {
  const float width = std::max(std::max(size.x, size.z), 1e-4f);
  return std::clamp(std::round(size.y / width * 10.0f) / 10.0f, 1.0f, 8.0f);
}

// Unit geometry of a shape at a level of detail (0 near, 1 far, 2 tiny), and the scale that
// stretches it to `size`.
GeometryData unit_geometry(Mesh::Shape shape, glm::vec3& size, int lod) {
  static constexpr int sphere_slices[] = {14, 8, 5}, sphere_stacks[] = {8, 5, 3};
  static constexpr int round_slices[] = {18, 8, 5}, capsule_slices[] = {12, 8, 5}, capsule_caps[] = {3, 2, 1};
  switch (shape) {
    case Mesh::Shape::Box:
      return box_geometry();
    case Mesh::Shape::Sphere:
      return sphere_geometry(sphere_slices[lod], sphere_stacks[lod]);
    case Mesh::Shape::Cylinder:
      return cylinder_geometry(round_slices[lod]);
    case Mesh::Shape::Plane:
      size.y = 1.0f;
      return plane_geometry();
    case Mesh::Shape::Capsule: {
      const float length = capsule_length(size);
      size.y /= length;
      return capsule_geometry(length, capsule_slices[lod], capsule_caps[lod]);
    }
    case Mesh::Shape::HeightField:
      break;
  }
  return {};
}

// Levels 0 to 2 as unit_geometry; level 3 is for the shadow map: coarsest, specks left out.
GeometryData composite_geometry(const Mesh& m, int lod) {
  GeometryData out;
  const bool shadow = lod == 3;
  lod = std::min(lod, 2);
  auto add = [&](Mesh::Shape shape, glm::vec3 size, glm::vec3 centre, glm::vec3 rotation, glm::vec3 colour) {
    // Small parts (eyes, rims, a head) need fewer facets than a body.
    const float across = glm::length(size);
    if (shadow && across < 0.2f) return;
    const int detail = std::min(2, lod + (across < 0.2f ? 2 : across < 0.8f ? 1 : 0));
    GeometryData unit = unit_geometry(shape, size, detail);
    append_geometry(
        out, unit, glm::translate(glm::mat4(1.0f), centre) * euler_matrix(rotation) * glm::scale(glm::mat4(1.0f), size),
        colour);
  };
  if (m.draw_shape) add(m.shape, m.size, m.center, glm::vec3(0.0f), m.colour);
  for (const auto& p : m.parts) add(p.shape, p.size, p.center, p.rotation, p.colour);
  return out;
}

bool can_bake(const Mesh& m) {
  if (m.parts.empty() || m.shape == Mesh::Shape::HeightField) return false;
  for (const auto& p : m.parts) {
    if (p.shape == Mesh::Shape::HeightField) return false;
  }
  return true;
}

}  // namespace

// FullscreenPass -------------------------------------------------------------------------------------

struct FullscreenPass::Impl {
  ShaderProgram program;
  GLuint vao = 0;
  int image = -1;
};

FullscreenPass::FullscreenPass(const GraphicsContext& context, const std::string& fragment_body)
    : impl_(std::make_unique<Impl>()) {
  const std::string body = "in vec2 v_uv;\nuniform sampler2D u_image;\n" + fragment_body;
  impl_->program = ShaderProgram(context.shader_header(), kFullscreenVertex, body);
  impl_->image = impl_->program.uniform("u_image");
  glGenVertexArrays(1, &impl_->vao);
}

FullscreenPass::~FullscreenPass() { glDeleteVertexArrays(1, &impl_->vao); }

const std::string& FullscreenPass::error() const { return impl_->program.error(); }
unsigned FullscreenPass::program() const { return impl_->program.id(); }

void FullscreenPass::draw(unsigned texture) {
  if (!impl_->program.id()) return;
  impl_->program.use();
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture);
  glUniform1i(impl_->image, 0);
  glBindVertexArray(impl_->vao);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindVertexArray(0);
}

namespace {
class CopyPass : public PostPass {
 public:
  explicit CopyPass(const GraphicsContext& context) : pass_(context, kCopyFragment) {
    if (!pass_.error().empty()) throw std::runtime_error("renderer: the copy shader does not build: " + pass_.error());
  }
  void draw(unsigned texture, glm::ivec2) override { pass_.draw(texture); }

 private:
  FullscreenPass pass_;
};
}  // namespace

// Renderer -----------------------------------------------------------------------------------------

struct Renderer::Impl {
  const GraphicsContext* context;

  // Image effects: a program per shader source, built on first use.
  std::map<std::string, std::unique_ptr<FullscreenPass>> effect_passes;
  FullscreenPass* effect_pass(const std::string& source) {
    auto& pass = effect_passes[source];
    if (!pass) pass = std::make_unique<FullscreenPass>(*context, source);
    return pass->error().empty() ? pass.get() : nullptr;
  }

  // Post-processing and image effects draw between two images of the world's size.
  std::unique_ptr<FullscreenPass> grade;
  int grade_exposure = -1, grade_contrast = -1, grade_saturation = -1, grade_tint = -1, grade_vignette = -1;
  std::array<GLuint, 2> effect_fbo{}, effect_colour{};

  // Terrains: patch errors per level, patch geometries built on first sight, detail objects.
  struct TerrainCache {
    int patches = 0;  // per side
    int levels = 0;
    std::vector<float> errors;          // [patch * levels + level], metres, growing with level
    std::vector<std::size_t> geometry;  // same index; npos until built
    struct Detail {
      glm::vec3 position;
      float rank;  // drawn while rank < density
      float yaw;
      bool stone;
      float scale;
    };
    std::vector<Detail> details;
    long long last_drawn = 0;  // the draw that last saw it
  };
  long long draws = 0;
  // A terrain gone with its scene for this many draws gives its patches back.
  static constexpr long long kTerrainKeep = 120;
  void evict_terrains() {
    for (auto it = terrains.begin(); it != terrains.end();) {
      if (draws - it->second.last_drawn <= kTerrainKeep) {
        ++it;
        continue;
      }
      const void* key = reinterpret_cast<const void*>(static_cast<std::uintptr_t>(it->first));
      for (auto g = geometry_index.begin(); g != geometry_index.end();) {
        if (std::get<0>(g->first) == 7 && std::get<2>(g->first) == key) {
          release(geometries[g->second]);
          geometries[g->second] = GpuGeometry{};
          g = geometry_index.erase(g);
        } else {
          ++g;
        }
      }
      it = terrains.erase(it);
    }
  }
  std::map<std::uint64_t, TerrainCache> terrains;
  // Few patches keep the draw calls few; levels of detail keep their triangles few.
  static constexpr int kPatchesPerSide = 4;

  ShaderProgram lit, depth, particles, sky;
  int sky_inverse = -1, sky_horizon = -1, sky_zenith = -1;
  GLuint empty_vao = 0;
  struct LitUniforms {
    int view_projection, light_matrix, light_direction, light_colour, sky, ground, camera, fog_colour, fog_density,
        shadows, shadow_map;
  } lu{};
  int depth_vp = -1;
  struct ParticleUniforms {
    int view_projection, right, up, camera, fog_colour, fog_density;
  } pu{};

  // Geometry kinds: box, sphere, cylinder, plane, then capsules by length (tenths), then height
  // fields by collider.
  std::map<std::tuple<int, int, const void*>, std::size_t> geometry_index;
  std::vector<GpuGeometry> geometries;
  struct HeightFieldKey {
    std::vector<float> heights;
    int rows, columns;
    float cell;
  };
  std::map<const void*, HeightFieldKey> height_fields;
  struct Composite {
    CompositeKey key;
    std::array<std::size_t, 4> lod;
  };
  std::map<std::uint64_t, std::vector<Composite>> composites;
  std::size_t composite_count = 0;
  // Scene data decides how many distinct meshes exist; past this, meshes are drawn part by part.
  static constexpr std::size_t kMaxComposites = 512;

  const std::array<std::size_t, 4>* composite(const Mesh& mesh) {
    const std::uint64_t h = hash_mesh(mesh);
    auto& bucket = composites[h];
    for (const auto& c : bucket) {
      if (c.key.matches(mesh)) return &c.lod;
    }
    if (composite_count >= kMaxComposites) return nullptr;
    ++composite_count;
    const void* tag = reinterpret_cast<const void*>(static_cast<std::uintptr_t>(composite_count));
    Composite c{CompositeKey::of(mesh), {}};
    for (int lod = 0; lod < 4; ++lod) c.lod[lod] = geometry(6, lod, tag, [&] { return composite_geometry(mesh, lod); });
    bucket.push_back(std::move(c));
    return &bucket.back().lod;
  }

  // Per-frame batches, one list per geometry and layer; reused so a frame allocates nothing.
  struct Queued {
    float depth;  // distance ahead of the camera: drawn near to far so hidden pixels shade less
    Instance instance;
  };
  std::vector<std::vector<Queued>> world, view_model, shadow;
  std::vector<Instance> upload_buffer;
  GLuint instance_buffer = 0;
  std::size_t instance_capacity = 0;

  std::vector<glm::vec4> particle_data, hand_particles;  // centre and size, colour: per particle
  GLuint particle_buffer = 0, particle_vao = 0;
  std::size_t particle_capacity = 0;

  GLuint world_fbo = 0, world_colour = 0, world_depth = 0;
  glm::ivec2 world_size{0};
  GLuint shadow_fbo = 0, shadow_texture = 0;
  int shadow_size = 0;

  std::unique_ptr<PostPass> post;
  std::unique_ptr<PostPass> copy;

  std::size_t geometry(int kind, int variant, const void* key, const std::function<GeometryData()>& make) {
    const auto k = std::make_tuple(kind, variant, key);
    if (auto it = geometry_index.find(k); it != geometry_index.end()) return it->second;
    geometries.push_back(upload(make()));
    world.emplace_back();
    view_model.emplace_back();
    shadow.emplace_back();
    return geometry_index[k] = geometries.size() - 1;
  }

  // A unit shape at a level of detail; `size` becomes the scale that stretches it.
  std::size_t unit(Mesh::Shape shape, glm::vec3& size, int level) {
    const glm::vec3 given = size;
    if (shape == Mesh::Shape::Plane) size.y = 1.0f;
    // Capsules differ by their length-to-width ratio, in tenths.
    int tenths = 0;
    if (shape == Mesh::Shape::Capsule) {
      const float length = capsule_length(size);
      tenths = static_cast<int>(std::lround(length * 10.0f));
      size.y /= length;
    }
    return geometry(static_cast<int>(shape), level + 4 * tenths, nullptr, [&] {
      glm::vec3 scratch = given;
      return unit_geometry(shape, scratch, level);
    });
  }

  // A height field's mesh follows its collider's samples; a changed field is rebuilt.
  std::size_t height_field(const Collider& c) {
    auto& known = height_fields[&c];
    const auto k = std::make_tuple(5, 0, static_cast<const void*>(&c));
    if (auto it = geometry_index.find(k); it != geometry_index.end()) {
      if (known.heights == c.heights && known.rows == c.rows && known.columns == c.columns && known.cell == c.cell_size)
        return it->second;
      release(geometries[it->second]);
      geometries[it->second] = upload(height_field_geometry(c.rows, c.columns, c.cell_size, c.heights));
      known = {c.heights, c.rows, c.columns, c.cell_size};
      return it->second;
    }
    known = {c.heights, c.rows, c.columns, c.cell_size};
    return geometry(5, 0, &c, [&] { return height_field_geometry(c.rows, c.columns, c.cell_size, c.heights); });
  }

  void ensure_world_target(glm::ivec2 size) {
    if (size == world_size && world_fbo) return;
    if (world_fbo) {
      glDeleteFramebuffers(1, &world_fbo);
      glDeleteTextures(1, &world_colour);
      glDeleteRenderbuffers(1, &world_depth);
    }
    world_size = size;
    glGenTextures(1, &world_colour);
    glBindTexture(GL_TEXTURE_2D, world_colour);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.x, size.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenRenderbuffers(1, &world_depth);
    glBindRenderbuffer(GL_RENDERBUFFER, world_depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, size.x, size.y);
    glGenFramebuffers(1, &world_fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, world_fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, world_colour, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, world_depth);
    for (int i = 0; i < 2; ++i) {
      if (effect_fbo[i]) {
        glDeleteFramebuffers(1, &effect_fbo[i]);
        glDeleteTextures(1, &effect_colour[i]);
      }
      glGenTextures(1, &effect_colour[i]);
      glBindTexture(GL_TEXTURE_2D, effect_colour[i]);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.x, size.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      glGenFramebuffers(1, &effect_fbo[i]);
      glBindFramebuffer(GL_FRAMEBUFFER, effect_fbo[i]);
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, effect_colour[i], 0);
    }
  }

  TerrainCache& terrain(const Terrain& t) {
    TerrainCache& cache = terrains[TerrainAccess::serial(t)];
    if (cache.patches) return cache;
    const int n = t.resolution;
    const int cells = n - 1;
    cache.patches = kPatchesPerSide;
    const int patch_cells = cells / cache.patches;
    cache.levels = 1;
    while ((1 << cache.levels) <= patch_cells && cache.levels < 6) ++cache.levels;
    const auto& h = t.heights();
    auto at = [&](int r, int c) { return h[static_cast<std::size_t>(std::min(r, cells) * n + std::min(c, cells))]; };
    const std::size_t count = static_cast<std::size_t>(cache.patches * cache.patches * cache.levels);
    cache.errors.assign(count, 0.0f);
    cache.geometry.assign(count, std::numeric_limits<std::size_t>::max());
    for (int pr = 0; pr < cache.patches; ++pr) {
      for (int pc = 0; pc < cache.patches; ++pc) {
        const int patch = pr * cache.patches + pc;
        float worst = 0.0f;
        for (int level = 1; level < cache.levels; ++level) {
          // How far the full samples lie from the surface the coarser grid draws.
          const int step = 1 << level;
          for (int r = 0; r <= patch_cells; ++r) {
            for (int c = 0; c <= patch_cells; ++c) {
              const int gr = pr * patch_cells + r, gc = pc * patch_cells + c;
              const int r0 = pr * patch_cells + (r / step) * step, c0 = pc * patch_cells + (c / step) * step;
              const float fr = static_cast<float>(gr - r0) / static_cast<float>(step);
              const float fc = static_cast<float>(gc - c0) / static_cast<float>(step);
              const float a = at(r0, c0) + (at(r0, c0 + step) - at(r0, c0)) * fc;
              const float b = at(r0 + step, c0) + (at(r0 + step, c0 + step) - at(r0 + step, c0)) * fc;
              worst = std::max(worst, std::abs(at(gr, gc) - (a + (b - a) * fr)));
            }
          }
          cache.errors[static_cast<std::size_t>(patch * cache.levels + level)] = worst;
        }
      }
    }
    // Detail candidates: fixed places, each with a rank, so a density draws a stable subset.
    std::uint32_t state = static_cast<std::uint32_t>(t.seed) * 2654435761u + 12345u;
    auto next = [&] {
      state ^= state << 13;
      state ^= state >> 17;
      state ^= state << 5;
      return static_cast<float>(state & 0xffffffu) / static_cast<float>(0x1000000u);
    };
    cache.details.reserve(static_cast<std::size_t>(t.detail_count));
    for (int i = 0; i < t.detail_count; ++i) {
      const float x = next() * t.size.x, z = next() * t.size.z;
      const float rank = next(), yaw = next() * 360.0f, kind = next(), scale = 0.6f + 0.8f * next();
      const float y = t.height_at(x, z);
      if (t.flat_box.z > 0.0f && y <= t.flat_height + 0.05f) continue;  // under the level's floor
      cache.details.push_back({glm::vec3(x, y, z), rank, yaw, kind < 0.18f, scale});
    }
    return cache;
  }

  std::size_t terrain_patch(const Terrain& t, TerrainCache& cache, int patch, int level) {
    std::size_t& g = cache.geometry[static_cast<std::size_t>(patch * cache.levels + level)];
    if (g != std::numeric_limits<std::size_t>::max()) return g;
    const int cells = t.resolution - 1;
    const int patch_cells = cells / cache.patches;
    TerrainPatch p;
    p.heights = &t.heights();
    p.resolution = t.resolution;
    p.cell = glm::vec2(t.size.x / static_cast<float>(cells), t.size.z / static_cast<float>(cells));
    p.row = (patch / cache.patches) * patch_cells;
    p.column = (patch % cache.patches) * patch_cells;
    p.cells = patch_cells;
    p.step = 1 << level;
    p.skirt = 0.3f + 2.0f * cache.errors[static_cast<std::size_t>(patch * cache.levels + cache.levels - 1)];
    p.max_height = t.size.y;
    p.low = t.low_colour;
    p.high = t.high_colour;
    const void* key = reinterpret_cast<const void*>(static_cast<std::uintptr_t>(TerrainAccess::serial(t)));
    g = geometry(7, patch * 8 + level, key, [&] { return terrain_patch_geometry(p); });
    return g;
  }

  void ensure_shadow_target(int size) {
    if (size == shadow_size && shadow_fbo) return;
    if (shadow_fbo) {
      glDeleteFramebuffers(1, &shadow_fbo);
      glDeleteTextures(1, &shadow_texture);
    }
    shadow_size = size;
    glGenTextures(1, &shadow_texture);
    glBindTexture(GL_TEXTURE_2D, shadow_texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &shadow_fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadow_texture, 0);
    // A depth-only target: ES 3.0 and GL 3.3 both accept GL_NONE as the only draw buffer.
    const GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
  }

  // Uploads every batch of `lists` into the instance buffer at once, then draws each with the
  // instance attributes pointed at its range. Returns the draw calls made.
  int draw_batches(std::vector<std::vector<Queued>>& lists) {
    upload_buffer.clear();
    for (const auto& l : lists) {
      for (const auto& q : l) upload_buffer.push_back(q.instance);
    }
    if (upload_buffer.empty()) return 0;
    glBindBuffer(GL_ARRAY_BUFFER, instance_buffer);
    const std::size_t bytes = upload_buffer.size() * sizeof(Instance);
    if (bytes > instance_capacity) {
      instance_capacity = std::max(bytes, instance_capacity * 2);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instance_capacity), nullptr, GL_STREAM_DRAW);
    } else {
      // Orphan the old store so the driver need not wait for the last frame's draws.
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instance_capacity), nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), upload_buffer.data());
    int calls = 0;
    std::size_t first = 0;
    for (std::size_t g = 0; g < lists.size(); ++g) {
      const auto n = lists[g].size();
      if (n == 0) continue;
      glBindVertexArray(geometries[g].vao);
      const auto base = first * sizeof(Instance);
      for (GLuint a = 0; a < 4; ++a) {
        glVertexAttribPointer(2 + a, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                              reinterpret_cast<void*>(base + a * sizeof(glm::vec4)));
      }
      glVertexAttribPointer(6, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                            reinterpret_cast<void*>(base + sizeof(glm::mat4)));
      glDrawElementsInstanced(GL_TRIANGLES, geometries[g].count, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(n));
      ++calls;
      first += n;
    }
    glBindVertexArray(0);
    return calls;
  }
};

Renderer::Renderer(const GraphicsContext& context) : impl_(std::make_unique<Impl>()) {
  Impl& m = *impl_;
  m.context = &context;
  m.lit = build(context, kLitVertex, kLitFragment, "lit");
  m.depth = build(context, kDepthVertex, kDepthFragment, "shadow");
  m.particles = build(context, kParticleVertex, kParticleFragment, "particle");
  m.sky = build(context, kFullscreenVertex, kSkyFragment, "sky");
  m.sky_inverse = m.sky.uniform("u_inverse_view_projection");
  m.sky_horizon = m.sky.uniform("u_horizon");
  m.sky_zenith = m.sky.uniform("u_zenith");
  glGenVertexArrays(1, &m.empty_vao);
  const auto& l = m.lit;
  m.lu = {l.uniform("u_view_projection"), l.uniform("u_light_matrix"), l.uniform("u_light_direction"),
          l.uniform("u_light_colour"),    l.uniform("u_sky_ambient"),  l.uniform("u_ground_ambient"),
          l.uniform("u_camera"),          l.uniform("u_fog_colour"),   l.uniform("u_fog_density"),
          l.uniform("u_shadows"),         l.uniform("u_shadow_map")};
  m.depth_vp = m.depth.uniform("u_view_projection");
  const auto& p = m.particles;
  m.pu = {p.uniform("u_view_projection"), p.uniform("u_right"),      p.uniform("u_up"),
          p.uniform("u_camera"),          p.uniform("u_fog_colour"), p.uniform("u_fog_density")};
  glGenBuffers(1, &m.instance_buffer);
  glGenBuffers(1, &m.particle_buffer);
  glGenVertexArrays(1, &m.particle_vao);
  glBindVertexArray(m.particle_vao);
  glBindBuffer(GL_ARRAY_BUFFER, m.particle_buffer);
  for (GLuint a = 0; a < 2; ++a) {
    glEnableVertexAttribArray(a);
    glVertexAttribDivisor(a, 1);
    glVertexAttribPointer(a, 4, GL_FLOAT, GL_FALSE, 2 * sizeof(glm::vec4),
                          reinterpret_cast<void*>(a * sizeof(glm::vec4)));
  }
  glBindVertexArray(0);
  m.copy = std::make_unique<CopyPass>(context);
  m.grade = std::make_unique<FullscreenPass>(context, kGradeFragment);
  if (!m.grade->error().empty())
    throw std::runtime_error("renderer: the grade shader does not build: " + m.grade->error());
  const unsigned grade = m.grade->program();
  m.grade_exposure = glGetUniformLocation(grade, "u_exposure");
  m.grade_contrast = glGetUniformLocation(grade, "u_contrast");
  m.grade_saturation = glGetUniformLocation(grade, "u_saturation");
  m.grade_tint = glGetUniformLocation(grade, "u_tint");
  m.grade_vignette = glGetUniformLocation(grade, "u_vignette");
  set_shader_check([&m](const std::string& source) { return m.effect_pass(source) != nullptr; });
  // The shadow sampler must name a complete depth texture even with shadows off.
  m.ensure_shadow_target(std::max(settings_.shadow_map_size, 16));
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

Renderer::~Renderer() {
  Impl& m = *impl_;
  set_shader_check({});
  m.effect_passes.clear();
  m.grade.reset();
  for (int i = 0; i < 2; ++i) {
    if (m.effect_fbo[i]) {
      glDeleteFramebuffers(1, &m.effect_fbo[i]);
      glDeleteTextures(1, &m.effect_colour[i]);
    }
  }
  for (auto& g : m.geometries) release(g);
  glDeleteBuffers(1, &m.instance_buffer);
  glDeleteBuffers(1, &m.particle_buffer);
  glDeleteVertexArrays(1, &m.particle_vao);
  glDeleteVertexArrays(1, &m.empty_vao);
  if (m.world_fbo) {
    glDeleteFramebuffers(1, &m.world_fbo);
    glDeleteTextures(1, &m.world_colour);
    glDeleteRenderbuffers(1, &m.world_depth);
  }
  glDeleteFramebuffers(1, &m.shadow_fbo);
  glDeleteTextures(1, &m.shadow_texture);
}

void Renderer::set_post_pass(std::unique_ptr<PostPass> pass) { impl_->post = std::move(pass); }

void Renderer::draw(const Scene& scene, glm::ivec2 size) {
  Impl& m = *impl_;
  stats_ = {};
  size = glm::max(size, glm::ivec2(1));
  const glm::ivec2 screen_size = size;
  // The quality level of the scene's runtime: what this frame may cost.
  const QualityLevel quality = quality_ ? quality_->active() : QualitySettings().active();
  size =
      glm::max(glm::ivec2(glm::round(glm::vec2(size) * std::clamp(quality.render_scale, 0.1f, 2.0f))), glm::ivec2(1));
  stats_.world_size = size;
  m.ensure_world_target(size);

  for (auto& l : m.world) l.clear();
  for (auto& l : m.view_model) l.clear();
  for (auto& l : m.shadow) l.clear();
  m.particle_data.clear();
  m.hand_particles.clear();

  const Camera* camera = SceneHooks::of(scene).view_camera();
  const glm::vec3 fog = settings_.fog_colour;
  const glm::vec3 sky = glm::pow(fog, glm::vec3(1.0f / 2.2f));

  glm::mat4 view(1.0f), projection(1.0f), view_model_projection(1.0f);
  glm::vec3 eye(0.0f), forward(0.0f, 0.0f, 1.0f), up(0.0f, 1.0f, 0.0f), right(1.0f, 0.0f, 0.0f);
  const SceneObject* eye_object = nullptr;
  if (camera) {
    eye_object = &camera->object();
    const glm::mat4 w = eye_object->world_matrix();
    eye = glm::vec3(w[3]);
    forward = glm::normalize(glm::vec3(w[2]));
    up = glm::normalize(glm::vec3(w[1]));
    right = glm::normalize(glm::vec3(w[0]));
    view = glm::lookAtLH(eye, eye + forward, up);
    const float aspect = static_cast<float>(size.x) / static_cast<float>(size.y);
    const float fov = glm::radians(camera->field_of_view);
    const float far_plane = std::max(std::min(camera->far_plane, quality.draw_distance), camera->near_plane * 2.0f);
    projection = glm::perspectiveLH_NO(fov, aspect, camera->near_plane, far_plane);
    view_model_projection = glm::perspectiveLH_NO(fov, aspect, settings_.view_model_near, 10.0f);
  }
  view_projection_ = projection * view;
  // Screen pixels covered by one metre at one metre ahead: sizes shapes for detail and culling.
  const float pixels_per_unit =
      camera ? static_cast<float>(size.y) * 0.5f / std::tan(glm::radians(camera->field_of_view) * 0.5f) : 1.0f;
  const Frustum view_frustum(view_projection_);

  // Light space: a fixed rotation, the box moved in whole texels so shadows do not shimmer.
  const glm::vec3 to_light = -glm::normalize(settings_.light_direction);
  const glm::vec3 light_up = std::abs(to_light.y) > 0.95f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
  const glm::mat4 light_rotation = glm::lookAtLH(glm::vec3(0.0f), -to_light, light_up);
  const float shadow_distance = std::min(settings_.shadow_distance, quality.shadow_distance);
  const float radius = shadow_distance * 0.6f;
  const bool shadows = settings_.shadows && quality.shadows && camera;
  const int shadow_map_size = std::max(std::min(settings_.shadow_map_size, quality.shadow_map_size), 16);
  glm::mat4 light_matrix(1.0f);
  if (shadows) {
    m.ensure_shadow_target(shadow_map_size);
    glm::vec3 centre = glm::vec3(light_rotation * glm::vec4(eye + forward * (shadow_distance * 0.4f), 1.0f));
    const float texel = 2.0f * radius / static_cast<float>(m.shadow_size);
    centre.x = std::floor(centre.x / texel) * texel;
    centre.y = std::floor(centre.y / texel) * texel;
    const float depth = 80.0f;
    light_matrix = glm::orthoLH_NO(centre.x - radius, centre.x + radius, centre.y - radius, centre.y + radius,
                                   centre.z - depth, centre.z + depth) *
                   light_rotation;
  }
  const Frustum light_frustum(light_matrix);

  auto draw_particles = [&](const std::vector<glm::vec4>& data, const glm::mat4& vp) {
    if (data.empty()) return;
    glBindBuffer(GL_ARRAY_BUFFER, m.particle_buffer);
    const std::size_t bytes = data.size() * sizeof(glm::vec4);
    if (bytes > m.particle_capacity) m.particle_capacity = std::max(bytes, m.particle_capacity * 2);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.particle_capacity), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data.data());
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    m.particles.use();
    glUniformMatrix4fv(m.pu.view_projection, 1, GL_FALSE, glm::value_ptr(vp));
    glUniform3fv(m.pu.right, 1, glm::value_ptr(right));
    glUniform3fv(m.pu.up, 1, glm::value_ptr(up));
    glUniform3fv(m.pu.camera, 1, glm::value_ptr(eye));
    glUniform3fv(m.pu.fog_colour, 1, glm::value_ptr(fog));
    glUniform1f(m.pu.fog_density, settings_.fog_density);
    glBindVertexArray(m.particle_vao);
    glDrawArraysInstanced(GL_TRIANGLES, 0, 6, static_cast<GLsizei>(data.size() / 2));
    glBindVertexArray(0);
    ++stats_.draw_calls;
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
  };

  // Gather ------------------------------------------------------------------------------------------
  const PostProcessProfile* grade_profile = nullptr;
  int grade_priority = std::numeric_limits<int>::min();
  std::vector<const Terrain*> terrains;
  std::size_t particle_budget = static_cast<std::size_t>(std::max(quality.max_particles, 0)) * 2;
  if (camera) {
    for (const auto& holder : scene.objects()) {
      const SceneObject& o = *holder;
      if (!o.active_in_scene()) continue;
      bool in_hand = false;
      for (const SceneObject* a = &o; a; a = a->parent()) {
        if (a == eye_object) {
          in_hand = true;
          break;
        }
      }
      bool has_world = false;
      glm::mat4 world(1.0f);
      for (const auto& component : o.components()) {
        if (auto* effect = dynamic_cast<const ParticleEffect*>(component.get())) {
          for (const auto& p : effect->state().system.particles()) {
            if (!view_frustum.sees(p.position, p.size)) continue;
            auto& into = in_hand ? m.hand_particles : m.particle_data;
            if (!in_hand && into.size() >= particle_budget) {
              ++stats_.particles_dropped;
              continue;
            }
            into.emplace_back(p.position, p.size);
            into.push_back(p.colour);
          }
          continue;
        }
        if (auto* volume = dynamic_cast<const PostProcessVolume*>(component.get())) {
          if (volume->priority >= grade_priority && volume->contains(eye)) {
            if (const PostProcessProfile* p = volume->profile()) {
              grade_profile = p;
              grade_priority = volume->priority;
            }
          }
          continue;
        }
        if (auto* terrain = dynamic_cast<const Terrain*>(component.get())) {
          terrains.push_back(terrain);
          continue;
        }
        const auto* mesh = dynamic_cast<const Mesh*>(component.get());
        if (!mesh) continue;
        if (!has_world) {
          world = o.world_matrix();
          has_world = true;
        }
        // Levels of detail: near, far, tiny, and the shadow map's.
        auto submit = [&](const std::array<std::size_t, 4>& lod, const glm::mat4& model, glm::vec3 colour) {
          const GpuGeometry& geo = m.geometries[lod[0]];
          const glm::vec3 c(model * glm::vec4(geo.bounds_center, 1.0f));
          const float r = glm::length(glm::vec3(glm::length(glm::vec3(model[0])) * geo.half_extents.x,
                                                glm::length(glm::vec3(model[1])) * geo.half_extents.y,
                                                glm::length(glm::vec3(model[2])) * geo.half_extents.z));
          const Instance instance{model, glm::vec4(colour, 1.0f)};
          if (in_hand) {
            m.view_model[lod[0]].push_back({0.0f, instance});
            return;
          }
          const float ahead = glm::dot(c - eye, forward);
          const float pixels = r / std::max(ahead, 0.05f) * pixels_per_unit;
          if (pixels < 0.6f || ahead - r > quality.draw_distance || !view_frustum.sees(c, r)) {
            ++stats_.culled;
          } else {
            const std::size_t g = pixels > 90.0f ? lod[0] : pixels > 8.0f ? lod[1] : lod[2];
            m.world[g].push_back({ahead, instance});
          }
          // Shadows are soft at this map size: far detail and specks add nothing to them.
          if (shadows && r > 0.06f && light_frustum.sees(c, r)) m.shadow[lod[3]].push_back({0.0f, instance});
        };
        auto add = [&](Mesh::Shape shape, glm::vec3 size3, glm::vec3 centre, glm::vec3 rotation, glm::vec3 colour) {
          std::array<std::size_t, 4> lod{};
          glm::mat4 local = glm::translate(glm::mat4(1.0f), centre) * euler_matrix(rotation);
          if (shape == Mesh::Shape::HeightField) {
            const Collider* field = nullptr;
            for (const auto& c : o.components()) {
              if (auto* col = dynamic_cast<const Collider*>(c.get()); col && col->shape == ColliderShape::HeightField)
                field = col;
            }
            if (!field) return;  // nothing to draw: the field's samples live on its collider
            lod.fill(m.height_field(*field));
            local = glm::translate(glm::mat4(1.0f), field->center) * local;
          } else {
            const glm::vec3 given = size3;
            for (int level = 0; level < 3; ++level) {
              size3 = given;
              lod[static_cast<std::size_t>(level)] = m.unit(shape, size3, level);
            }
            lod[3] = lod[1];
          }
          submit(lod, world * local * glm::scale(glm::mat4(1.0f), size3), colour);
        };
        if (can_bake(*mesh)) {
          if (const auto* lod = m.composite(*mesh)) {
            const auto copy = *lod;
            submit(copy, world, glm::vec3(1.0f));
            continue;
          }
        }
        if (mesh->draw_shape) add(mesh->shape, mesh->size, mesh->center, glm::vec3(0.0f), mesh->colour);
        for (const auto& part : mesh->parts) add(part.shape, part.size, part.center, part.rotation, part.colour);
      }
    }
  }
  // Terrains: each patch at the coarsest level whose error stays within the pixel error.
  ++m.draws;
  for (const Terrain* t : terrains) {
    Impl::TerrainCache& cache = m.terrain(*t);
    cache.last_drawn = m.draws;
    const glm::mat4 world = t->object().world_matrix();
    const glm::vec3 origin(world[3]);
    const float patch_size_x = t->size.x / static_cast<float>(cache.patches);
    const float patch_size_z = t->size.z / static_cast<float>(cache.patches);
    const float allowed = std::max(t->applied_pixel_error() * quality.terrain_error_scale, 0.5f);
    for (int patch = 0; patch < cache.patches * cache.patches; ++patch) {
      const float x0 = static_cast<float>(patch % cache.patches) * patch_size_x;
      const float z0 = static_cast<float>(patch / cache.patches) * patch_size_z;
      // The nearest point of the patch's footprint (its height span taken from its samples).
      const glm::vec3 lo = origin + glm::vec3(x0, -1.0f, z0),
                      hi = origin + glm::vec3(x0 + patch_size_x, t->size.y, z0 + patch_size_z);
      const float distance = std::max(glm::length(glm::clamp(eye, lo, hi) - eye), 0.5f);
      int level = 0;
      while (level + 1 < cache.levels &&
             cache.errors[static_cast<std::size_t>(patch * cache.levels + level + 1)] / distance * pixels_per_unit <=
                 allowed)
        ++level;
      const std::size_t g = m.terrain_patch(*t, cache, patch, level);
      const GpuGeometry& geo = m.geometries[g];
      const glm::vec3 c(world * glm::vec4(geo.bounds_center, 1.0f));
      const float r = glm::length(geo.half_extents);
      const float ahead = glm::dot(c - eye, forward);
      if (ahead - r > quality.draw_distance || !view_frustum.sees(c, r)) {
        ++stats_.culled;
        continue;
      }
      m.world[g].push_back({ahead, Instance{world, glm::vec4(1.0f)}});
      if (shadows && light_frustum.sees(c, r)) m.shadow[g].push_back({0.0f, Instance{world, glm::vec4(1.0f)}});
      stats_.terrain_patches += 1;
      stats_.terrain_triangles += geo.count / 3;
    }
    // Grass and stones near the eye, as many as the density lets through.
    const float density = t->applied_detail_density();
    if (density <= 0.0f) continue;
    const float reach = quality.detail_distance;
    glm::vec3 grass_size(0.07f, 0.55f, 0.07f), stone_size(0.45f, 0.28f, 0.38f);
    const std::size_t grass = m.unit(Mesh::Shape::Box, grass_size, 1);
    const std::size_t stone = m.unit(Mesh::Shape::Sphere, stone_size, 1);
    for (const auto& d : cache.details) {
      if (d.rank >= density) continue;
      const glm::vec3 p = glm::vec3(world * glm::vec4(d.position, 1.0f));
      const glm::vec3 to = p - eye;
      if (glm::dot(to, to) > reach * reach) continue;
      const float r = d.stone ? 0.3f * d.scale : 0.3f * d.scale;
      if (!view_frustum.sees(p, r)) continue;
      const glm::vec3 s3 = (d.stone ? stone_size : grass_size) * d.scale;
      const glm::mat4 model =
          glm::translate(glm::mat4(1.0f), p + glm::vec3(0.0f, s3.y * (d.stone ? 0.2f : 0.45f), 0.0f)) *
          glm::rotate(glm::mat4(1.0f), glm::radians(d.yaw), glm::vec3(0, 1, 0)) *
          glm::rotate(glm::mat4(1.0f), glm::radians((d.rank - 0.5f) * 30.0f), glm::vec3(1, 0, 0)) *
          glm::scale(glm::mat4(1.0f), s3);
      const glm::vec3 colour = d.stone ? glm::vec3(0.42f, 0.41f, 0.39f) * (0.8f + 0.4f * d.rank)
                                       : glm::vec3(0.22f, 0.42f, 0.12f) * (0.75f + 0.5f * d.rank);
      m.world[d.stone ? stone : grass].push_back({glm::dot(to, forward), Instance{model, glm::vec4(colour, 1.0f)}});
      ++stats_.details;
    }
  }

  if (m.draws % 60 == 0) m.evict_terrains();
  for (auto& l : m.world) {
    std::sort(l.begin(), l.end(), [](const Impl::Queued& a, const Impl::Queued& b) { return a.depth < b.depth; });
    stats_.instances += static_cast<int>(l.size());
  }
  for (const auto& l : m.view_model) stats_.instances += static_cast<int>(l.size());
  for (const auto& l : m.shadow) stats_.shadow_instances += static_cast<int>(l.size());
  stats_.particles = static_cast<int>((m.particle_data.size() + m.hand_particles.size()) / 2);

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glDisable(GL_SCISSOR_TEST);
  // Geometry winds counter-clockwise in right-handed terms; the left-handed view shows it
  // clockwise.
  glFrontFace(GL_CW);

  // Shadow map ----------------------------------------------------------------------------------------
  if (shadows) {
    glBindFramebuffer(GL_FRAMEBUFFER, m.shadow_fbo);
    glViewport(0, 0, m.shadow_size, m.shadow_size);
    glClear(GL_DEPTH_BUFFER_BIT);
    // Only faces toward the light reach the map: half the triangles, and the software
    // rasteriser's setup is paid per triangle. Planes and height fields face up, into the light.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 3.0f);
    m.depth.use();
    glUniformMatrix4fv(m.depth_vp, 1, GL_FALSE, glm::value_ptr(light_matrix));
    stats_.draw_calls += m.draw_batches(m.shadow);
    glDisable(GL_POLYGON_OFFSET_FILL);
  }

  // World ---------------------------------------------------------------------------------------------
  glBindFramebuffer(GL_FRAMEBUFFER, m.world_fbo);
  glViewport(0, 0, size.x, size.y);
  glClearColor(sky.r, sky.g, sky.b, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  if (camera) {
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    m.sky.use();
    const glm::mat4 inverse = glm::inverse(view_projection_);
    glUniformMatrix4fv(m.sky_inverse, 1, GL_FALSE, glm::value_ptr(inverse));
    glUniform3fv(m.sky_horizon, 1, glm::value_ptr(fog));
    glUniform3fv(m.sky_zenith, 1, glm::value_ptr(settings_.sky_zenith));
    glBindVertexArray(m.empty_vao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    ++stats_.draw_calls;
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);

    m.lit.use();
    glUniformMatrix4fv(m.lu.view_projection, 1, GL_FALSE, glm::value_ptr(view_projection_));
    glUniformMatrix4fv(m.lu.light_matrix, 1, GL_FALSE, glm::value_ptr(light_matrix));
    glUniform3fv(m.lu.light_direction, 1, glm::value_ptr(to_light));
    glUniform3fv(m.lu.light_colour, 1, glm::value_ptr(settings_.light_colour));
    glUniform3fv(m.lu.sky, 1, glm::value_ptr(settings_.sky_ambient));
    glUniform3fv(m.lu.ground, 1, glm::value_ptr(settings_.ground_ambient));
    glUniform3fv(m.lu.camera, 1, glm::value_ptr(eye));
    glUniform3fv(m.lu.fog_colour, 1, glm::value_ptr(fog));
    glUniform1f(m.lu.fog_density, settings_.fog_density);
    glUniform1i(m.lu.shadows, shadows ? 1 : 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, m.shadow_texture);
    glUniform1i(m.lu.shadow_map, 0);
    stats_.draw_calls += m.draw_batches(m.world);

    draw_particles(m.particle_data, view_projection_);
    // The weapon layer: its own near plane, over whatever the world left in the depth buffer.
    bool any_in_hand = false;
    for (const auto& l : m.view_model) any_in_hand = any_in_hand || !l.empty();
    if (any_in_hand) {
      glClear(GL_DEPTH_BUFFER_BIT);
      m.lit.use();
      const glm::mat4 vp = view_model_projection * view;
      glUniformMatrix4fv(m.lu.view_projection, 1, GL_FALSE, glm::value_ptr(vp));
      stats_.draw_calls += m.draw_batches(m.view_model);
    }
    // Effects in hand (the muzzle flash) burn in front of the weapon.
    if (!m.hand_particles.empty()) {
      if (!any_in_hand) glClear(GL_DEPTH_BUFFER_BIT);
      draw_particles(m.hand_particles, view_model_projection * view);
    }
  }

  // Post-processing, then the camera's image effects, between two images of the world's size ---------
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  GLuint image = m.world_colour;
  int spare = 0;  // the effect image not holding `image`
  auto next_target = [&] {
    const int target = spare;
    spare = 1 - spare;
    return target;
  };
  if (grade_profile) {
    const int target = next_target();
    glBindFramebuffer(GL_FRAMEBUFFER, m.effect_fbo[target]);
    glViewport(0, 0, size.x, size.y);
    glUseProgram(m.grade->program());
    glUniform1f(m.grade_exposure, grade_profile->exposure);
    glUniform1f(m.grade_contrast, grade_profile->contrast);
    glUniform1f(m.grade_saturation, grade_profile->saturation);
    glUniform3fv(m.grade_tint, 1, glm::value_ptr(grade_profile->tint));
    glUniform1f(m.grade_vignette, grade_profile->vignette);
    m.grade->draw(image);
    image = m.effect_colour[target];
    ++stats_.draw_calls;
    stats_.post_profile = grade_profile->profile_name();
  }
  // The passes the camera's image effects asked for in this frame, one after the other.
  {
    for (const ImagePass& pass : SceneHooks::of(scene).image_passes()) {
      FullscreenPass* program = m.effect_pass(pass.shader);
      if (!program) continue;
      const int target = next_target();
      glBindFramebuffer(GL_FRAMEBUFFER, m.effect_fbo[target]);
      glViewport(0, 0, size.x, size.y);
      glUseProgram(program->program());
      for (const auto& [name, value] : pass.floats)
        glUniform1f(glGetUniformLocation(program->program(), name.c_str()), value);
      program->draw(image);
      image = m.effect_colour[target];
      ++stats_.draw_calls;
      ++stats_.image_effects;
    }
  }

  // To the screen through the post pass ---------------------------------------------------------------
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, screen_size.x, screen_size.y);
  (m.post ? *m.post : *m.copy).draw(image, screen_size);
  ++stats_.draw_calls;
}

}  // namespace horde::render
