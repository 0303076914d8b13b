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

#include "app/Runtime.h"
#include "enemies/boss.h"
#include "enemies/dusman.h"
#include "level/kontrol.h"
#include "platform/Physics.h"
#include "scene/RunningScene.h"
#include "support/Play.h"
#include "weapons/bomba.h"
#include "weapons/keles.h"
#include "weapons/mermikutusu.h"

namespace horde::weapons_test {

inline const std::filesystem::path kDir = std::filesystem::path(HORDE_FIXTURES_DIR) / "weapons";
inline constexpr float kEyeHeight = 1.6f;

/// The range fixture with an edit of its JSON, written to a temporary file.
inline std::filesystem::path range_variant(const std::string& name, const std::function<void(nlohmann::json&)>& edit) {
  return testing::fixture_variant(kDir / "range.json", name, edit);
}

class Range : public testing::PlaySession {
 public:
  explicit Range(const std::filesystem::path& file = kDir / "range.json") : PlaySession(kDir) {
    runtime.open_scene_file(file, 1);
    frame();  // creation steps
  }

  keles& rifle(std::string_view name = "Rifle") { return on<keles>(name); }
  kontrol& controller() { return on<kontrol>("Controller"); }
  int plays(std::string_view name, std::size_t index = 0) { return obj(name).find<SoundSource>(index)->play_count(); }

  /// Puts an object on the line of fire, `distance` ahead of the camera.
  void put_ahead(std::string_view name, float distance) { obj(name).set_position({0.0f, kEyeHeight, distance}); }
};

}  // namespace horde::weapons_test
