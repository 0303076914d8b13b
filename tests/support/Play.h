#pragma once
// A headless game session for the game's tests: a silent runtime over one scene, stepped at
// 60 frames a second with keys held or released as a player would, and small readers of what
// the scene holds.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/InputScript.h"
#include "app/Runtime.h"
#include "platform/SceneObject.h"
#include "platform/Ui.h"
#include "scene/RunningScene.h"
#include "support/TempDir.h"

namespace horde::testing {

/// `fixture` with an edit of its JSON, written to a temporary file named after `name` (removed
/// when the test process ends).
inline std::filesystem::path fixture_variant(const std::filesystem::path& fixture, const std::string& name,
                                             const std::function<void(nlohmann::json&)>& edit) {
  std::ifstream in(fixture);
  auto j = nlohmann::json::parse(in);
  edit(j);
  const auto out = process_temp_dir().file(fixture.stem().string() + "_" + name + ".json");
  std::ofstream(out) << j.dump(2);
  return out;
}

class PlaySession {
 public:
  static constexpr float kDt = 1.0f / 60.0f;

  /// No scene yet; `content` is the directory whose build.json gives the build indices.
  explicit PlaySession(const std::filesystem::path& content, std::uint64_t seed = 1)
      : runtime(RuntimeOptions{content, seed, false}) {}

  /// One frame: keys go down and up at its start, queued button calls are delivered, it runs.
  void frame(std::initializer_list<Key> down = {}, std::initializer_list<Key> up = {}) {
    FrameInput in{kDt};
    for (Key k : down) in.keys.push_back({k, true});
    for (Key k : up) in.keys.push_back({k, false});
    runtime.frame(in);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  /// One frame that turns the camera to look along `direction`, as an input script's look
  /// does, with key edges.
  void look(Vec3 direction, std::vector<KeyEvent> keys = {}) {
    ScriptCommand c{};
    c.kind = ScriptCommand::Kind::Look;
    c.vector = direction;
    const std::vector<ScriptCommand> commands{c};
    std::string warning;
    FrameInput in = script_frame(commands, kDt, warning);
    in.keys = std::move(keys);
    runtime.frame(in);
  }
  /// Down in one frame, up in the next.
  void tap(Key k) {
    frame({k});
    frame({}, {k});
  }
  /// Frames until `seconds` of game time have passed.
  void wait(double seconds) {
    const double until = now() + seconds;
    while (now() < until) frame();
  }
  double now() const { return runtime.clock().now(); }
  float scale() const { return runtime.clock().scale(); }

  /// Calls a public operation as a button would, then runs the frame that delivers it.
  void call(const std::string& object, const std::string& class_name, const std::string& operation) {
    OperationBinding b;
    b.target = obj(object).ref();
    b.class_name = class_name;
    b.operation = operation;
    runtime.queue_call(b, 0, false);
    frame();
  }

  SceneObject& obj(std::string_view name) {
    SceneObject* o = runtime.scene()->find_by_name(name).try_get();
    if (!o) throw std::runtime_error("no object named " + std::string(name));
    return *o;
  }
  template <class T>
  T& on(std::string_view name) {
    T* found = obj(name).find<T>();
    if (!found) throw std::runtime_error("object " + std::string(name) + " has none of that type");
    return *found;
  }
  std::string label(std::string_view name) { return on<HudLabel>(name).text; }
  /// Copies spawned from the object named `name` (they keep its name).
  std::vector<SceneObject*> copies(std::string_view name) {
    std::vector<SceneObject*> out;
    SceneObject* original = &obj(name);
    for (const auto& o : runtime.scene()->objects()) {
      if (o->name() == name && o.get() != original) out.push_back(o.get());
    }
    return out;
  }

  Runtime runtime;
};

}  // namespace horde::testing
