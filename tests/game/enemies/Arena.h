#pragma once
// A headless runtime over a scene for the enemy and wave tests, with small helpers to step it
// and to read what the scene holds (private fields through the class registry, as the dump does).

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "enemies/boss.h"
#include "enemies/dusman.h"
#include "level/kontrol.h"
#include "platform/Physics.h"
#include "platform/Runtime.h"
#include "platform/Scene.h"

namespace horde::testing {

inline const std::filesystem::path kEnemyFixtures = std::filesystem::path(HORDE_FIXTURES_DIR) / "enemies";

/// A field of a behaviour by its registered name, private state included.
template <class T>
T& field_of(Behaviour& b, std::string_view name) {
  const FieldInfo* f = ClassRegistry::instance().info_of(b).field(name);
  if (!f) throw std::runtime_error("no field " + std::string(name));
  return *static_cast<T*>(f->address(b));
}

class Arena {
 public:
  /// The enemies fixture (tests/fixtures/enemies/arena.json) as build index 1.
  explicit Arena(std::uint64_t seed = 1) : runtime(RuntimeOptions{kEnemyFixtures, seed, false}) {
    runtime.open_scene_file(kEnemyFixtures / "arena.json", 1);
  }
  /// Scene `build_index` of the game's own content.
  Arena(int build_index, std::uint64_t seed) : runtime(RuntimeOptions{HORDE_CONTENT_DIR, seed, false}) {
    runtime.open_scene(build_index);
  }

  void frame() {
    runtime.input().begin_frame();
    runtime.deliver_calls();
    runtime.run_frame(kDt);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  /// Frames until `seconds` of game time have passed (at time scale 1).
  void seconds(double s) { frames(static_cast<int>(s / kDt + 0.5)); }

  SceneObject& obj(std::string_view name) {
    SceneObject* o = runtime.scene()->find_by_name(name).try_get();
    if (!o) throw std::runtime_error("no object " + std::string(name));
    return *o;
  }
  kontrol& k() { return *obj("Controller").find<kontrol>(); }
  dusman& zombie(std::string_view name) { return *obj(name).find<dusman>(); }
  SoundSource& sound(SceneObject& o, int index) { return *o.find<SoundSource>(static_cast<std::size_t>(index)); }
  AnimationComponent& animation(SceneObject& o) { return *o.find<AnimationComponent>(); }
  std::string label(std::string_view name) { return obj(name).find<HudLabel>()->text; }
  double now() const { return runtime.clock().now(); }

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

  static constexpr float kDt = 1.0f / 60.0f;
  Runtime runtime;
};

}  // namespace horde::testing
