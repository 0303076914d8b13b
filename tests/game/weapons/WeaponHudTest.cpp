// What the HUD shows of the weapon in hand, in the shipped levels: a firearm its ammunition, a
// melee weapon its name and no counts (it has none; "Ammo 0 0" read as an empty gun).

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/Ui.h"
#include "support/Play.h"
#include "ui/UiDrawer.h"

namespace horde::testing {
namespace {

// The texts of the HUD labels drawn now under the player's rig of weapons.
std::vector<std::string> weapon_hud(PlaySession& s) {
  std::vector<std::string> texts;
  for (const auto& o : s.runtime.scene()->objects()) {
    const HudLabel* label = o->find<HudLabel>();
    if (!label || !ui::UiDrawer::shown(*o)) continue;
    const std::string name = o->name();
    if (name == "HealthCaption" || name == "HealthLabel" || name.rfind("Score", 0) == 0 || name == "SniperCross" ||
        name == "ClockLabel" || name == "KillsLabel")
      continue;  // the rest of the HUD, and the sniper's crosshair
    if (!label->text.empty()) texts.push_back(label->text);
  }
  return texts;
}

bool has(const std::vector<std::string>& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

TEST(WeaponHud, AFirearmShowsItsAmmunitionAndAMeleeWeaponItsName) {
  const struct {
    int scene;
    Key slot;
    const char* shows;  // besides the counts of a firearm
    bool firearm;
  } cases[] = {{1, Key::Alpha1, "Ammo", true},  {1, Key::Alpha4, "Ammo", true},
               {1, Key::Alpha5, "Knife", false}, {2, Key::Alpha4, "Club", false}};
  for (const auto& c : cases) {
    PlaySession s(HORDE_CONTENT_DIR);
    s.runtime.open_scene(c.scene);
    s.frames(2);
    s.tap(c.slot);
    s.frames(2);
    const auto texts = weapon_hud(s);
    std::string seen;
    for (const auto& t : texts) seen += "'" + t + "' ";
    EXPECT_TRUE(has(texts, c.shows)) << c.shows << " in scene " << c.scene << ": " << seen;
    if (c.firearm) {
      EXPECT_EQ(texts.size(), 3u) << "the caption and the two counts: " << seen;
    } else {
      EXPECT_EQ(texts.size(), 1u) << "the name alone: " << seen;
      EXPECT_FALSE(has(texts, "Ammo")) << seen;
    }
  }
}

}  // namespace
}  // namespace horde::testing
