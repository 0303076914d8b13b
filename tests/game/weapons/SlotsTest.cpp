// The first level's six weapon slots through the headless runner and its dumps: a script
// (tests/fixtures/weapons/slots.txt) selects each slot in turn and fires.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

namespace horde {
namespace {

using nlohmann::json;

const json& object_in(const json& dump, const std::string& name) {
  for (const auto& o : dump["objects"]) {
    if (o["name"] == name) return o;
  }
  throw std::runtime_error("dump has no object " + name);
}

const json& first_component(const json& object, const std::string& type) {
  for (const auto& c : object["components"]) {
    if (c["type"] == type) return c;
  }
  throw std::runtime_error(object["name"].get<std::string>() + " has no " + type);
}

struct Slot {
  const char* object;
  const char* cls;
};
const Slot kSlots[] = {{"Keles", "keles"},     {"Alien", "Alien"},   {"Lazer", "Lazer"},
                       {"Pompali", "pompali"}, {"Sniper", "sniper"}, {"Bicak", "knife"}};

class Dumps {
 public:
  Dumps() {
    const auto out = std::filesystem::path(::testing::TempDir()) / "weapon_slots.jsonl";
    std::filesystem::remove(out);
    const std::string script = std::string(HORDE_FIXTURES_DIR) + "/weapons/slots.txt";
    const std::string command = std::string("\"") + HORDE_EXE + "\" run --scene 1 --frames 360 --script \"" + script +
                                "\" --dump \"" + out.string() + "\"";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
    std::ifstream in(out);
    for (std::string line; std::getline(in, line);) {
      auto j = json::parse(line);
      const long long frame = j["frame"].get<long long>();
      by_frame_[frame] = std::move(j);
    }
  }
  const json& at(long long frame) const { return by_frame_.at(frame); }
  const json& weapon(long long frame, const std::string& name) const { return object_in(at(frame), name); }
  const json& fields(long long frame, const std::string& name) const {
    return weapon(frame, name)["behaviours"][0]["fields"];
  }
  std::string label(long long frame, const std::string& name) const {
    return first_component(object_in(at(frame), name), "HudLabel")["text"].get<std::string>();
  }
  int plays(long long frame, const std::string& name, std::size_t sound) const {
    std::size_t seen = 0;
    for (const auto& c : weapon(frame, name)["components"]) {
      if (c["type"] == "SoundSource" && seen++ == sound) return c["plays"].get<int>();
    }
    throw std::runtime_error(name + " has too few sounds");
  }

 private:
  std::map<long long, json> by_frame_;
};

TEST(WeaponSlots, EachSlotSelectsItsWeaponWhoseMagazineAndLabelsMoveAsItFires) {
  const Dumps d;
  // The dump after each weapon's turn, and the shots its script fires: one press, or a held
  // button over half a second at the weapon's own interval.
  struct Turn {
    long long frame;
    int min_shots, max_shots;
  };
  const Turn turns[] = {{12, 1, 1}, {62, 5, 6}, {112, 4, 4}, {140, 1, 1}, {172, 1, 1}, {302, 2, 2}};
  for (std::size_t i = 0; i < std::size(kSlots); ++i) {
    const Slot& slot = kSlots[i];
    const Turn& turn = turns[i];
    SCOPED_TRACE(slot.object);
    for (const Slot& other : kSlots) {
      EXPECT_EQ(d.weapon(turn.frame, other.object)["activeInScene"], &other == &slot) << other.object;
    }
    const json& f = d.fields(turn.frame, slot.object);
    EXPECT_EQ(d.weapon(turn.frame, slot.object)["behaviours"][0]["class"], slot.cls);
    const int shots = d.plays(turn.frame, slot.object, 0);
    EXPECT_GE(shots, turn.min_shots);
    EXPECT_LE(shots, turn.max_shots);
    const bool melee = std::string(slot.cls) == "knife";
    // Firearms start full and lose one a shot; the knife shows what the scene gave it.
    const int magazine = melee ? f["KalanMermi"].get<int>() : f["SarjorKapasite"].get<int>() - shots;
    EXPECT_EQ(f["KalanMermi"], magazine);
    EXPECT_EQ(d.label(turn.frame, std::string(slot.object) + "KalanMermi"), std::to_string(magazine));
    EXPECT_EQ(d.label(turn.frame, std::string(slot.object) + "ToplamMermi"),
              std::to_string(f["ToplamMermi"].get<int>()));
    // Nothing moved the reserve, and no other weapon's counts moved while this one fired.
    if (i > 0) {
      const Slot& before = kSlots[i - 1];
      EXPECT_EQ(d.fields(turn.frame, before.object)["KalanMermi"],
                d.fields(turns[i - 1].frame, before.object)["KalanMermi"]);
    }
  }

  // The sniper: zoomed in at 162, the shot reset the scope by 172, the bolt sound by 260.
  auto sniper = [&](long long frame) { return d.fields(frame, "Sniper"); };
  auto fov = [&](long long frame) {
    return first_component(object_in(d.at(frame), "PlayerCamera"), "Camera")["fieldOfView"].get<float>();
  };
  auto shown = [&](long long frame, const char* name) { return object_in(d.at(frame), name)["active"].get<bool>(); };
  EXPECT_EQ(sniper(162)["sayi"], 1);
  EXPECT_FLOAT_EQ(fov(162), 20.0f);
  EXPECT_TRUE(shown(162, "SniperScope"));
  EXPECT_FALSE(shown(162, "SniperCross"));
  EXPECT_EQ(sniper(172)["sayi"], 0);
  EXPECT_FLOAT_EQ(fov(172), 60.0f);
  EXPECT_FALSE(shown(172, "SniperScope"));
  EXPECT_TRUE(shown(172, "SniperCross"));
  EXPECT_EQ(d.plays(172, "Sniper", 4), 0);
  EXPECT_EQ(d.plays(260, "Sniper", 4), 1);

  // Back on key 1 the rifle's own labels still show its counts; R moves one cartridge.
  EXPECT_EQ(d.label(312, "KelesKalanMermi"), "29");
  EXPECT_EQ(d.fields(360, "Keles")["KalanMermi"], 30);
  EXPECT_EQ(d.fields(360, "Keles")["ToplamMermi"], 89);
  EXPECT_EQ(d.label(360, "KelesKalanMermi"), "30");
  EXPECT_EQ(d.label(360, "KelesToplamMermi"), "89");
}

}  // namespace
}  // namespace horde
