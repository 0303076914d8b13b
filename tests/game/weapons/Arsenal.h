#pragma once
// One weapon of any class on the arsenal fixture (tests/fixtures/weapons/arsenal.json): a
// player whose camera looks along +z from (0, 1.6, 0), targets parked off the line of fire, and
// a controller with a different damage value for every weapon. The weapon object is built from
// the class's registry entry and one wiring table, so every class gets the same sounds,
// effects, labels and numbers under the same names.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>

#include "app/Runtime.h"
#include "enemies/boss.h"
#include "enemies/dusman.h"
#include "level/kontrol.h"
#include "platform/Physics.h"
#include "platform/Registry.h"
#include "scene/RunningScene.h"
#include "support/Play.h"
#include "weapons/Firearm.h"
#include "weapons/Melee.h"

namespace horde::weapons_test {

inline const std::filesystem::path kArsenalDir = std::filesystem::path(HORDE_FIXTURES_DIR) / "weapons";
inline constexpr float kArsenalEye = 1.6f;

/// The value every class's designer field of this name gets.
inline const nlohmann::json& arsenal_wiring() {
  static const nlohmann::json wiring = {{"atesedebilirmi", true},
                                        {"disaridanatesetmesiklik", 0.25},
                                        {"menzil", 20},
                                        {"Cross", "Cross"},
                                        {"Scope", "Scope"},
                                        {"atessesi", "ShotSound"},
                                        {"SarjorDegistirme", "ChangeSound"},
                                        {"mermibitti", "EmptySound"},
                                        {"mermiekle", "AmmoSound"},
                                        {"MermiCikarma", "BoltSound"},
                                        {"Durbunses", "ScopeSound"},
                                        {"AtesEffect", "Flash"},
                                        {"Mermizi", "ImpactTemplate"},
                                        {"KanEffect", "BloodTemplate"},
                                        {"benimcam", "PlayerCamera"},
                                        {"obje", "Controller"},
                                        {"ToplamMermi", 30},
                                        {"SarjorKapasite", 10},
                                        {"KalanMermi", 3},
                                        {"ToplamMermi_Text", "TotalLabel"},
                                        {"KalanMermi_Text", "MagLabel"},
                                        {"Mermi_Cikis", "Muzzle"},
                                        {"Mermi", "BulletTemplate"}};
  return wiring;
}

/// The weapon object "Weapon" of class `cls`, wired by the table, with every shot state.
inline nlohmann::json arsenal_weapon(std::string_view cls) {
  const ClassInfo* info = ClassRegistry::instance().find(cls);
  if (!info) throw std::runtime_error("no class " + std::string(cls));
  nlohmann::json fields = nlohmann::json::object();
  for (const FieldInfo& f : info->fields) {
    if (f.use == FieldUse::Designer && arsenal_wiring().contains(f.name)) fields[f.name] = arsenal_wiring()[f.name];
  }
  nlohmann::json states = nlohmann::json::object();
  for (const char* s :
       {"ak-47_animasyon", "pompikates", "sarjor_degistir", "sniperates", "mermicikar", "bicak", "obur_bicak", "nah"}) {
    states[s] = {{"length", 0.2}};
  }
  return {{"name", "Weapon"},
          {"components", {{{"type", "AnimationComponent"}, {"states", states}}}},
          {"behaviours", {{{"class", std::string(cls)}, {"fields", fields}}}},
          {"children",
           {{{"name", "Muzzle"}, {"position", {0.2, -0.2, 0.8}}},
            {{"name", "Flash"},
             {"components",
              {{{"type", "ParticleEffect"},
                {"burst", 3},
                {"rate", 0},
                {"duration", 0.05},
                {"lifetimeMin", 0.05},
                {"lifetimeMax", 0.05}}}}}}}};
}

class Arsenal : public testing::PlaySession {
 public:
  /// The fixture with a weapon of class `cls` in slot 0, selected; `edit` may change the scene
  /// further (the weapon sits at objects[1].children[0].children[0]).
  explicit Arsenal(std::string_view cls, const std::function<void(nlohmann::json&)>& edit = {})
      : PlaySession(kArsenalDir) {
    const auto file = testing::fixture_variant(kArsenalDir / "arsenal.json", std::string(cls) + variant_count(),
                                               [&](nlohmann::json& j) {
                                                 auto& eye = j["objects"][1]["children"][0]["children"];
                                                 eye.insert(eye.begin(), arsenal_weapon(cls));
                                                 if (edit) edit(j);
                                               });
    runtime.open_scene_file(file, 1);
    frame();  // creation steps
  }

  Behaviour& weapon() { return *obj("Weapon").behaviours().at(0); }
  HitScan& strike() { return on<HitScan>("Weapon"); }
  Firearm& firearm() { return on<Firearm>("Weapon"); }
  kontrol& controller() { return on<kontrol>("Controller"); }
  AnimationComponent& animator() { return on<AnimationComponent>("Weapon"); }
  int plays(std::string_view sound) { return on<SoundSource>(sound).play_count(); }

  /// A registered field of the weapon by name, private state included.
  template <class T>
  T& field(std::string_view name) {
    const FieldInfo* f = ClassRegistry::instance().info_of(weapon()).field(name);
    if (!f) throw std::runtime_error("no field " + std::string(name));
    return *static_cast<T*>(f->address(weapon()));
  }

  /// Puts an object on the line of fire, `distance` ahead of the camera.
  void put_ahead(std::string_view name, float distance) { obj(name).set_position({0.0f, kArsenalEye, distance}); }

 private:
  // Each rig writes its own file: tests run side by side in processes of their own, and one
  // test may build several rigs.
  static std::string variant_count() {
    static int n = 0;
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = test ? std::string(test->test_suite_name()) + "_" + test->name() : "rig";
    for (char& ch : name) {
      if (ch == '/') ch = '_';
    }
    return "_" + name + "_" + std::to_string(++n);
  }
};

}  // namespace horde::weapons_test
