// Key E over what lies ahead: ammunition boxes for the selected weapon, health and power-up
// pickups for the level controller; and the box's draw of its cartridge count.

#include <cstdint>
#include <limits>
#include <map>

#include "game/weapons/Range.h"

namespace horde::weapons_test {
namespace {

TEST(AmmunitionBox, EachOfTheFourCountsInAboutAQuarterOfTheBoxes) {
  Range range;
  SceneObject& original = range.obj("AmmoBox");
  constexpr int kBoxes = 800;
  for (int i = 0; i < kBoxes; ++i)
    range.runtime.scene()->spawn(original, {60.0f + i, 0.0f, 60.0f}, identity_rotation());
  range.frame();
  std::map<int, int> counts;
  for (SceneObject* box : range.copies("AmmoBox")) ++counts[box->find<mermikutusu>()->olusan_mermi_sayisi];
  ASSERT_EQ(counts.size(), 4u);
  for (int n : {10, 20, 5, 30}) {
    EXPECT_GT(counts[n], kBoxes / 4 - 80) << n;
    EXPECT_LT(counts[n], kBoxes / 4 + 80) << n;
  }
  // The draw happens once: more frames do not change it.
  const int before = range.copies("AmmoBox")[0]->find<mermikutusu>()->olusan_mermi_sayisi;
  range.frames(10);
  EXPECT_EQ(range.copies("AmmoBox")[0]->find<mermikutusu>()->olusan_mermi_sayisi, before);
}

TEST(AmmunitionPickup, HeldKeyTakesTheBoxOnceForTheSelectedWeaponAlone) {
  for (const char* selected : {"Rifle", "Rifle2"}) {
    SCOPED_TRACE(selected);
    Range range;
    const bool second = std::string(selected) == "Rifle2";
    if (second) range.tap(Key::Alpha2);
    keles& taker = range.rifle(selected);
    keles& other = range.rifle(second ? "Rifle" : "Rifle2");
    const int taker_reserve = taker.ToplamMermi, other_reserve = other.ToplamMermi;
    const int taker_magazine = taker.KalanMermi;
    const int count = range.on<mermikutusu>("AmmoBox").olusan_mermi_sayisi;
    range.put_ahead("AmmoBox", 3.5f);
    range.frame({Key::E});
    range.frames(30);  // still held
    EXPECT_EQ(taker.ToplamMermi, taker_reserve + count);
    EXPECT_EQ(taker.KalanMermi, taker_magazine);  // a pickup fills no magazine
    EXPECT_EQ(range.label(second ? "TotalLabel2" : "TotalLabel"), std::to_string(taker_reserve + count));
    EXPECT_EQ(other.ToplamMermi, other_reserve);
    EXPECT_EQ(range.plays("AmmoSound"), 1);
    EXPECT_FALSE(range.runtime.scene()->find_by_name("AmmoBox").valid());
    // The controller's own pickup saw a box and left its fields alone.
    EXPECT_FLOAT_EQ(range.controller().saglik, 40.0f);
    EXPECT_EQ(range.plays("CanSes") + range.plays("UltiSes"), 0);
  }
}

// A scene may give counts near the 32-bit limit: the sums hold at it instead of wrapping (the
// asan preset's undefined-behaviour checks would stop on a wrap).
TEST(AmmunitionPickup, SumsNearTheIntegerLimitHoldAtIt) {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  {
    SCOPED_TRACE("a box taken into a reserve at the limit");
    Range range;
    keles& rifle = range.rifle("Rifle");
    rifle.ToplamMermi = kMax - 1;
    range.put_ahead("AmmoBox", 3.5f);
    range.frame({Key::E});
    EXPECT_EQ(rifle.ToplamMermi, kMax);
    EXPECT_EQ(range.label("TotalLabel"), std::to_string(kMax));
  }
  {
    SCOPED_TRACE("a reload whose reserve plus magazine passes the limit on the way");
    Range range;
    keles& rifle = range.rifle("Rifle");
    rifle.ToplamMermi = kMax;
    rifle.KalanMermi = 5;
    range.frame({Key::R});
    range.frames(200);  // past the reload's wait
    // reserve + magazine passes the limit on the way; the result, reserve - (capacity - 5), does not.
    EXPECT_EQ(rifle.KalanMermi, rifle.SarjorKapasite);
    EXPECT_EQ(rifle.ToplamMermi, kMax - (rifle.SarjorKapasite - 5));
  }
}

TEST(AmmunitionPickup, BoxBeyondFourUnitsStays) {
  Range range;
  range.put_ahead("AmmoBox", 4.5f);  // its near face at 4.3
  range.frame({Key::E});
  range.frames(5);
  EXPECT_EQ(range.rifle().ToplamMermi, 30);
  EXPECT_TRUE(range.runtime.scene()->find_by_name("AmmoBox").valid());
}

TEST(HealthPickup, SetsTheHealthOutrightAndIsTakenOnce) {
  struct Case {
    const char* pickup;
    float start;
    float health;
    const char* label;
    float scale;
  };
  const Case cases[] = {
      {"FullHealth", 40.0f, 100.0f, "100", 1.0f},   {"FullHealth", 200.0f, 100.0f, "100", 1.0f},
      {"DoubleHealth", 40.0f, 200.0f, "200", 1.0f}, {"DoubleHealth", 250.5f, 200.0f, "200", 1.0f},
      {"FullHealth", 12.5f, 100.0f, "100", 0.0f},  // at game over the pickup still works
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pickup) + " from " + std::to_string(c.start));
    Range range;
    range.controller().saglik = c.start;
    range.runtime.clock().set_scale(c.scale);
    range.put_ahead(c.pickup, 2.0f);
    range.frame({Key::E});
    range.frames(10);
    EXPECT_FLOAT_EQ(range.controller().saglik, c.health);
    EXPECT_EQ(range.label("HealthLabel"), c.label);
    EXPECT_EQ(range.plays("CanSes"), 1);
    EXPECT_FALSE(range.runtime.scene()->find_by_name(c.pickup).valid());
    EXPECT_FLOAT_EQ(range.runtime.clock().scale(), c.scale);
    EXPECT_EQ(range.rifle().ToplamMermi, 30);  // the weapon's own pickup saw no box
  }
}

TEST(HealthPickup, NothingWithinFourUnitsTakesNothing) {
  Range range;
  range.put_ahead("FullHealth", 4.5f);
  range.put_ahead("Wall", 6.0f);
  range.frame({Key::E});
  range.frames(5);
  EXPECT_FLOAT_EQ(range.controller().saglik, 40.0f);
  EXPECT_TRUE(range.runtime.scene()->find_by_name("FullHealth").valid());
  EXPECT_EQ(range.plays("CanSes"), 0);
}

TEST(PowerUp, TurnsTheGrenadeTemplateOnSoThrowsAreLive) {
  Range range;
  range.tap(Key::G);
  ASSERT_EQ(range.copies("Bomba").size(), 1u);
  EXPECT_FALSE(range.copies("Bomba")[0]->active_self());

  range.put_ahead("PowerUp", 3.0f);
  range.frame({Key::E});
  range.frames(5);
  EXPECT_TRUE(range.obj("Bomba").active_self());
  EXPECT_EQ(range.plays("UltiSes"), 1);
  EXPECT_FALSE(range.runtime.scene()->find_by_name("PowerUp").valid());
  range.frame({}, {Key::E});

  range.tap(Key::G);
  ASSERT_EQ(range.copies("Bomba").size(), 2u);
  EXPECT_TRUE(range.copies("Bomba")[1]->active_in_scene());
}

}  // namespace
}  // namespace horde::weapons_test
