// The level controller on the headless runtime: slot table, health and game over, the two
// overlays and the time scale, the scoreboard, the grenade throw and the scene operations.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/Runtime.h"
#include "frontend/cik.h"
#include "level/kontrol.h"
#include "platform/Physics.h"
#include "scene/RunningScene.h"
#include "support/Play.h"
#include "support/TempDir.h"

namespace horde {
namespace {

// The content directory for every session here, and the folder the fixture files are taken from.
const std::filesystem::path kDir = std::filesystem::path(HORDE_FIXTURES_DIR) / "level";

// Stands in for a weapon: counts the steps the runtime gives it.
class LevelSlotProbe : public Behaviour {
  HORDE_BEHAVIOUR(LevelSlotProbe)
 public:
  // Stays 0 for a weapon that has never been active and does not rise when a weapon is switched on
  // again. A test can thus tell a first activation from a later one.
  std::int32_t creations = 0;
  std::int32_t updates = 0;
  // Rises each time the object is switched off, which shows whether a selection turned a weapon
  // off and on again although its flag ends up the same.
  std::int32_t disables = 0;
  static void describe(ClassBuilder<LevelSlotProbe>& c) {
    c.state("creations", &LevelSlotProbe::creations)
        .state("updates", &LevelSlotProbe::updates)
        .state("disables", &LevelSlotProbe::disables);
  }

 private:
  void on_create() override { ++creations; }
  void on_update() override { ++updates; }
  void on_disable() override { ++disables; }
};
// No test attaches the probe itself: the W objects carry it from the scene file, which refers to
// behaviours by class name.
HORDE_REGISTER(LevelSlotProbe);

// Unlike the kontrol2 session, the constructor runs no frame. A test either steps one first or
// makes its key presses part of the very first frame.
class Level : public testing::PlaySession {
 public:
  explicit Level(int build_index = 1) : PlaySession(kDir) { runtime.open_scene(build_index); }
  // Opens any file under the given build index. The index is what Restartla reloads, so the same
  // fixture can stand for scene 1 or scene 2.
  Level(const std::filesystem::path& file, int build_index) : PlaySession(kDir) {
    runtime.open_scene_file(file, build_index);
  }

  /// Calls a public operation as a button would, then runs the frame that delivers it.
  void call(const std::string& operation, const std::string& class_name = "kontrol",
            const std::string& object = "Controller") {
    // The qualification is needed: this overload hides the base one and also accepts three
    // strings, so a plain call would recurse without end. The base takes the object first, this
    // one the operation.
    PlaySession::call(object, class_name, operation);
  }

  kontrol& k() { return on<kontrol>("Controller"); }
  SoundSource& sound(std::string_view name) { return on<SoundSource>(name); }
  // Fails to find a probe unless the fixture gives one to that W object; valid numbers are 0 to 6.
  LevelSlotProbe& weapon(int i) { return on<LevelSlotProbe>(std::string("W").append(std::to_string(i))); }
  bool shown(std::string_view name) { return obj(name).active_self(); }
  /// Own active flags of the weapon objects W0..W6, as "1001001".
  std::string weapon_flags() {
    std::string s;
    for (int i = 0; i < 7; ++i) s += obj(std::string("W").append(std::to_string(i))).active_self() ? '1' : '0';
    return s;
  }
  std::vector<SceneObject*> grenades() { return copies("Bomba"); }
};

/// The fixture level with an edit of its JSON, written to a temporary file.
std::filesystem::path level_variant(const std::string& name, const std::function<void(nlohmann::json&)>& edit) {
  return testing::fixture_variant(kDir / "level.json", name, edit);
}

// Returns a reference into the scene passed in, so assigning through it edits that JSON. A missing
// name throws, which keeps a renamed fixture object from turning an edit into a silent no-op.
nlohmann::json& object_in(nlohmann::json& scene, const std::string& name) {
  for (auto& o : scene["objects"]) {
    if (o["name"] == name) return o;
  }
  throw std::runtime_error("fixture has no object " + name);
}

// Slot table ----------------------------------------------------------------------------------

TEST(KontrolSlots, FirstKeyInOrderSelectsItsEntryAndLeavesExtraEntriesAlone) {
  struct Case {
    std::vector<Key> keys;
    // Index into the controller's weapon list, which follows the key order 1, 2, 3, Q, 4, 5. Q is
    // therefore entry 3 and key 4 is entry 4.
    int entry;
    Key qor;
  };
  // The last three cases press two keys in one frame. The earlier slot in the order wins however
  // the keys are listed: 5 and 3 together select entry 2.
  const std::vector<Case> cases = {
      {{Key::Alpha1}, 0, Key::Alpha1},
      {{Key::Alpha2}, 1, Key::Alpha2},
      {{Key::Alpha3}, 2, Key::Alpha3},
      {{Key::Q}, 3, Key::Q},
      {{Key::Alpha4}, 4, Key::Alpha4},
      {{Key::Alpha5}, 5, Key::Alpha5},
      {{Key::Alpha1, Key::Alpha2}, 0, Key::Alpha1},
      {{Key::Q, Key::Alpha4}, 3, Key::Q},
      {{Key::Alpha5, Key::Alpha3}, 2, Key::Alpha3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("entry " + std::to_string(c.entry) + ", keys " + std::to_string(c.keys.size()));
    Level level;
    FrameInput in;
    for (Key k : c.keys) in.keys.push_back({k, true});
    // This is the level's first frame, so a slot key must already work in the frame that creates
    // the controller.
    level.runtime.frame(in);
    std::string expected = "0000001";  // W6 is a seventh entry: never touched
    // Entry 3, for example, gives "0001001": the chosen weapon plus the untouched W6.
    expected[static_cast<std::size_t>(c.entry)] = '1';
    EXPECT_EQ(level.weapon_flags(), expected);
    EXPECT_EQ(level.k().qor, c.qor);
    EXPECT_EQ(level.sound("Silah_degisim").play_count(), 1);
  }
}

TEST(KontrolSlots, NoSelectionTouchesNothingAndAnUnchangedOneWakesNoWeapon) {
  Level level;  // qor left at none; W0, W3 and W6 start active
  level.frames(30);
  // E and F are not slot keys, so with qor still at none the mixed starting state, two table
  // weapons on at once, must survive.
  level.frame({Key::E, Key::F});
  EXPECT_EQ(level.weapon_flags(), "1001001");
  EXPECT_EQ(level.weapon(0).disables, 0);
  // W1 has been inactive since the scene opened, so its creation step has not run yet.
  EXPECT_EQ(level.weapon(1).creations, 0);

  // The first selection clears every other entry of the table, so both W0 and W3 are switched off,
  // once each.
  level.tap(Key::Alpha2);
  EXPECT_EQ(level.weapon_flags(), "0100001");
  EXPECT_EQ(level.weapon(0).disables, 1);
  EXPECT_EQ(level.weapon(3).disables, 1);
  EXPECT_EQ(level.weapon(1).creations, 1);

  level.frames(60);
  level.tap(Key::Alpha2);  // the weapon already shown: the sound again, nothing else
  EXPECT_EQ(level.sound("Silah_degisim").play_count(), 2);
  EXPECT_EQ(level.weapon_flags(), "0100001");
  EXPECT_EQ(level.weapon(1).creations, 1);
  // A count of 0 shows that the weapon was not switched off and on again by the repeated
  // selection.
  EXPECT_EQ(level.weapon(1).disables, 0);
  EXPECT_EQ(level.weapon(0).disables, 1);

  level.tap(Key::Alpha1);  // back to a weapon that ran before: its creation step stays done
  EXPECT_EQ(level.weapon(0).creations, 1);
  EXPECT_EQ(level.weapon(1).disables, 1);
}

TEST(KontrolSlots, StartValueFromTheSceneShowsItsEntryFromTheFirstFrame) {
  // The scene stores the key as text; "3" is the third slot, entry 2 of the list.
  Level level(
      level_variant("qor3",
                    [](nlohmann::json& j) { object_in(j, "Controller")["behaviours"][0]["fields"]["qor"] = "3"; }),
      1);
  level.frame();
  EXPECT_EQ(level.weapon_flags(), "0010001");
  // The sound belongs to the key press, not to the selection, so a value from the scene shows its
  // weapon in silence.
  EXPECT_EQ(level.sound("Silah_degisim").play_count(), 0);
}

// Health, score, game over ----------------------------------------------------------------------

TEST(KontrolHealth, FifthHitEndsTheLevelAndEveryLaterHitEndsItAgain) {
  Level level;
  level.frame();
  // Four hits of 20 leave 100 - 80 = 20, one hit short of game over.
  for (int i = 0; i < 4; ++i) level.call("DarbeAl");
  EXPECT_EQ(level.label("HealthLabel"), "20");
  EXPECT_FALSE(level.shown("GameOverCanvas"));
  EXPECT_TRUE(level.sound("GameMusic").is_playing());
  EXPECT_FLOAT_EQ(level.scale(), 1.0f);

  level.call("DarbeAl");
  EXPECT_FLOAT_EQ(level.k().saglik, 0.0f);
  EXPECT_EQ(level.label("HealthLabel"), "0");
  EXPECT_TRUE(level.shown("GameOverCanvas"));
  EXPECT_FALSE(level.sound("GameMusic").is_playing());
  EXPECT_FLOAT_EQ(level.scale(), 0.0f);
  // The hit sound plays on the fatal hit too.
  EXPECT_EQ(level.sound("Hasaral").play_count(), 5);

  // Undo what game over did, so the sixth hit shows that it runs again.
  level.obj("GameOverCanvas").set_active(false);
  level.sound("GameMusic").play();
  level.runtime.clock().set_scale(1.0f);
  // Health is not held at 0: the sixth hit takes it to -20. The game-over condition therefore has
  // to cover values below zero, not just zero itself.
  level.call("DarbeAl");
  EXPECT_EQ(level.label("HealthLabel"), "-20");
  EXPECT_TRUE(level.shown("GameOverCanvas"));
  EXPECT_FALSE(level.sound("GameMusic").is_playing());
  EXPECT_FLOAT_EQ(level.scale(), 0.0f);
}

TEST(KontrolHealth, LabelsShowHealthAsAFloatAndScoreAsAnInteger) {
  Level level;
  level.frame();
  EXPECT_EQ(level.label("HealthLabel"), "100");  // the scene's text until the first hit
  // A fraction that survives the hit, 32.5 - 20 = 12.5, shows that the label is written from the
  // float. Whole values appear without decimals, as "20" does above.
  level.k().saglik = 32.5f;
  level.call("DarbeAl");
  EXPECT_EQ(level.label("HealthLabel"), "12.5");
  level.call("skor_artis");
  level.call("skor_artis");
  EXPECT_EQ(level.k().skor, 2);
  EXPECT_EQ(level.label("ScoreLabel"), "2");
  // A score the scene starts near the limit holds there.
  level.k().skor = std::numeric_limits<std::int32_t>::max();
  // One more point would overflow a signed 32-bit integer, so the score must stay at 2147483647
  // and the label must still be written.
  level.call("skor_artis");
  EXPECT_EQ(level.k().skor, std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(level.label("ScoreLabel"), "2147483647");
}

// Overlays and the shared time scale ----------------------------------------------------------

TEST(KontrolOverlays, TheLastChangeOfTheTimeScaleWins) {
  struct Case {
    const char* steps;  // '0' and 'B' are key presses, 'X' five hits
    bool winner, menu, over;
    float scale;
  };
  // Each overlay flips its own state and writes the shared scale without looking at the others. In
  // "B0B" the menu opens (0), the winner screen opens (0) and the menu closes (1), so the winner
  // screen is left showing over a running game. "X00" in the same way ends at scale 1 with the
  // game-over screen still up.
  const Case cases[] = {
      {"0", true, false, false, 0.0f},     {"00", false, false, false, 1.0f}, {"B", false, true, false, 0.0f},
      {"BB", false, false, false, 1.0f},   {"B0B", true, false, false, 1.0f}, {"0B0", false, true, false, 1.0f},
      {"X00", false, false, true, 1.0f},   {"0X0", false, false, true, 1.0f}, {"BXB", false, false, true, 1.0f},
      {"00BBX", false, false, true, 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.steps);
    Level level;
    level.frame();
    // One character is one step, and every step runs its frames before the next begins, so the
    // order in the string is the order the controller sees.
    for (const char* s = c.steps; *s; ++s) {
      if (*s == '0') level.tap(Key::Alpha0);
      if (*s == 'B') level.tap(Key::B);
      if (*s == 'X') {
        // Five hits of 20 bring the starting health of 100 to 0.
        for (int i = 0; i < 5; ++i) level.call("DarbeAl");
      }
    }
    EXPECT_EQ(level.shown("WinnerCanvas"), c.winner);
    EXPECT_EQ(level.shown("WeaponMenu"), c.menu);
    EXPECT_EQ(level.shown("GameOverCanvas"), c.over);
    EXPECT_FLOAT_EQ(level.scale(), c.scale);
  }
}

TEST(KontrolOverlays, ScoreboardIsShownExactlyWhileTabIsHeld) {
  Level level;
  level.frames(3);
  EXPECT_FALSE(level.shown("Scoreboard"));
  level.frame({Key::Tab});
  for (int i = 0; i < 10; ++i) {
    EXPECT_TRUE(level.shown("Scoreboard"));
    // The two lists hold only changes, pressed and released. Tab is not named again and so counts
    // as held until its release below.
    level.frame({Key::G});  // other keys come and go meanwhile
    level.frame({}, {Key::G});
  }
  EXPECT_TRUE(level.shown("Scoreboard"));
  level.frame({}, {Key::Tab});
  // Hidden in the very frame of the release, not one later.
  EXPECT_FALSE(level.shown("Scoreboard"));
  level.frames(5);
  EXPECT_FALSE(level.shown("Scoreboard"));
}

// Grenade throw ------------------------------------------------------------------------------

TEST(KontrolGrenade, EveryPressThrowsOneCopyThatTakesTheTemplatesFlag) {
  Level level;
  level.frame();
  // Three taps and the held press after them make the four copies expected below.
  for (int i = 0; i < 3; ++i) level.tap(Key::G);
  level.frame({Key::G});
  level.frames(5);  // held: no further throw
  level.frame({}, {Key::G});
  auto copies = level.grenades();
  ASSERT_EQ(copies.size(), 4u);
  // The fixture's template is switched off, and a copy takes over that state.
  for (SceneObject* g : copies) EXPECT_FALSE(g->active_in_scene());

  // Switched on (as the power-up does), and at time scale 0: still one copy per press.
  level.obj("Bomba").set_active(true);
  // Key B opens the weapon menu and so stops game time; key presses are still read at scale 0.
  level.tap(Key::B);
  ASSERT_FLOAT_EQ(level.scale(), 0.0f);
  level.tap(Key::G);
  level.tap(Key::G);
  copies = level.grenades();
  ASSERT_EQ(copies.size(), 6u);
  const Vec3 point = level.obj("bomba_point").position();
  // Indices 0 to 3 are the inactive copies from before, so the two new ones come after them.
  for (std::size_t i = 4; i < copies.size(); ++i) {
    EXPECT_TRUE(copies[i]->active_in_scene());
    EXPECT_NEAR(glm::distance(copies[i]->position(), point), 0.0f, 1e-5f);  // physics stands still
  }
}

TEST(KontrolGrenade, CopyStartsAtTheThrowPointAndFliesAlongTheCameraForward) {
  // The template is active from the start, so the copy is live at once and physics can move it.
  Level level(level_variant("live_bomb", [](nlohmann::json& j) { object_in(j, "Bomba")["active"] = true; }), 1);
  level.frame();
  level.frame({Key::G});
  auto copies = level.grenades();
  ASSERT_EQ(copies.size(), 1u);
  SceneObject& g = *copies[0];
  const SceneObject& point = level.obj("bomba_point");
  // Checked right after the frame of the throw, before the copy has had time to travel.
  EXPECT_NEAR(glm::distance(g.position(), point.position()), 0.0f, 1e-5f);
  // A quaternion and its negative are the same rotation, hence the absolute value of the dot
  // product.
  EXPECT_NEAR(std::abs(glm::dot(g.rotation(), point.rotation())), 1.0f, 1e-5f);

  level.frames(3);
  // A force of 250 on a mass of 1 for one 0.02 s step: 5 units per second along the camera.
  const Vec3 forward = level.obj("PlayerCamera").forward();
  // Two steps of the force would give 10 units per second, so the check also shows that it acts
  // for one step only. The y component is left out, since gravity would act on it.
  const Vec3 v = g.find<RigidBody>()->velocity();
  EXPECT_NEAR(v.x, 5.0f * forward.x, 0.05f);
  EXPECT_NEAR(v.z, 5.0f * forward.z, 0.05f);
  // A camera looking almost straight down would make the expected x and z nearly 0, and a grenade
  // without any push would pass.
  EXPECT_GT(glm::length(Vec3(forward.x, 0.0f, forward.z)), 0.5f);  // the check above is not trivial
}

// Scene operations ---------------------------------------------------------------------------

TEST(SceneOperations, LoadTheRightSceneAndSetTheTimeScale) {
  struct Case {
    const char* class_name;
    const char* operation;
    int start;
    int loads;  // -1: no load
    bool quits;
    float scale;  // after the call, from a time scale of 0
  };
  // Restartla reloads whichever index is open, hence the rows for 1 and 2, while Restartla2 goes
  // from 2 to 1. The loads of kontrol and cik reset the scale to 1; OyunaBasla loads but leaves it
  // at 0, as do the operations that quit.
  const Case cases[] = {
      {"kontrol", "Restartla", 1, 1, false, 1.0f},  {"kontrol", "Restartla", 2, 2, false, 1.0f},
      {"kontrol", "AnaMenu", 1, 0, false, 1.0f},    {"kontrol", "NextGec", 1, 2, false, 1.0f},
      {"kontrol", "Restartla2", 2, 1, false, 1.0f}, {"kontrol", "Cikis", 1, -1, true, 0.0f},
      {"cik", "Restartla", 2, 2, false, 1.0f},      {"cik", "AnaMenu", 2, 0, false, 1.0f},
      {"cik", "Cikis", 2, -1, true, 0.0f},          {"oyun", "OyunaBasla", 0, 1, false, 0.0f},
      {"oyun", "OyunaCik", 0, -1, true, 0.0f},
  };
  // Which fixture file holds each class and on which object. A new class in the cases needs an
  // entry here, or at() throws.
  const std::map<std::string, std::pair<std::string, std::string>> where = {
      {"kontrol", {"level.json", "Controller"}}, {"cik", {"exit.json", "ExitScreen"}}, {"oyun", {"menu.json", "Menu"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.class_name) + "." + c.operation + " at " + std::to_string(c.start));
    const auto& [file, object] = where.at(c.class_name);
    Level level(kDir / file, c.start);
    level.frame();
    level.runtime.scene()->create_object("Marker");  // gone once the scene is replaced
    level.runtime.clock().set_scale(0.0f);
    level.call(c.operation, c.class_name, object);
    const bool replaced = !level.runtime.scene()->find_by_name("Marker").valid();
    EXPECT_EQ(replaced, c.loads >= 0);
    // After a quit the old scene is still the active one, so the index stays at the start value.
    EXPECT_EQ(level.runtime.active_scene_index(), c.loads >= 0 ? c.loads : c.start);
    EXPECT_EQ(level.runtime.quit_requested(), c.quits);
    EXPECT_FLOAT_EQ(level.scale(), c.scale);
  }
}

TEST(SceneOperations, RestartGivesTheDesignerValuesBack) {
  Level level;
  level.frame();
  // Weapon, health and score are each moved off their starting value first, so every check after
  // the restart can fail on its own.
  level.tap(Key::Alpha4);
  level.call("DarbeAl");
  level.call("skor_artis");
  level.call("Restartla");
  level.frame();
  EXPECT_FLOAT_EQ(level.k().saglik, 100.0f);
  EXPECT_EQ(level.k().skor, 0);
  EXPECT_EQ(level.k().qor, Key::None);
  EXPECT_EQ(level.label("HealthLabel"), "100");
  EXPECT_EQ(level.weapon_flags(), "1001001");
}

// Robustness -------------------------------------------------------------------------------------

TEST(KontrolMissingReferences, EveryReferenceEmptyRunsWithKeysPressed) {
  Level level(kDir / "empty_refs.json", 1);
  const Key keys[] = {Key::Alpha0, Key::B,      Key::G,      Key::E, Key::F,      Key::Tab,
                      Key::Alpha1, Key::Alpha2, Key::Alpha3, Key::Q, Key::Alpha4, Key::Alpha5};
  const std::size_t n = std::size(keys);
  // Each frame presses one key and releases the one before it, going round the twelve keys. Adding
  // n - 1 instead of subtracting 1 keeps the index valid at f = 0, where (0 + 12 - 1) % 12 gives
  // 11, the last key.
  for (int f = 0; f < 600; ++f) {
    // True at f = 10, 60, up to 560, twelve times in all. Those turns deliver the two operations
    // and press no key.
    if (f % 50 == 10) {
      level.call("DarbeAl");
      level.call("skor_artis");
      continue;
    }
    level.frame({keys[f % n]}, {keys[(f + n - 1) % n]});
  }
  // Each step ended at its first missing reference: what came before it stands, nothing after.
  // DarbeAl plays Hasaral first; skor_artis adds the point before writing Deger; key B sets the
  // time scale before showing silahmenu, while key 0 shows WinnerCanvas before its time scale;
  // a slot key sets qor before playing Silah_degisim.
  auto flag = [&](std::string_view name) {
    // Reads the field through the class registry by name. The address is untyped and the cast
    // unchecked, so only names of registered bool fields may be passed.
    return *static_cast<bool*>(ClassRegistry::instance().info_of(level.k()).field(name)->address(level.k()));
  };
  // The hit ends at the missing sound, before health is reduced.
  EXPECT_FLOAT_EQ(level.k().saglik, 100.0f);
  // One point for each of the twelve calls, although the label it should be written to is missing.
  EXPECT_EQ(level.k().skor, 12);
  EXPECT_FLOAT_EQ(level.scale(), 0.0f);
  // Both flags read false once their screen is open, as the scripted run below checks. True here
  // means that no press got as far as flipping them.
  EXPECT_TRUE(flag("evet"));
  EXPECT_TRUE(flag("hayir"));
  // The last frame is f = 599, and 599 % 12 = 11 picks key 5, the last slot key pressed.
  EXPECT_EQ(level.k().qor, Key::Alpha5);
}

// The headless runner ---------------------------------------------------------------------------

const nlohmann::json& find_object(const nlohmann::json& dump, const std::string& name) {
  // Throws on a missing name, so a renamed object gives a clear message and not a lookup on
  // nothing. The returned reference lives as long as the dump it points into.
  for (const auto& o : dump["objects"]) {
    if (o["name"] == name) return o;
  }
  throw std::runtime_error("dump has no object " + name);
}

std::string label_of(const nlohmann::json& dump, const std::string& name) {
  // The text must be in the object's first component.
  return find_object(dump, name)["components"][0]["text"].get<std::string>();
}

// Plays the level through the real executable in a process of its own: the script file supplies
// the input, and the state is read back from dumped frames. Nothing can be called directly here,
// so each stage of the game is checked at a frame number the script was written for.
TEST(KontrolHeadless, FirstLevelRunsAScriptedGame) {
  const testing::TempDir dir;
  const auto out = dir.file("kontrol_headless.jsonl");
  // The paths are quoted so that directories with spaces reach the program whole.
  const std::string command = std::string("\"") + HORDE_EXE + "\" run --scene 1 --frames 300 --script \"" +
                              (kDir / "script.txt").string() + "\" --dump \"" + out.string() + "\"";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;

  std::map<long long, nlohmann::json> dumps;
  std::ifstream in(out);
  // The dump holds one JSON object per line, each parsed on its own.
  for (std::string line; std::getline(in, line);) {
    auto j = nlohmann::json::parse(line);
    // Read the frame first: the assignment evaluates (and moves) its right side before the key.
    const long long frame = j["frame"].get<long long>();
    dumps[frame] = std::move(j);
  }
  // Checked before any access because operator[] on the map would add an empty entry for an absent
  // frame, and the later lookups would fail far from the cause.
  ASSERT_TRUE(dumps.count(12) && dumps.count(22) && dumps.count(32) && dumps.count(44) && dumps.count(46) &&
              dumps.count(300));
  auto active = [](const nlohmann::json& d, const std::string& name) {
    return find_object(d, name)["active"].get<bool>();
  };
  // The explicit return type hands back a reference into the dump instead of a copy. The
  // controller must be the first behaviour on its object.
  auto field = [](const nlohmann::json& d, const std::string& name) -> const nlohmann::json& {
    return find_object(d, "Controller")["behaviours"][0]["fields"][name];
  };

  const auto& picked = dumps[12];
  EXPECT_TRUE(active(picked, "Alien"));
  for (const char* other : {"Keles", "Lazer", "Pompali", "Sniper", "Bicak"})
    EXPECT_FALSE(active(picked, other)) << other;
  // The dump writes the key as its enum number, hence the cast.
  EXPECT_EQ(field(picked, "qor"), static_cast<int>(Key::Alpha2));
  EXPECT_EQ(picked["timeScale"], 1.0);

  const auto& winner = dumps[22];
  EXPECT_TRUE(active(winner, "WinnerCanvas"));
  EXPECT_EQ(field(winner, "evet"), false);
  EXPECT_EQ(winner["timeScale"], 0.0);

  const auto& menu = dumps[32];
  EXPECT_TRUE(active(menu, "WeaponMenu"));
  // Opening the weapon menu does not close the winner screen, so both are up and the scale stays
  // at 0.
  EXPECT_TRUE(active(menu, "WinnerCanvas"));
  EXPECT_EQ(field(menu, "hayir"), false);
  EXPECT_EQ(menu["timeScale"], 0.0);

  // Four hits have landed by this frame, 100 - 80 = 20; the fifth shows in frame 46.
  EXPECT_EQ(label_of(dumps[44], "HealthLabel"), "20");
  EXPECT_FALSE(active(dumps[44], "GameOverCanvas"));

  // Frame 46 shows the game over as it happens, and frame 300, the last of the run, shows that
  // nothing has undone it since.
  for (long long frame : {46LL, 300LL}) {
    const auto& over = dumps[frame];
    EXPECT_EQ(field(over, "saglik"), 0.0) << frame;
    EXPECT_EQ(label_of(over, "HealthLabel"), "0") << frame;
    EXPECT_TRUE(active(over, "GameOverCanvas")) << frame;
    EXPECT_EQ(over["timeScale"], 0.0) << frame;
    EXPECT_EQ(over["scene"], 1) << frame;
    EXPECT_FALSE(find_object(over, "GameMusic")["components"][0]["playing"].get<bool>()) << frame;
  }
}

}  // namespace
}  // namespace horde
