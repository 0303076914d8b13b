#pragma once
// Bounds on a loaded scene as a whole, which no single field can see: costs that grow with the
// number of things in it, counted over every object, includes' copies too. content/README.md
// lists them ("Bounds").

#include <cstddef>

#include "scene/Fields.h"
#include "scene/RunningScene.h"
#include "scene/SceneSettings.h"

namespace horde {

inline constexpr long long kMaxSceneParticles = 500000;  // the sum of the effects' maxParticles
/// Rigid bodies: the crowd's most agents, far above the thousand zombies of a heavy wave.
inline constexpr std::size_t kMaxRigidBodies = 4096;
/// Pairs of colliders that overlap where the scene starts and would meet: each costs the physics
/// a contact manifold and solver rows every step (2,000 boxes at one point make two million).
inline constexpr std::size_t kMaxOverlappingPairs = 16384;
/// Terrains and their samples together: four terrains of the largest resolution.
inline constexpr std::size_t kMaxTerrains = 16;
inline constexpr long long kMaxTerrainSamples = 4LL * 513 * 513;

/// Throws SceneLoadError through `context`, naming the object that takes the scene past a bound.
void check_scene_bounds(const RunningScene& scene, const SceneSettings& settings, const LoadContext& context);

}  // namespace horde
