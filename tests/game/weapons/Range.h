#pragma once
// The weapon range fixture (tests/fixtures/weapons/range.json) on the headless runtime: a
// player whose camera looks along +z from (0, 1.6, 0), the assault rifle in slot 1 and a second
// one in slot 2, and targets parked off the line of fire until a test puts one ahead.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "enemies/boss.h"
#include "enemies/dusman.h"
#include "level/kontrol.h"
#include "platform/Physics.h"
#include "platform/Runtime.h"
#include "platform/Scene.h"
#include "weapons/bomba.h"
#include "weapons/keles.h"
#include "weapons/mermikutusu.h"

namespace horde::weapons_test {

inline const std::filesystem::path kDir = std::filesystem::path(HORDE_FIXTURES_DIR) / "weapons";
inline constexpr float kEyeHeight = 1.6f;

/// The range fixture with an edit of its JSON, written to a temporary file.
inline std::filesystem::path range_variant(const std::string& name, const std::function<void(nlohmann::json&)>& edit) {
  std::ifstream in(kDir / "range.json");
  auto j = nlohmann::json::parse(in);
  edit(j);
  const auto out = std::filesystem::path(::testing::TempDir()) / ("range_" + name + ".json");
  std::ofstream(out) << j.dump(2);
  return out;
}

class Range {
 public:
  explicit Range(const std::filesystem::path& file = kDir / "range.json") {
    runtime.open_scene_file(file, 1);
    frame();  // creation steps
  }

  void frame(std::initializer_list<Key> down = {}, std::initializer_list<Key> up = {}) {
    runtime.input().begin_frame();
    for (Key k : down) runtime.input().key_down(k);
    for (Key k : up) runtime.input().key_up(k);
    runtime.deliver_calls();
    runtime.run_frame(1.0f / 60.0f);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  /// Down in one frame, up in the next.
  void tap(Key k) {
    frame({k});
    frame({}, {k});
  }
  /// Runs frames until `seconds` of game time have passed.
  void wait(double seconds) {
    const double until = now() + seconds;
    while (now() < until) frame();
  }
  double now() const { return runtime.clock().now(); }

  SceneObject& obj(std::string_view name) { return *runtime.scene()->find_by_name(name).get(); }
  template <class T>
  T& on(std::string_view name) {
    return *obj(name).find<T>();
  }
  keles& rifle(std::string_view name = "Rifle") { return on<keles>(name); }
  kontrol& controller() { return on<kontrol>("Controller"); }
  int plays(std::string_view name, std::size_t index = 0) { return obj(name).find<SoundSource>(index)->play_count(); }
  std::string label(std::string_view name) { return on<HudLabel>(name).text; }

  /// Puts an object on the line of fire, `distance` ahead of the camera.
  void put_ahead(std::string_view name, float distance) { obj(name).set_position({0.0f, kEyeHeight, distance}); }
  /// Copies spawned from the object named `name` (they keep its name).
  std::vector<SceneObject*> copies(std::string_view name) {
    std::vector<SceneObject*> out;
    SceneObject* original = &obj(name);
    for (const auto& o : runtime.scene()->objects()) {
      if (o->name() == name && o.get() != original) out.push_back(o.get());
    }
    return out;
  }

  Runtime runtime{RuntimeOptions{kDir, 1, false}};
};

}  // namespace horde::weapons_test
