#pragma once
// A headless runtime over a scene for the enemy and wave tests, with small helpers to step it
// and to read what the scene holds (private fields through the class registry, as the dump does).

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/Runtime.h"
#include "enemies/boss.h"
#include "enemies/dusman.h"
#include "enemies/moving.h"
#include "level/kontrol.h"
#include "platform/Physics.h"
#include "scene/RunningScene.h"
#include "support/Play.h"

namespace horde::testing {

inline const std::filesystem::path kEnemyFixtures = std::filesystem::path(HORDE_FIXTURES_DIR) / "enemies";

/// A field of a behaviour by its registered name, private state included.
template <class T>
T& field_of(Behaviour& b, std::string_view name) {
  const FieldInfo* f = ClassRegistry::instance().info_of(b).field(name);
  if (!f) throw std::runtime_error("no field " + std::string(name));
  return *static_cast<T*>(f->address(b));
}

class Arena : public PlaySession {
 public:
  /// The enemies fixture (tests/fixtures/enemies/arena.json) as build index 1.
  explicit Arena(std::uint64_t seed = 1) : PlaySession(kEnemyFixtures, seed) {
    runtime.open_scene_file(kEnemyFixtures / "arena.json", 1);
  }
  /// Scene `build_index` of the game's own content.
  Arena(int build_index, std::uint64_t seed) : PlaySession(HORDE_CONTENT_DIR, seed) { runtime.open_scene(build_index); }

  /// Frames until `seconds` of game time have passed (at time scale 1).
  void seconds(double s) { frames(static_cast<int>(s / kDt + 0.5)); }

  kontrol& k() { return on<kontrol>("Controller"); }
  dusman& zombie(std::string_view name) { return on<dusman>(name); }
  SoundSource& sound(SceneObject& o, int index) { return *o.find<SoundSource>(static_cast<std::size_t>(index)); }
  AnimationComponent& animation(SceneObject& o) { return *o.find<AnimationComponent>(); }

  /// Spawned zombies: root objects tagged "Dusman" that are not placed in the scene file.
  std::vector<SceneObject*> spawned() {
    std::vector<SceneObject*> out;
    for (const auto& o : runtime.scene()->objects()) {
      if (o->has_tag("Dusman") && !o->parent() && o->name() != "Lone") out.push_back(o.get());
    }
    return out;
  }
  bool alive(std::uint32_t id) {
    for (const auto& o : runtime.scene()->objects()) {
      if (o->id() == id) return true;
    }
    return false;
  }
};

}  // namespace horde::testing
