#pragma once
// What a scene holds for the renderer: its components that draw or change the picture, listed
// as they attach and struck off as they detach, so a frame's gather walks these lists and never
// the scene. Entries keep the order they arrived in (the scene's object order at load), which
// breaks ties between post-processing volumes as a walk of the scene would.

#include <algorithm>
#include <cstdint>
#include <vector>

namespace horde {
class Mesh;
class Terrain;
class ParticleEffect;
class PostProcessVolume;
}  // namespace horde

namespace horde {

class DrawRegistry {
 public:
  template <class C>
  void add(const C& c) {
    list<C>().push_back(&c);
    ++version_;
  }
  template <class C>
  void remove(const C& c) {
    std::erase(list<C>(), &c);
    ++version_;
  }

  const std::vector<const Mesh*>& meshes() const { return meshes_; }
  const std::vector<const Terrain*>& terrains() const { return terrains_; }
  const std::vector<const ParticleEffect*>& particle_effects() const { return particles_; }
  const std::vector<const PostProcessVolume*>& volumes() const { return volumes_; }
  /// Grows on every change of the lists.
  std::uint64_t version() const { return version_; }

 private:
  template <class C>
  std::vector<const C*>& list();

  std::vector<const Mesh*> meshes_;
  std::vector<const Terrain*> terrains_;
  std::vector<const ParticleEffect*> particles_;
  std::vector<const PostProcessVolume*> volumes_;
  std::uint64_t version_ = 0;
};

template <>
inline std::vector<const Mesh*>& DrawRegistry::list<Mesh>() { return meshes_; }
template <>
inline std::vector<const Terrain*>& DrawRegistry::list<Terrain>() { return terrains_; }
template <>
inline std::vector<const ParticleEffect*>& DrawRegistry::list<ParticleEffect>() { return particles_; }
template <>
inline std::vector<const PostProcessVolume*>& DrawRegistry::list<PostProcessVolume>() { return volumes_; }

}  // namespace horde
