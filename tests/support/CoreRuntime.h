#pragma once
// A headless runtime over the core test fixtures (tests/fixtures/core), and small helpers to
// step it and find what a scene holds.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "app/Runtime.h"
#include "platform/Behaviour.h"
#include "scene/RunningScene.h"
#include "support/CoreBehaviours.h"
#include "support/TempDir.h"

namespace horde::testing {

inline std::filesystem::path core_fixtures() { return std::filesystem::path(HORDE_FIXTURES_DIR) / "core"; }
/// The fixture content dir: its build.json lists runner.json, second.json and broken.json.
inline std::filesystem::path core_content() { return core_fixtures() / "content"; }

/// A silent runtime over the fixture content dir, with no scene yet. Clears the journal.
inline std::unique_ptr<Runtime> make_runtime() {
  journal().clear();
  return std::make_unique<Runtime>(RuntimeOptions{core_content(), 1, false});
}

/// A runtime running `file` (relative to tests/fixtures/core) under build index `index`.
inline std::unique_ptr<Runtime> open_fixture(const std::string& file, int index = 0) {
  auto runtime = make_runtime();
  runtime->open_scene_file(core_fixtures() / file, index);
  return runtime;
}

/// A scratch directory for this test process's temp files, removed when the process exits.
inline std::filesystem::path scratch_dir() { return process_temp_dir().path(); }

inline std::filesystem::path write_temp(const std::string& name, const std::string& text) {
  const auto path = scratch_dir() / name;
  std::ofstream(path) << text;
  return path;
}

/// A runtime running a scene given as JSON text.
inline std::unique_ptr<Runtime> open_text(const std::string& json, const std::string& name = "scene.json") {
  auto runtime = make_runtime();
  runtime->open_scene_file(write_temp(name, json), 0);
  return runtime;
}

inline void run_frames(Runtime& runtime, int frames, float dt = 0.1f) {
  for (int i = 0; i < frames; ++i) runtime.frame(FrameInput{dt});
}

inline SceneObject& object_named(Runtime& runtime, std::string_view name) {
  SceneObject* o = runtime.scene()->find_by_name(name).try_get();
  if (!o) throw std::runtime_error("no object named " + std::string(name));
  return *o;
}

template <class T = CoreProbe>
T& behaviour_on(Runtime& runtime, std::string_view name) {
  T* b = object_named(runtime, name).find<T>();
  if (!b) throw std::runtime_error("object " + std::string(name) + " has no such behaviour");
  return *b;
}

/// A test over one scene of tests/fixtures (`file` below it) on a fresh silent runtime, stepped
/// a 60th of a second at a time, with real physics and navigation.
class FixtureSceneTest : public ::testing::Test {
 protected:
  static constexpr float kDt = 1.0f / 60.0f;

  explicit FixtureSceneTest(std::string file) : file_(std::move(file)) {}
  void SetUp() override {
    runtime = make_runtime();
    runtime->open_scene_file(std::filesystem::path(HORDE_FIXTURES_DIR) / file_);
  }

  std::unique_ptr<Runtime> runtime;

 private:
  std::string file_;
};

/// Counts the entries of the journal equal to `entry`.
inline int journal_count(const std::string& entry) {
  int n = 0;
  for (const auto& e : journal()) n += e == entry;
  return n;
}

}  // namespace horde::testing
