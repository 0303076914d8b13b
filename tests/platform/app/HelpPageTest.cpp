// The help page lists every key the levels read. Each scene runs headless with every weapon
// slot chosen in turn while the input records each key anyone asks about; every such key must
// be an action's key on the help page, for that level, and each level's slot table with it. A
// behaviour that starts reading a new key fails here until the table has it.

#include <gtest/gtest.h>

#include <algorithm>
#include <bitset>

#include "app/HelpPage.h"
#include "platform/Registry.h"
#include "platform/SceneObject.h"
#include "support/Play.h"

namespace horde {
namespace {

struct Read {
  std::bitset<kKeyCodeCount> keys;
  std::vector<Key> slot_keys;  // the level controller's slot table
};

// Everything the scene's behaviours and the first-person controller ask of the input while the
// player chooses every weapon, fires, aims, walks and opens the panels.
Read keys_read(int build_index) {
  testing::PlaySession s(HORDE_CONTENT_DIR);
  Read read;
  s.runtime.input().record_queries(&read.keys);
  s.runtime.open_scene(build_index);
  s.frames(3);
  if (SceneObject* controller = s.runtime.scene()->find_with_tag("Anakontrolcu").try_get()) {
    for (const auto& b : controller->behaviours()) {
      const auto& slots = ClassRegistry::instance().info_of(*b).slot_keys;
      if (!slots.empty()) read.slot_keys = slots;
    }
  }
  for (Key slot : read.slot_keys) {
    s.tap(slot);
    s.frames(3);
    s.frame({Key::Mouse0, Key::Mouse1});
    s.frame({}, {Key::Mouse0, Key::Mouse1});
  }
  for (Key k : {Key::W, Key::Space, Key::O, Key::O, Key::B, Key::B}) s.tap(k);
  s.frames(2);
  s.runtime.input().record_queries(nullptr);
  return read;
}

const HelpRow* row_of(const std::vector<HelpRow>& rows, Action a) {
  const auto it = std::find_if(rows.begin(), rows.end(), [&](const HelpRow& r) { return r.of == a; });
  return it == rows.end() ? nullptr : &*it;
}

TEST(HelpPage, ListsEveryKeyEachLevelReadsAndEachLevelsSlotTable) {
  const KeyBindings keys;
  const auto rows = help_rows(keys);
  struct Level {
    int build_index;
    std::uint8_t mask;  // 0: the menu, where any action may be listed
  };
  for (const Level level : {Level{0, 0}, Level{1, kFirstLevel}, Level{2, kSecondLevel}}) {
    SCOPED_TRACE("scene " + std::to_string(level.build_index));
    const Read read = keys_read(level.build_index);
    if (level.mask) EXPECT_FALSE(read.slot_keys.empty()) << "a level without a slot table";
    for (Key slot : read.slot_keys) EXPECT_TRUE(read.keys.test(static_cast<std::size_t>(slot))) << key_name(slot);
    for (int code = 1; code < kKeyCodeCount; ++code) {
      if (!read.keys.test(static_cast<std::size_t>(code))) continue;
      const Key key = static_cast<Key>(code);
      const auto action = std::find_if(action_table().begin(), action_table().end(),
                                       [&](const ActionInfo& a) { return a.game_key == key; });
      ASSERT_NE(action, action_table().end()) << "key " << key_name(key) << " is read but has no action";
      const HelpRow* row = row_of(rows, action->action);
      ASSERT_NE(row, nullptr) << action->id << " is not on the help page";
      EXPECT_EQ(row->keys, key_words(keys.key(action->action))) << action->id;
      if (level.mask) EXPECT_TRUE(action->levels & level.mask) << action->id << " is read here but listed elsewhere";
    }
    // And the other way: an action listed for this level is one its behaviours read.
    for (const ActionInfo& a : action_table()) {
      if (level.mask && a.game_key != Key::None && (a.levels & level.mask))
        EXPECT_TRUE(read.keys.test(static_cast<std::size_t>(a.game_key))) << a.id << " is listed but never read";
    }
  }
}

TEST(HelpPage, ShowsTheKeysAsBoundNowAndTheHintWithThem) {
  KeyBindings keys;
  ASSERT_FALSE(keys.bind(Action::Reload, Key::T));
  ASSERT_FALSE(keys.bind(Action::NextWeapon, Key::Mouse2));
  ASSERT_FALSE(keys.bind(Action::Fire, Key::None));
  const auto rows = help_rows(keys);
  EXPECT_EQ(row_of(rows, Action::Reload)->keys, "T");
  EXPECT_EQ(row_of(rows, Action::Reload)->touch, "R") << "the touch layout still presses R";
  EXPECT_EQ(row_of(rows, Action::NextWeapon)->keys, "Wheel down or Middle button");
  EXPECT_EQ(row_of(rows, Action::PreviousWeapon)->keys, "Wheel up");
  EXPECT_EQ(row_of(rows, Action::Fire)->keys, "-");
  EXPECT_NE(row_of(rows, Action::Door)->note.find("first level only"), std::string::npos);
  const std::string hint = first_start_hint(keys);
  EXPECT_NE(hint.find("T: Reload"), std::string::npos) << hint;
  EXPECT_NE(hint.find("W A S D walk"), std::string::npos) << hint;
  EXPECT_NE(hint.find("1 2 3 Q 4 5 or wheel"), std::string::npos) << hint;
}

}  // namespace
}  // namespace horde
