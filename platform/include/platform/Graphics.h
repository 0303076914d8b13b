#pragma once
// Graphics settings a behaviour may change: the named quality levels, post-processing volumes
// with their profiles, and the height-field terrain with its detail objects (grass, stones).
// All of it is plain data that the renderer reads every frame, so it works the same with no
// window at all (the headless runner keeps and dumps it, and draws nothing).

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Ref.h"

namespace horde {

// Quality levels ---------------------------------------------------------------------------------

/// What one quality level costs. Every value changes real work of the renderer.
struct QualityLevel {
  std::string name;
  bool shadows = true;
  int shadow_map_size = 1024;        // texels per side: GPU memory and fill of the shadow pass
  float shadow_distance = 45.0f;     // metres ahead of the camera that cast and receive shadows
  float render_scale = 1.0f;         // the world image's size per side over the window's (0.1 to 2)
  float draw_distance = 400.0f;      // metres: the far plane; farther shapes are not drawn
  int max_particles = 4096;          // particles drawn in a frame, nearest kept
  float detail_distance = 60.0f;     // metres to which terrain detail objects are drawn
  float terrain_error_scale = 1.0f;  // multiplies each terrain's pixel error (coarser shape)
};

/// The quality levels, highest first, and the one in use. One per application: the level
/// outlives scene loads.
class QualitySettings {
 public:
  /// The default levels, the highest chosen (until a quality panel chooses).
  QualitySettings();

  /// Four levels: "Ultra", "High", "Medium", "Low" (a weak phone).
  static std::vector<QualityLevel> default_levels();

  const std::vector<QualityLevel>& levels() const { return levels_; }
  /// The names of the levels, in level order.
  std::vector<std::string> names() const;
  /// The level chosen last.
  int level() const { return level_; }
  /// Chooses level `index` (clamped into the list). Draw distance, particle and detail counts
  /// and terrain error follow from the next drawn frame. The costly changes (shadow map and
  /// world image sizes, which reallocate GPU memory and stall a frame) follow at once when
  /// `apply_expensive_changes` holds, else at the next scene load.
  void set_level(int index, bool apply_expensive_changes = true);
  /// What the renderer draws with now: the chosen level's values, with the costly ones of the
  /// level last applied in full.
  QualityLevel active() const;

 private:
  friend struct QualityAccess;  // the runtime's side (render/GraphicsAccess.h)
  void set_levels(std::vector<QualityLevel> levels);
  void apply_pending();

  std::vector<QualityLevel> levels_;
  int level_ = 0;
  int applied_ = 0;  // the level whose costly values are in use
  std::uint64_t version_ = 1;
};

// Post-processing -------------------------------------------------------------------------------

/// How a post-processing profile changes the picture. Identity values leave it as it is. The
/// profile's name is its object's name.
class PostProcessProfile : public Component {
  HORDE_COMPONENT(PostProcessProfile)
 public:
  float exposure = 0.0f;    // stops: +1 doubles the light
  float contrast = 1.0f;    // around mid grey
  float saturation = 1.0f;  // 0 grey, 1 as drawn
  Vec3 tint{1.0f};          // multiplies each channel
  float vignette = 0.0f;    // 0 none, 1 black corners
  std::string label;        // what a list of profiles shows; empty: the object's name

  /// The object's name, by which the scene refers to the profile.
  const std::string& profile_name() const;
  /// What a player reads for it: `label`, or the object's name without one.
  const std::string& display_name() const { return label.empty() ? profile_name() : label; }
};

/// Where a profile applies: everywhere (global) or inside a box around its object. It has a
/// shared profile, which a scene may give several volumes, and may be given an own profile,
/// which takes precedence. Among the volumes the camera is in, the highest priority wins.
class PostProcessVolume : public Component {
  HORDE_COMPONENT(PostProcessVolume)
 public:
  bool global = true;
  Vec3 size{10.0f};  // full extents of the box, in the object's space, when not global
  int priority = 0;
  Ref<PostProcessProfile> shared_profile;
  Ref<PostProcessProfile> own_profile;

  /// Makes `p` the volume's own profile, in place of the shared one.
  void set_profile(Ref<PostProcessProfile> p) { own_profile = std::move(p); }
  /// The own profile when it has one, else the shared one; nullptr when neither is there.
  const PostProcessProfile* profile() const;
  /// True when `point` (world) lies in the volume.
  bool contains(Vec3 point) const;

 private:
  // Runtime hooks: the scene's draw list learns of the volume.
  void on_attach() override;
  void on_detach() override;
};

// Terrain ---------------------------------------------------------------------------------------

/// A height field made from noise at load, drawn in square patches whose level of detail is
/// chosen so that no patch's shape is off by more than `heightmap_pixel_error` pixels on
/// screen, with grass and stones on it at `detail_density` (0 none, 1 all). Its origin is its
/// object's position; it spans `size.x` by `size.z` metres, `size.y` high at most. Inside the
/// flat box (centre and extents in x and z) it stays at `flat_height`, under a level's floor.
///
/// Changes of the two values are held until flush(): a settings panel may set both, then
/// flush once.
class Terrain : public Component {
  HORDE_COMPONENT(Terrain)
 public:
  Vec3 size{200.0f, 20.0f, 200.0f};
  int resolution = 129;  // samples per side: 2^n + 1, from 17 to 513
  int seed = 1;
  Vec3 flat_box{0.0f, 0.0f, 0.0f};  // x, z centre offsets and the half extent; 0: no flat part
  float flat_height = -1.0f;
  Vec3 low_colour{0.25f, 0.32f, 0.16f};
  Vec3 high_colour{0.45f, 0.42f, 0.36f};
  int detail_count = 6000;  // grass and stones at density 1 (at most 50000)

  float heightmap_pixel_error() const { return pending_error_; }
  float detail_density() const { return pending_density_; }
  /// Sets the screen-space error allowed when the shape is simplified, in pixels (at least 1).
  void set_heightmap_pixel_error(float pixels);
  /// Sets the density of detail objects, 0 to 1 (clamped).
  void set_detail_density(float density);
  /// Makes the set values show from the next drawn frame.
  void flush();

  /// What is drawn: the values as of the last flush.
  float applied_pixel_error() const { return applied_error_; }
  float applied_detail_density() const { return applied_density_; }

  /// Height in the terrain's space at local (x, z), from the samples.
  float height_at(float x, float z) const;
  const std::vector<float>& heights() const { return heights_; }

 private:
  friend struct TerrainAccess;  // the runtime's side (render/GraphicsAccess.h)
  void on_attach() override;
  void on_detach() override;
  void generate();

  float pending_error_ = 5.0f, applied_error_ = 5.0f;
  float pending_density_ = 1.0f, applied_density_ = 1.0f;
  std::uint64_t flushes_ = 0;
  std::vector<float> heights_;
  std::uint64_t serial_ = 0;
};

}  // namespace horde
