/*
 * Draws the gathered lists with OpenGL and holds the image passes that follow. InstanceBatches
 * turns a sorted list into instanced calls and is shared by the shadow, world and weapon layers;
 * it sets neither program nor target, so its caller binds those first. Passes talk to each other
 * through GL state: WorldPass::begin leaves lighting and the shadow map for later WorldPass::draw
 * calls, and the sky and particle passes put back the depth, cull and blend state they change. The
 * prepare methods rebuild targets only when the size changes and leave their own framebuffer
 * bound, so the caller binds its target afterwards.
 */
#include "render/Passes.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

#include <glm/gtc/type_ptr.hpp>

#include "render/GeometryCache.h"
#include "render/GraphicsContext.h"
#include "render/ShaderFiles.h"

namespace horde::render {

// FullscreenPass -------------------------------------------------------------------------------------

struct FullscreenPass::Impl {
  ShaderProgram program;
  // Holds no attributes. A core profile refuses to draw with no vertex array bound, even when the
  // vertex shader reads nothing from one.
  GlVertexArray empty;
  int image = -1;
};

// A body that does not build is reported through error(): check() turns that into an exception for
// the renderer's own passes, while ImageEffectPasses::program turns it into nullptr.
FullscreenPass::FullscreenPass(const GraphicsContext& context, const std::string& fragment_body)
    : impl_(std::make_unique<Impl>()) {
  impl_->program = ShaderFiles(context).image_program(fragment_body);
  impl_->image = impl_->program.uniform("u_image");
  impl_->empty = GlVertexArray::make();
}

FullscreenPass::~FullscreenPass() = default;

const std::string& FullscreenPass::error() const { return impl_->program.error(); }
unsigned FullscreenPass::program() const { return impl_->program.id(); }

// Draws into whatever framebuffer and viewport the caller has bound. Uniforms set on the program
// beforehand still hold, since they live in the program; ImageEffectPasses::draw relies on this.
void FullscreenPass::draw(unsigned texture) {
  if (!impl_->program.id()) return;
  impl_->program.use();
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture);
  glUniform1i(impl_->image, 0);
  glBindVertexArray(impl_->empty.id());
  // Three vertices with no attributes behind them, so the vertex shader has only the vertex's
  // number to place each corner by.
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindVertexArray(0);
}

namespace {
// The renderer's own image passes must build: a failure is a broken install, not bad content.
void check(const FullscreenPass& pass, const char* file) {
  if (!pass.error().empty()) throw std::runtime_error(std::string("renderer: ") + file + " does not build: " + pass.error());
}
}  // namespace

// InstanceBatches ------------------------------------------------------------------------------------

int InstanceBatches::draw(std::vector<DrawItem>& items) {
  if (items.empty()) return 0;
  // Where shapes meet at equal depth the first drawn wins, so ties go by place: the picture
  // then does not hang on which other shapes made the list.
  std::sort(items.begin(), items.end(), [](const DrawItem& a, const DrawItem& b) {
    // Items that can share a call must end up side by side, because the loop below closes a batch
    // at the first item that differs in geometry, first or count. Depth orders items only inside a
    // batch, nearest first, so that the depth test can reject what lies behind.
    if (a.geometry != b.geometry) return a.geometry < b.geometry;
    if (a.first != b.first) return a.first < b.first;
    if (a.count != b.count) return a.count < b.count;
    if (a.depth != b.depth) return a.depth < b.depth;
    const glm::vec4 &p = a.instance.model[3], &q = b.instance.model[3];
    return p.x != q.x ? p.x < q.x : p.y != q.y ? p.y < q.y : p.z < q.z;
  });
  upload_.clear();
  for (const auto& item : items) upload_.push_back(item.instance);
  glBindBuffer(GL_ARRAY_BUFFER, buffer_.id());
  const std::size_t bytes = upload_.size() * sizeof(Instance);
  // The store never shrinks and at least doubles when outgrown: with 8000 bytes held, 9000 needed
  // gives 16000, while 20000 held stays 20000.
  capacity_ = std::max(bytes, capacity_ > bytes ? capacity_ : capacity_ * 2);
  // A fresh store each time, so the driver need not wait for the last frame's draws.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity_), nullptr, GL_STREAM_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), upload_.data());
  int calls = 0;
  for (std::size_t first = 0; first < items.size();) {
    const DrawItem& head = items[first];
    const GpuGeometry* g = head.geometry;
    std::size_t end = first;
    while (end < items.size() && items[end].geometry == g && items[end].first == head.first &&
           items[end].count == head.count)
      ++end;
    // A count of 0 means the whole geometry; otherwise the item draws only the run of indices that
    // starts at first.
    const GLsizei count = head.count ? static_cast<GLsizei>(head.count) : g->count;
    // GL wants a byte offset into the index buffer, while first counts indices: 36 becomes 144.
    const auto* offset = reinterpret_cast<const void*>(static_cast<std::uintptr_t>(head.first) * sizeof(std::uint32_t));
    glBindVertexArray(g->vao.id());
    // The call used here has no base instance, so each batch points the attributes at its own
    // first instance instead. With an 80-byte Instance (a matrix, then a colour), a batch starting
    // at item 3 has its matrix columns at 240, 256, 272 and 288 and its colour at 304. The
    // pointers take the buffer bound to GL_ARRAY_BUFFER, which binding another vertex array does
    // not change.
    const auto base = first * sizeof(Instance);
    for (GLuint a = 0; a < 4; ++a) {
      glVertexAttribPointer(2 + a, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                            reinterpret_cast<void*>(base + a * sizeof(glm::vec4)));
    }
    glVertexAttribPointer(6, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), reinterpret_cast<void*>(base + sizeof(glm::mat4)));
    glDrawElementsInstanced(GL_TRIANGLES, count, GL_UNSIGNED_INT, offset, static_cast<GLsizei>(end - first));
    ++calls;
    first = end;
  }
  glBindVertexArray(0);
  return calls;
}

// ShadowPass -----------------------------------------------------------------------------------------

ShadowPass::ShadowPass(const ShaderFiles& shaders) : program_(shaders.program("shadow.vert", "shadow.frag")) {
  view_projection_ = program_.uniform("u_view_projection");
}

// Does nothing while the size stays the same, so it is cheap to call every frame. A new map needs
// a new framebuffer attachment too, which is why both are made together.
void ShadowPass::prepare(int size) {
  if (size == size_ && target_) return;
  size_ = size;
  map_ = GlTexture::make();
  glBindTexture(GL_TEXTURE_2D, map_.id());
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // With a compare mode set, a shadow sampler gets the result of the comparison rather than the
  // depth: 1 where the reference is no farther than the stored depth, 0 where it is beyond.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  target_ = GlFramebuffer::make();
  glBindFramebuffer(GL_FRAMEBUFFER, target_.id());
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, map_.id(), 0);
  // A depth-only target: ES 3.0 and GL 3.3 both accept GL_NONE as the only draw buffer.
  const GLenum none = GL_NONE;
  glDrawBuffers(1, &none);
  glReadBuffer(GL_NONE);
}

// Needs prepare() to have run, and depth testing and depth writes to be on, since both the clear
// and the draws depend on them. Leaves the shadow framebuffer and viewport bound, and face culling
// on.
void ShadowPass::draw(std::vector<DrawItem>& items, const LightView& light, InstanceBatches& batches,
                      RenderStats& stats) {
  glBindFramebuffer(GL_FRAMEBUFFER, target_.id());
  glViewport(0, 0, size_, size_);
  glClear(GL_DEPTH_BUFFER_BIT);
  // Only faces turned away from the light reach the map: a closed shape's far side stands for
  // all of it, and open ground (height fields, planes) facing the light writes nothing, though it
  // covers the whole map. Ground shades nothing under itself that anyone sees.
  glEnable(GL_CULL_FACE);
  glCullFace(GL_FRONT);
  glEnable(GL_POLYGON_OFFSET_FILL);
  // Pushes the stored depths away from the light, by more on faces steep to it, so that a surface
  // does not shadow itself through rounding.
  glPolygonOffset(1.5f, 3.0f);
  program_.use();
  glUniformMatrix4fv(view_projection_, 1, GL_FALSE, glm::value_ptr(light.matrix));
  stats.draw_calls += batches.draw(items);
  glDisable(GL_POLYGON_OFFSET_FILL);
  // Later passes cull back faces; leaving GL_FRONT set would show them the insides of shapes.
  glCullFace(GL_BACK);
}

// WorldPass ------------------------------------------------------------------------------------------

GradeUniforms::GradeUniforms(const ShaderProgram& p)
    : grade_(p.uniform("u_grade")),
      exposure_(p.uniform("u_exposure")),
      contrast_(p.uniform("u_contrast")),
      saturation_(p.uniform("u_saturation")),
      tint_(p.uniform("u_tint")),
      vignette_(p.uniform("u_vignette")),
      size_(p.uniform("u_target_size")) {}

// glUniform writes to the program in use, so the owner calls use() first. With no profile only the
// switch is written, and the other uniforms keep their old values.
void GradeUniforms::set(const PostProcessProfile* profile, glm::ivec2 size) const {
  glUniform1i(grade_, profile ? 1 : 0);
  if (!profile) return;
  glUniform1f(exposure_, profile->exposure);
  glUniform1f(contrast_, profile->contrast);
  glUniform1f(saturation_, profile->saturation);
  glUniform3fv(tint_, 1, glm::value_ptr(profile->tint));
  glUniform1f(vignette_, profile->vignette);
  glUniform2f(size_, static_cast<float>(size.x), static_cast<float>(size.y));
}

WorldPass::WorldPass(const ShaderFiles& shaders)
    : program_(shaders.program("lit.vert", {"grade.glsl", "lit.frag"})), grade_(program_) {
  const auto& l = program_;
  // Filled by position, so the order must match the struct in the header. All members are ints,
  // and a swapped pair would compile and send values to the wrong uniforms.
  u_ = {l.uniform("u_view_projection"), l.uniform("u_light_matrix"), l.uniform("u_light_direction"),
        l.uniform("u_light_colour"),    l.uniform("u_sky_ambient"),  l.uniform("u_ground_ambient"),
        l.uniform("u_camera"),          l.uniform("u_fog_colour"),   l.uniform("u_fog_density"),
        l.uniform("u_shadows"),         l.uniform("u_shadow_map")};
}

// Runs once before the frame's WorldPass::draw calls, which set only the projection. The weapon
// layer draws after the sky and particles with the same lighting, so nothing between may bind
// another 2D texture to unit 0, where the shadow map stays.
void WorldPass::begin(const FrameView& view, const LightView& light, const RenderSettings& settings,
                      GLuint shadow_map) {
  program_.use();
  grade_.set(view.grade, view.world_size);
  glUniformMatrix4fv(u_.light_matrix, 1, GL_FALSE, glm::value_ptr(light.matrix));
  glUniform3fv(u_.light_direction, 1, glm::value_ptr(light.to_light));
  glUniform3fv(u_.light_colour, 1, glm::value_ptr(settings.light_colour));
  glUniform3fv(u_.sky, 1, glm::value_ptr(settings.sky_ambient));
  glUniform3fv(u_.ground, 1, glm::value_ptr(settings.ground_ambient));
  glUniform3fv(u_.camera, 1, glm::value_ptr(view.eye));
  glUniform3fv(u_.fog_colour, 1, glm::value_ptr(settings.fog_colour));
  glUniform1f(u_.fog_density, settings.fog_density);
  glUniform1i(u_.shadows, light.shadows ? 1 : 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, shadow_map);
  glUniform1i(u_.shadow_map, 0);
}

int WorldPass::draw(std::vector<DrawItem>& items, const glm::mat4& view_projection, InstanceBatches& batches) {
  // Bound again on each call because the sky and particle passes switch programs between the world
  // and the weapon layer.
  program_.use();
  glUniformMatrix4fv(u_.view_projection, 1, GL_FALSE, glm::value_ptr(view_projection));
  return batches.draw(items);
}

// SkyPass --------------------------------------------------------------------------------------------

SkyPass::SkyPass(const ShaderFiles& shaders)
    : program_(shaders.program("sky.vert", {"grade.glsl", "sky.frag"})),
      grade_(program_),
      buffer_(GlBuffer::make()),
      layout_(GlVertexArray::make()) {
  inverse_ = program_.uniform("u_inverse_view_projection");
  horizon_ = program_.uniform("u_horizon");
  zenith_ = program_.uniform("u_zenith");
  glBindVertexArray(layout_.id());
  glBindBuffer(GL_ARRAY_BUFFER, buffer_.id());
  glEnableVertexAttribArray(0);
  // The layout remembers the buffer's name, not its store, so draw() can replace the store every
  // frame without setting this up again.
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(glm::vec2), nullptr);
  glBindVertexArray(0);
}

void SkyPass::draw(const FrameView& view, const std::vector<glm::vec2>& open, const RenderSettings& settings,
                   RenderStats& stats) {
  // One triangle that covers the whole picture: its long edge runs along x + y = 2 and so just
  // touches the corner (1, 1).
  static const std::vector<glm::vec2> whole{{-1.0f, -1.0f}, {3.0f, -1.0f}, {-1.0f, 3.0f}};
  const std::vector<glm::vec2>& area = open.empty() ? whole : open;
  glBindBuffer(GL_ARRAY_BUFFER, buffer_.id());
  const std::size_t bytes = area.size() * sizeof(glm::vec2);
  // Grows to at least double: the 3 points of the whole picture take 24 bytes, 12 points then take
  // 96, and 13 points after that need 104 and get 192.
  if (bytes > capacity_) capacity_ = std::max(bytes, capacity_ * 2);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity_), nullptr, GL_STREAM_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), area.data());
  // At the far plane and not written to depth: particles and the weapon layer still go over it.
  glDepthFunc(GL_LEQUAL);
  // The far plane's depth equals the cleared depth, so the usual GL_LESS would reject the sky
  // everywhere; GL_LEQUAL lets it through where nothing was drawn.
  glDepthMask(GL_FALSE);
  // The renderer counts clockwise as front facing and the whole-picture triangle runs
  // counter-clockwise, so culling would drop it.
  glDisable(GL_CULL_FACE);
  program_.use();
  grade_.set(view.grade, view.world_size);
  const glm::mat4 inverse = glm::inverse(view.view_projection);
  glUniformMatrix4fv(inverse_, 1, GL_FALSE, glm::value_ptr(inverse));
  // The horizon takes the same setting that the world and particle passes use as their fog colour,
  // which ties the sky's lower edge to what distant shapes fade towards.
  glUniform3fv(horizon_, 1, glm::value_ptr(settings.fog_colour));
  glUniform3fv(zenith_, 1, glm::value_ptr(settings.sky_zenith));
  glBindVertexArray(layout_.id());
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(area.size()));
  glBindVertexArray(0);
  ++stats.draw_calls;
  // The particle and weapon passes count on these values and do not set the depth function
  // themselves.
  glDepthFunc(GL_LESS);
  glDepthMask(GL_TRUE);
  glEnable(GL_CULL_FACE);
}

// ParticlePass ---------------------------------------------------------------------------------------

ParticlePass::ParticlePass(const ShaderFiles& shaders)
    : program_(shaders.program("particle.vert", {"grade.glsl", "particle.frag"})),
      grade_(program_),
      buffer_(GlBuffer::make()),
      layout_(GlVertexArray::make()) {
  const auto& p = program_;
  u_ = {p.uniform("u_view_projection"), p.uniform("u_right"),      p.uniform("u_up"),
        p.uniform("u_camera"),          p.uniform("u_fog_colour"), p.uniform("u_fog_density")};
  glBindVertexArray(layout_.id());
  glBindBuffer(GL_ARRAY_BUFFER, buffer_.id());
  // Each particle is two vec4s, position with size and then colour, 32 bytes in all. The divisor
  // of 1 moves both on per particle, not per vertex, so the six corners of a billboard share them.
  for (GLuint a = 0; a < 2; ++a) {
    glEnableVertexAttribArray(a);
    glVertexAttribDivisor(a, 1);
    glVertexAttribPointer(a, 4, GL_FLOAT, GL_FALSE, 2 * sizeof(glm::vec4), reinterpret_cast<void*>(a * sizeof(glm::vec4)));
  }
  glBindVertexArray(0);
}

void ParticlePass::draw(const std::vector<glm::vec4>& data, const glm::mat4& view_projection, const FrameView& view,
                        const RenderSettings& settings, RenderStats& stats) {
  // Returns before touching any state; the weapon layer calls this even when there are no
  // particles in hand.
  if (data.empty()) return;
  glBindBuffer(GL_ARRAY_BUFFER, buffer_.id());
  const std::size_t bytes = data.size() * sizeof(glm::vec4);
  if (bytes > capacity_) capacity_ = std::max(bytes, capacity_ * 2);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity_), nullptr, GL_STREAM_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data.data());
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // Depth is tested but not written, so a particle is hidden by solid shapes yet never cuts out
  // another particle behind it.
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  program_.use();
  grade_.set(view.grade, view.world_size);
  glUniformMatrix4fv(u_.view_projection, 1, GL_FALSE, glm::value_ptr(view_projection));
  glUniform3fv(u_.right, 1, glm::value_ptr(view.right));
  glUniform3fv(u_.up, 1, glm::value_ptr(view.up));
  glUniform3fv(u_.camera, 1, glm::value_ptr(view.eye));
  glUniform3fv(u_.fog_colour, 1, glm::value_ptr(settings.fog_colour));
  glUniform1f(u_.fog_density, settings.fog_density);
  glBindVertexArray(layout_.id());
  // Two triangles per particle, and two entries of data per instance: 10 entries draw 5 particles.
  glDrawArraysInstanced(GL_TRIANGLES, 0, 6, static_cast<GLsizei>(data.size() / 2));
  glBindVertexArray(0);
  ++stats.draw_calls;
  // The weapon layer clears the depth buffer next, and glClear leaves depth alone while the mask
  // is off.
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glEnable(GL_CULL_FACE);
}

// WeaponLayerPass ------------------------------------------------------------------------------------

void WeaponLayerPass::draw(DrawList& list, const FrameView& view, const RenderSettings& settings, WorldPass& world,
                           ParticlePass& particles, InstanceBatches& batches, RenderStats& stats) {
  // Without this the depth would be cleared for nothing.
  if (list.weapon.empty() && list.hand_particles.empty()) return;
  // Drops the world's depth so that near walls cannot cut into what is in hand. Anything of the
  // world drawn after this would no longer be hidden by the world's shapes, so this layer comes
  // last.
  glClear(GL_DEPTH_BUFFER_BIT);
  stats.draw_calls += world.draw(list.weapon, view.weapon_view_projection, batches);
  particles.draw(list.hand_particles, view.weapon_view_projection, view, settings, stats);
}

// ImageTargets ---------------------------------------------------------------------------------------

namespace {
GlTexture colour_image(glm::ivec2 size) {
  GlTexture t = GlTexture::make();
  glBindTexture(GL_TEXTURE_2D, t.id());
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.x, size.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  // The default minifying filter expects mipmaps; with a single level the texture would be
  // incomplete and could not be sampled.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return t;
}
// Leaves the new framebuffer bound, which ImageTargets::prepare uses to add the depth buffer.
GlFramebuffer target_of(const GlTexture& colour) {
  GlFramebuffer f = GlFramebuffer::make();
  glBindFramebuffer(GL_FRAMEBUFFER, f.id());
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour.id(), 0);
  return f;
}
}  // namespace

void ImageTargets::prepare(glm::ivec2 size) {
  if (size == size_ && world_target_) return;
  size_ = size;
  world_colour_ = colour_image(size);
  world_depth_ = GlRenderbuffer::make();
  glBindRenderbuffer(GL_RENDERBUFFER, world_depth_.id());
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, size.x, size.y);
  world_target_ = target_of(world_colour_);
  // Goes to the framebuffer that target_of has just bound, so it must stay ahead of the loop,
  // which binds others. The two effect images get no depth, as they are drawn with the depth test
  // off.
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, world_depth_.id());
  for (int i = 0; i < 2; ++i) {
    colours_[i] = colour_image(size);
    targets_[i] = target_of(colours_[i]);
  }
}

// Image effects, copy ---------------------------------------------------------------------

FullscreenPass* ImageEffectPasses::program(const std::string& source) {
  // Failed builds are kept as well, so a broken source is compiled once and not again each frame.
  // The passes are held by pointer, so those handed out stay valid as the map grows.
  auto& pass = programs_[source];
  if (!pass) pass = std::make_unique<FullscreenPass>(*context_, source);
  return pass->error().empty() ? pass.get() : nullptr;
}

namespace {
// The identity values a fragment body declares, as `uniform float NAME;  // identity: VALUE`.
std::map<std::string, float> identities_of(const std::string& source) {
  std::map<std::string, float> out;
  std::size_t at = 0;
  while ((at = source.find("uniform float ", at)) != std::string::npos) {
    // 14 is the length of "uniform float ". For "uniform float u_mix;  // identity: 0.5" the name
    // is the text up to the semicolon, u_mix.
    const std::size_t name = at + 14, semicolon = source.find(';', name), eol = source.find('\n', name);
    // Moves the search on before any continue, or a skipped declaration would be found again
    // forever.
    at = name;
    // The semicolon and the mark must both be on the declaration's own line; otherwise a uniform
    // would take the value of one further down.
    if (semicolon == std::string::npos || (eol != std::string::npos && semicolon > eol)) continue;
    const std::size_t mark = source.find("// identity:", semicolon);
    if (mark == std::string::npos || (eol != std::string::npos && mark > eol)) continue;
    char* end = nullptr;
    // 12 is the length of "// identity:". strtof skips the space before the number, and when it
    // reads no number at all the uniform is left out.
    const std::string value = source.substr(mark + 12, eol == std::string::npos ? std::string::npos : eol - mark - 12);
    const float v = std::strtof(value.c_str(), &end);
    if (end != value.c_str()) out[source.substr(name, semicolon - name)] = v;
  }
  return out;
}
}  // namespace

bool ImageEffectPasses::is_identity(const ImagePass& pass) {
  auto it = identities_.find(pass.shader);
  if (it == identities_.end()) it = identities_.emplace(pass.shader, identities_of(pass.shader)).first;
  // With no declared values the loop below would find nothing to object to, and the effect would
  // be skipped as if it changed nothing.
  if (it->second.empty()) return false;
  // Values are compared exactly. A shader that declares an identity of 1 is still drawn when the
  // pass leaves that float unset, since 0 is not 1.
  for (const auto& [name, value] : it->second) {
    const auto set = pass.floats.find(name);
    // An unset float is 0 in the shader.
    if ((set == pass.floats.end() ? 0.0f : set->second) != value) return false;
  }
  return true;
}

void ImageEffectPasses::draw(FullscreenPass& program, const ImagePass& pass, GLuint image) {
  // The program must be in use before glUniform1f can write to it. A name the shader lacks gives
  // location -1, which GL ignores.
  glUseProgram(program.program());
  for (const auto& [name, value] : pass.floats) glUniform1f(glGetUniformLocation(program.program(), name.c_str()), value);
  program.draw(image);
}

CopyPass::CopyPass(const GraphicsContext& context) : pass_(context, ShaderFiles(context).read("copy.frag")) {
  // Throws here, and so out of the Renderer's constructor, rather than leaving a screen that never
  // gets its picture.
  check(pass_, "copy.frag");
}

}  // namespace horde::render
