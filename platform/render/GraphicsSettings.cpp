// The graphics settings behaviours change: quality levels, post-processing volumes, terrain
// samples. No GL here: the renderer reads all of this when it draws.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/Graphics.h"
#include "platform/Mesh.h"
#include "platform/SceneObject.h"
#include "hooks/SceneHooks.h"

namespace horde {

// Quality levels -----------------------------------------------------------------------------------

std::vector<QualityLevel> QualitySettings::default_levels() {
  // Highest first: the quality panel's set-up chooses the last level listed, so every level
  // start begins at the one that holds 60 frames a second with 250 zombies on a software GPU.
  // Low suits a weak phone: no shadow pass, a world image of half the pixels per side, a short
  // view. Each level above spends more on each of those costs; Ultra draws the world at 1.25
  // times the window's size per side and filters it down, smoothing edges.
  return {
      {"Ultra", true, 2048, 60.0f, 1.25f, 500.0f, 8192, 90.0f, 0.5f},
      {"High", true, 896, 45.0f, 1.0f, 250.0f, 2048, 60.0f, 1.0f},
      {"Medium", true, 512, 30.0f, 0.75f, 120.0f, 512, 35.0f, 1.5f},
      {"Low", false, 512, 25.0f, 0.5f, 60.0f, 128, 20.0f, 3.0f},
  };
}

QualitySettings::QualitySettings() : levels_(default_levels()) {
  level_ = applied_ = 0;
}

std::vector<std::string> QualitySettings::names() const {
  std::vector<std::string> out;
  for (const auto& l : levels_) out.push_back(l.name);
  return out;
}

void QualitySettings::set_level(int index, bool apply_expensive_changes) {
  index = std::clamp(index, 0, static_cast<int>(levels_.size()) - 1);
  if (index == level_ && (!apply_expensive_changes || applied_ == index)) return;
  level_ = index;
  if (apply_expensive_changes) applied_ = index;
  ++version_;
}

QualityLevel QualitySettings::active() const {
  QualityLevel l = levels_[static_cast<std::size_t>(level_)];
  const QualityLevel& costly = levels_[static_cast<std::size_t>(applied_)];
  l.shadow_map_size = costly.shadow_map_size;
  l.render_scale = costly.render_scale;
  return l;
}

void QualitySettings::set_levels(std::vector<QualityLevel> levels) {
  if (levels.empty()) return;
  levels_ = std::move(levels);
  level_ = applied_ = static_cast<int>(levels_.size()) - 1;
  ++version_;
}

void QualitySettings::apply_pending() {
  if (applied_ == level_) return;
  applied_ = level_;
  ++version_;
}

// Post-processing ----------------------------------------------------------------------------------

const std::string& PostProcessProfile::profile_name() const { return object().name(); }

const PostProcessProfile* PostProcessVolume::profile() const {
  if (const PostProcessProfile* own = own_profile.try_get()) return own;
  return shared_profile.try_get();
}

bool PostProcessVolume::contains(Vec3 point) const {
  if (global) return true;
  const glm::vec3 local = glm::inverse(object().world_matrix()) * glm::vec4(point, 1.0f);
  return glm::all(glm::lessThanEqual(glm::abs(local), size * 0.5f));
}

// Terrain ------------------------------------------------------------------------------------------

namespace {

std::atomic<std::uint64_t> next_terrain_serial{1};

float hash01(int x, int z, int seed) {
  std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(z) * 668265263u +
                    static_cast<std::uint32_t>(seed) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  return static_cast<float>(h & 0xffffffu) / static_cast<float>(0xffffffu);
}

float value_noise(float x, float z, int seed) {
  // A lattice cell past the int range (a scene's huge scale, or NaN) has no meaning at float
  // precision anyway; taking cell 0 keeps the conversion below defined.
  if (!(std::fabs(x) < 1e9f)) x = 0.0f;
  if (!(std::fabs(z) < 1e9f)) z = 0.0f;
  const int ix = static_cast<int>(std::floor(x)), iz = static_cast<int>(std::floor(z));
  const float fx = x - static_cast<float>(ix), fz = z - static_cast<float>(iz);
  const float sx = fx * fx * (3.0f - 2.0f * fx), sz = fz * fz * (3.0f - 2.0f * fz);
  const float a = hash01(ix, iz, seed), b = hash01(ix + 1, iz, seed);
  const float c = hash01(ix, iz + 1, seed), d = hash01(ix + 1, iz + 1, seed);
  return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sz;
}

}  // namespace

void Terrain::set_heightmap_pixel_error(float pixels) { pending_error_ = std::max(pixels, 1.0f); }
void Terrain::set_detail_density(float density) { pending_density_ = std::clamp(density, 0.0f, 1.0f); }

void Terrain::flush() {
  applied_error_ = pending_error_;
  applied_density_ = pending_density_;
  ++flushes_;
}

void Terrain::on_attach() {
  generate();
  SceneHooks::of(object().scene()).drawables().add(*this);
}
void Terrain::on_detach() { SceneHooks::of(object().scene()).drawables().remove(*this); }

void PostProcessVolume::on_attach() { SceneHooks::of(object().scene()).drawables().add(*this); }
void PostProcessVolume::on_detach() { SceneHooks::of(object().scene()).drawables().remove(*this); }

void Mesh::on_attach() { SceneHooks::of(object().scene()).drawables().add(*this); }
void Mesh::on_detach() { SceneHooks::of(object().scene()).drawables().remove(*this); }

void Terrain::generate() {
  serial_ = next_terrain_serial++;
  const int n = resolution;
  heights_.assign(static_cast<std::size_t>(n) * static_cast<std::size_t>(n), 0.0f);
  const auto rows = [this, n](int first, int last) {
    for (int r = first; r < last; ++r) {
      for (int c = 0; c < n; ++c) {
        const float x = static_cast<float>(c) / static_cast<float>(n - 1) * size.x;
        const float z = static_cast<float>(r) / static_cast<float>(n - 1) * size.z;
        // Four octaves of value noise, ridged a little so hills have crests.
        float h = 0.0f, amplitude = 0.55f, frequency = 1.0f / 40.0f;
        for (int octave = 0; octave < 4; ++octave) {
          // Wrapped, not overflowed: any seed a scene gives is a seed.
          const int octave_seed =
              static_cast<int>(static_cast<std::uint32_t>(seed) + 17u * static_cast<std::uint32_t>(octave));
          h += amplitude * value_noise(x * frequency, z * frequency, octave_seed);
          amplitude *= 0.45f;
          frequency *= 2.1f;
        }
        h = std::pow(std::clamp(h, 0.0f, 1.0f), 1.6f) * size.y;
        if (flat_box.z > 0.0f) {
          // Down to the flat height inside the box, rising over 8 m outside it.
          const float dx = std::abs(x - size.x * 0.5f - flat_box.x) - flat_box.z;
          const float dz = std::abs(z - size.z * 0.5f - flat_box.y) - flat_box.z;
          const float outside = std::max(dx, dz);
          const float t = std::clamp(outside / 8.0f, 0.0f, 1.0f);
          h = flat_height + (h - flat_height) * t * t * (3.0f - 2.0f * t);
        }
        heights_[static_cast<std::size_t>(r * n + c)] = h;
      }
    }
  };
  // A large field is made in bands of rows on a few threads (a level's 257 x 257 samples were a
  // tenth of its load): each sample depends on its place alone, so the heights are the same.
  constexpr int kBandRows = 32;
  const unsigned cores = std::max(std::thread::hardware_concurrency(), 1u);
  const int bands = std::clamp(std::min(static_cast<int>(cores), 4), 1, std::max(n / kBandRows, 1));
  std::vector<std::thread> helpers;
  const int per_band = (n + bands - 1) / bands;
  int done_here = bands;  // bands no thread could be had for are made on this one
  for (int b = 1; b < bands; ++b) {
    try {
      helpers.emplace_back(rows, b * per_band, std::min(n, (b + 1) * per_band));
    } catch (const std::system_error&) {
      done_here = b;
      break;
    }
  }
  rows(0, std::min(n, per_band));
  for (int b = done_here; b < bands; ++b) rows(b * per_band, std::min(n, (b + 1) * per_band));
  for (auto& helper : helpers) helper.join();
}

float Terrain::height_at(float x, float z) const {
  const int n = resolution;
  if (heights_.empty()) return 0.0f;
  const float gx = std::clamp(x / std::max(size.x, 1e-3f), 0.0f, 1.0f) * static_cast<float>(n - 1);
  const float gz = std::clamp(z / std::max(size.z, 1e-3f), 0.0f, 1.0f) * static_cast<float>(n - 1);
  const int c = std::min(static_cast<int>(gx), n - 2), r = std::min(static_cast<int>(gz), n - 2);
  const float fx = gx - static_cast<float>(c), fz = gz - static_cast<float>(r);
  auto at = [&](int rr, int cc) { return heights_[static_cast<std::size_t>(rr * n + cc)]; };
  const float a = at(r, c) + (at(r, c + 1) - at(r, c)) * fx;
  const float b = at(r + 1, c) + (at(r + 1, c + 1) - at(r + 1, c)) * fx;
  return a + (b - a) * fz;
}

}  // namespace horde
