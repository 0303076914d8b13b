/*
 * Decides whether a shader can be used and turns image draws into recorded passes. The hooks and
 * the refused set are process-wide state, set through the render functions. Without a recorder a
 * draw does nothing; without a check, a non-empty shader passes unless its file is refused.
 */
#include <atomic>
#include <set>

#include "platform/ImageEffect.h"
#include "render/ImageEffectBackend.h"

namespace horde {

namespace {
std::vector<render::ImagePass>* g_recorder = nullptr;
std::function<bool(const std::string&)> g_shader_check;
std::function<void(const std::string&)> g_refusal_listener;
std::set<std::string> g_refused;  // shader files a replay says the recording device refused
std::atomic<int> g_alive{0};
std::atomic<std::uint64_t> g_next_serial{1};
}  // namespace

namespace render {
void set_image_pass_recorder(std::vector<ImagePass>* passes) { g_recorder = passes; }
void set_shader_check(std::function<bool(const std::string&)> check) { g_shader_check = std::move(check); }
void set_shader_refusal_listener(std::function<void(const std::string&)> listener) {
  g_refusal_listener = std::move(listener);
}
void refuse_shader(const std::string& file) { g_refused.insert(file); }
void clear_refused_shaders() { g_refused.clear(); }
}  // namespace render

bool Shader::supported() const {
  // Tested before the check, so a refused file stays unsupported even where it would compile, and
  // the listener is not told.
  if (source.empty() || g_refused.contains(file)) return false;
  if (!g_shader_check || g_shader_check(source)) return true;
  if (g_refusal_listener) g_refusal_listener(file);
  return false;
}

// Keeps only the shader's address: the shader must outlive the material.
Material::Material(const Shader& shader) : shader_(&shader), serial_(g_next_serial++) { ++g_alive; }
Material::~Material() { --g_alive; }
int render::materials_alive() { return g_alive; }

float Material::get_float(const std::string& name) const {
  auto it = floats_.find(name);
  return it == floats_.end() ? 0.0f : it->second;
}

void draw_image(const RenderImage& source, RenderImage& destination, Material& material) {
  if (!g_recorder) return;
  // Copies the floats, so changing the material later leaves this pass alone.
  g_recorder->push_back({source.index(), destination.index(), material.shader().source, material.floats()});
  RenderImageAccess::mark_written(destination);
}

}  // namespace horde
