// The action table and the player's bindings: one physical key per action, one action per key.

#include <gtest/gtest.h>

#include <set>

#include "input/Actions.h"

namespace horde {
namespace {

TEST(Actions, DefaultsGiveEveryKeyToOneActionAndEveryGameKeyToOne) {
  const KeyBindings defaults;
  // Default keys and game keys are separate sets, so one key may appear once in each. Key::None is
  // skipped, as several actions may have no key.
  std::set<Key> physical, game;
  for (const ActionInfo& a : action_table()) {
    EXPECT_EQ(action_named(a.id), a.action) << a.id;
    if (a.default_key != Key::None) {
      EXPECT_TRUE(physical.insert(a.default_key).second) << a.id << " shares its default key";
      EXPECT_EQ(defaults.action_of(a.default_key), a.action) << a.id;
    }
    if (a.game_key != Key::None) EXPECT_TRUE(game.insert(a.game_key).second) << a.id << " shares its game key";
  }
  EXPECT_FALSE(defaults.action_of(Key::None));
}

TEST(Actions, AKeyAnotherActionHoldsIsRefusedNamingItAndNothingMoves) {
  KeyBindings keys;
  const KeyBindings before = keys;
  struct Case {
    Action action;
    Key key;
    Action holder;
  };
  // bind() returns the conflict when it refuses. In the last case Pause, which holds Escape, asks
  // for P and is itself named as the holder.
  for (const Case c : {Case{Action::Reload, Key::G, Action::Grenade}, Case{Action::Jump, Key::Mouse0, Action::Fire},
                       Case{Action::Door, Key::Escape, Action::Pause}, Case{Action::Pause, Key::P, Action::Pause}}) {
    const auto refused = keys.bind(c.action, c.key);
    ASSERT_TRUE(refused) << action_info(c.action).id;
    EXPECT_EQ(refused->holder, c.holder) << action_info(c.action).id;
    EXPECT_EQ(keys, before);
  }
  // Its own key again is no conflict; a key set free is anyone's.
  EXPECT_FALSE(keys.bind(Action::Reload, Key::R));
  // Binding None takes G away from Grenade, which lets Reload have it next. Reload holds one key
  // at a time, so moving to G also gives up R.
  EXPECT_FALSE(keys.bind(Action::Grenade, Key::None));
  EXPECT_FALSE(keys.bind(Action::Reload, Key::G));
  EXPECT_EQ(keys.action_of(Key::G), Action::Reload);
  EXPECT_FALSE(keys.action_of(Key::R));
  keys.reset();
  EXPECT_EQ(keys, before);
}

}  // namespace
}  // namespace horde
