// The second level's controller on the headless runtime: five slots, the keys it does not read,
// key 0 after the weapon keys, the main-menu operation that frees the pointer, and the steps it
// shares with kontrol.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "level/kontrol.h"
#include "level/kontrol2.h"
#include "scene/RunningScene.h"
#include "support/Play.h"

namespace horde {
namespace {

// Serves both as the content directory handed to PlaySession and as the folder the scene files are
// opened from.
const std::filesystem::path kDir = std::filesystem::path(HORDE_FIXTURES_DIR) / "level";

// The constructor has already run one frame when a test body starts, so keys pressed by a test
// arrive in the second frame at the earliest.
class SecondLevel : public testing::PlaySession {
 public:
  // File and build index are given apart, so a test can open kontrol's level.json as scene 1 with
  // the same helpers. In such a scene the controller must be fetched with on<kontrol>, since k()
  // looks for a kontrol2.
  explicit SecondLevel(const std::filesystem::path& file = kDir / "level2.json", int build_index = 2)
      : PlaySession(kDir) {
    runtime.open_scene_file(file, build_index);
    frame();
  }

  kontrol2& k() { return on<kontrol2>("Controller"); }
  bool shown(std::string_view name) { return obj(name).active_self(); }
  /// Own active flags of W0..W5, as "100101"; W5 is a sixth entry that kontrol2 never touches.
  std::string weapon_flags() {
    std::string s;
    for (int i = 0; i < 6; ++i) s += obj("W" + std::to_string(i)).active_self() ? '1' : '0';
    return s;
  }
  int switch_sounds() { return on<SoundSource>("Silah_degisim").play_count(); }
  // Runs exactly two frames: every key goes down in the first and up in the second. Keys passed
  // together are therefore seen by the controller in one and the same step.
  void press(std::initializer_list<Key> keys) {
    FrameInput in{kDt};
    for (Key key : keys) in.keys.push_back({key, true});
    runtime.frame(in);
    FrameInput up{kDt};
    for (Key key : keys) up.keys.push_back({key, false});
    runtime.frame(up);
  }
};

std::filesystem::path variant(const std::string& fixture, const std::string& name,
                              const std::function<void(nlohmann::json&)>& edit) {
  return testing::fixture_variant(kDir / fixture, name, edit);
}

// Erasing the entry leaves the field without a value from the scene, which for a reference means
// it is empty. The controller must be the first behaviour of its object, and a scene without a
// "Controller" comes back unchanged.
void clear_field(nlohmann::json& scene, const std::string& field) {
  for (auto& o : scene["objects"]) {
    if (o["name"] == "Controller") o["behaviours"][0]["fields"].erase(field);
  }
}

// Every case opens its own level, because the fixture starts with W0 and W3 both active and a
// selection has to clear them. With two keys in one frame the order of the slots decides, not the
// order of the presses: Q beats 4, and 3 wins over 5 because 5 is not a slot here.
TEST(Kontrol2Slots, FiveSlotKeysInOrderAndNoSixth) {
  struct Case {
    std::vector<Key> keys;
    const char* flags;
    Key qor;
  };
  const std::vector<Case> cases = {
      {{Key::Alpha1}, "100001", Key::Alpha1},
      {{Key::Alpha2}, "010001", Key::Alpha2},
      {{Key::Alpha3}, "001001", Key::Alpha3},
      {{Key::Q}, "000101", Key::Q},
      {{Key::Alpha4}, "000011", Key::Alpha4},
      {{Key::Q, Key::Alpha4}, "000101", Key::Q},
      {{Key::Alpha5, Key::Alpha3}, "001001", Key::Alpha3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    SecondLevel level;
    FrameInput in{testing::PlaySession::kDt};
    for (Key key : c.keys) in.keys.push_back({key, true});
    level.runtime.frame(in);
    EXPECT_EQ(level.weapon_flags(), c.flags);
    EXPECT_EQ(level.k().qor, c.qor);
    // One switch gives one sound, even when two keys went down together.
    EXPECT_EQ(level.switch_sounds(), 1);
  }
}

TEST(Kontrol2Keys, BFAndFiveDoNothing) {
  SecondLevel level;  // the camera looks at a "kapi" door 3 units ahead
  const Vec3 door = level.obj("KapiA").position();
  for (Key key : {Key::B, Key::F, Key::Alpha5}) {
    level.press({key});
    // Gives a door that had started to open time to move before its position is compared.
    level.wait(0.5);
  }
  // These are the flags the fixture starts with: W0, W3 and the untouched W5.
  EXPECT_EQ(level.weapon_flags(), "100101");
  EXPECT_EQ(level.k().qor, Key::None);
  EXPECT_EQ(level.switch_sounds(), 0);
  EXPECT_FALSE(level.shown("WeaponMenu"));
  EXPECT_FLOAT_EQ(level.scale(), 1.0f);
  EXPECT_EQ(level.obj("KapiA").position(), door);
  EXPECT_TRUE(level.obj("KapiA").active_self());
}

TEST(Kontrol2Keys, KeyZeroInTheFrameOfAWeaponKeyTogglesAfterTheSwitch) {
  {
    SecondLevel level;
    // Both keys arrive in one frame. The switch to W1 and the winner screen must both have
    // happened, so neither key may end the step before the other is handled.
    level.press({Key::Alpha0, Key::Alpha2});
    EXPECT_EQ(level.weapon_flags(), "010001");
    EXPECT_TRUE(level.shown("WinnerCanvas"));
    EXPECT_FLOAT_EQ(level.scale(), 0.0f);
  }
  // With no winner screen the toggle ends the step where it starts: kontrol2 has switched the
  // weapon by then, kontrol, which reads key 0 first, has not.
  {
    SecondLevel level(variant("level2.json", "no_winner", [](nlohmann::json& j) { clear_field(j, "WinnerCanvas"); }));
    level.press({Key::Alpha0, Key::Alpha2});
    EXPECT_EQ(level.weapon_flags(), "010001");
    EXPECT_EQ(level.k().qor, Key::Alpha2);
  }
  {
    // The same edit on kontrol's scene: there the toggle stops at the empty reference before any
    // slot key is read, so qor stays at none and W0 stays on.
    SecondLevel first(variant("level.json", "no_winner", [](nlohmann::json& j) { clear_field(j, "WinnerCanvas"); }), 1);
    first.press({Key::Alpha0, Key::Alpha2});
    EXPECT_EQ(first.on<kontrol>("Controller").qor, Key::None);
    EXPECT_TRUE(first.obj("W0").active_self());
  }
}

TEST(Kontrol2Scenes, AnaMenuLeavesThePointerVisibleWhereKontrolLeavesItAlone) {
  struct Case {
    const char* file;
    int index;
    const char* class_name;
    bool pointer;
  };
  // The kontrol row is the counterpart: it loads the same scene 0 and the pointer stays hidden, so
  // the load alone does not show it.
  for (const Case c : {Case{"level2.json", 2, "kontrol2", true}, Case{"level.json", 1, "kontrol", false}}) {
    SCOPED_TRACE(c.class_name);
    SecondLevel level(kDir / c.file, c.index);
    // Hidden beforehand, so that a visible pointer afterwards must come from the operation.
    level.runtime.set_pointer_visible(false);  // captured while playing
    level.runtime.clock().set_scale(0.0f);
    level.call("Controller", c.class_name, "AnaMenu");
    level.frames(3);
    EXPECT_EQ(level.runtime.active_scene_index(), 0);
    EXPECT_EQ(level.runtime.pointer_visible(), c.pointer);
    EXPECT_FLOAT_EQ(level.scale(), 1.0f);
  }
}

TEST(Kontrol2Scenes, OperationsLoadTheirScenes) {
  struct Case {
    const char* operation;
    int loads;  // -1: quits
  };
  for (const Case c : {Case{"Restartla", 2}, Case{"NextGec", 2}, Case{"Cikis", -1}}) {
    SCOPED_TRACE(c.operation);
    SecondLevel level;
    // The marker exists only in the running scene, not in the file. Restartla and NextGec both
    // lead to the scene index that is already open, so only its disappearance shows that a load
    // took place.
    level.runtime.scene()->create_object("Marker");
    level.runtime.clock().set_scale(0.0f);
    level.call("Controller", "kontrol2", c.operation);
    EXPECT_EQ(!level.runtime.scene()->find_by_name("Marker").valid(), c.loads >= 0);
    EXPECT_EQ(level.runtime.quit_requested(), c.loads < 0);
    // Loading puts the time scale back to 1, while quitting leaves the 0 set above.
    EXPECT_FLOAT_EQ(level.scale(), c.loads < 0 ? 0.0f : 1.0f);
  }
}

// The steps shared with kontrol, over kontrol2's own fields.
TEST(Kontrol2Shared, HitsGameOverScoreScoreboardAndGrenade) {
  SecondLevel level;
  // Each hit takes 20 from 100, so the fifth reaches 0 and runs the game-over step.
  for (int i = 0; i < 5; ++i) level.call("Controller", "kontrol2", "DarbeAl");
  EXPECT_FLOAT_EQ(level.k().saglik, 0.0f);
  EXPECT_EQ(level.label("HealthLabel"), "0");
  EXPECT_TRUE(level.shown("GameOverCanvas"));
  EXPECT_FALSE(level.on<SoundSource>("GameMusic").is_playing());
  EXPECT_FLOAT_EQ(level.scale(), 0.0f);

  // Key 0 twice at game over: the game-over screen stays, at time scale 1.
  level.tap(Key::Alpha0);
  // The first press opened the winner screen and kept the scale at 0; this one closes it and sets
  // the scale to 1 without regard to the game over.
  level.tap(Key::Alpha0);
  EXPECT_TRUE(level.shown("GameOverCanvas"));
  EXPECT_FALSE(level.shown("WinnerCanvas"));
  EXPECT_FLOAT_EQ(level.scale(), 1.0f);

  // Score, scoreboard and grenade go on answering after game over.
  level.call("Controller", "kontrol2", "skor_artis");
  EXPECT_EQ(level.label("ScoreLabel"), "1");
  level.frame({Key::Tab});
  EXPECT_TRUE(level.shown("Scoreboard"));
  level.frame({}, {Key::Tab});
  EXPECT_FALSE(level.shown("Scoreboard"));
  level.tap(Key::G);
  EXPECT_EQ(level.copies("Bomba").size(), 1u);
}

}  // namespace
}  // namespace horde
