// The knife and nahnah on the arsenal rig: the held left attack paced by the interval, the
// right press that always attacks and restarts it, and the labels written once.

#include <ostream>
#include <string>

#include "game/weapons/Arsenal.h"

namespace horde::weapons_test {
namespace {

struct MeleeRow {
  const char* cls;
  const char* left;
  const char* right;
};

void PrintTo(const MeleeRow& row, std::ostream* os) { *os << row.cls; }

class MeleeWeapon : public ::testing::TestWithParam<MeleeRow> {};

TEST_P(MeleeWeapon, RightPressesAttackWhenDisabledAndRestartTheInterval) {
  const MeleeRow& row = GetParam();
  Arsenal rig(row.cls);
  HitScan& w = rig.strike();
  w.atesedebilirmi = false;
  w.disaridanatesetmesiklik = 0.5f;
  for (int i = 0; i < 3; ++i) rig.tap(Key::Mouse1);  // a press every other frame
  EXPECT_EQ(rig.plays("ShotSound"), 3);
  EXPECT_EQ(rig.animator().last_requested(), row.right);
  rig.frame({Key::Mouse0});
  rig.frames(40);
  EXPECT_EQ(rig.plays("ShotSound"), 3);  // the left button is disabled
  rig.frame({}, {Key::Mouse0});

  w.atesedebilirmi = true;
  rig.frame({Key::Mouse1});
  const double pressed = rig.now();
  EXPECT_FLOAT_EQ(rig.field<float>("iceridenatesetmesikligi"), static_cast<float>(pressed) + 0.5f);
  rig.frame({Key::Mouse0}, {Key::Mouse1});
  while (rig.now() < pressed + 0.49) {
    ASSERT_EQ(rig.plays("ShotSound"), 4);
    rig.frame();
  }
  rig.wait(0.05);
  EXPECT_EQ(rig.plays("ShotSound"), 5);
  EXPECT_EQ(rig.animator().last_requested(), row.left);
}

TEST_P(MeleeWeapon, RightButtonIsIgnoredWhileTheLeftIsHeld) {
  const MeleeRow& row = GetParam();
  for (bool enabled : {true, false}) {
    SCOPED_TRACE(enabled);
    Arsenal rig(row.cls);
    rig.strike().atesedebilirmi = enabled;
    rig.strike().disaridanatesetmesiklik = 10.0f;
    rig.frame({Key::Mouse0});
    for (int i = 0; i < 5; ++i) {
      rig.frame({Key::Mouse1});
      rig.frame({}, {Key::Mouse1});
    }
    EXPECT_EQ(rig.plays("ShotSound"), enabled ? 1 : 0);
    if (enabled) {
      EXPECT_EQ(rig.animator().last_requested(), row.left);
    }
  }
}

TEST_P(MeleeWeapon, TimeScaleZeroHeldLeftAttacksOnceWhileRightPressesStillAttack) {
  Arsenal rig(GetParam().cls);
  rig.strike().disaridanatesetmesiklik = 0.0f;
  rig.runtime.clock().set_scale(0.0f);
  rig.frame({Key::Mouse0});
  rig.frames(30);
  rig.frame({}, {Key::Mouse0});
  EXPECT_EQ(rig.plays("ShotSound"), 1);
  for (int i = 0; i < 4; ++i) rig.tap(Key::Mouse1);
  EXPECT_EQ(rig.plays("ShotSound"), 5);

  // With time running, an interval of 0 attacks in every frame of a held left button.
  rig.runtime.clock().set_scale(1.0f);
  rig.frame({Key::Mouse0});
  rig.frames(9);
  EXPECT_EQ(rig.plays("ShotSound"), 15);
}

TEST_P(MeleeWeapon, CountsAreShownOnceAndNeverChange) {
  Arsenal rig(GetParam().cls);
  rig.put_ahead("Zombie", 2.0f);
  rig.tap(Key::Mouse1);
  rig.wait(0.3);  // past the interval the right press restarted
  rig.frame({Key::Mouse0});
  rig.frame({}, {Key::Mouse0});
  EXPECT_EQ(rig.plays("ShotSound"), 2);
  EXPECT_FLOAT_EQ(rig.on<dusman>("Zombie").health, 1000.0f - 2.0f * rig.field<float>("darbegucu"));
  EXPECT_EQ(rig.strike().KalanMermi, 3);
  EXPECT_EQ(rig.strike().ToplamMermi, 30);
  EXPECT_EQ(rig.label("MagLabel"), "3");
  // A weapon switch away and back does not run the creation step again.
  rig.on<HudLabel>("MagLabel").text = "other weapon";
  rig.obj("Weapon").set_active(false);
  rig.frame();
  rig.obj("Weapon").set_active(true);
  rig.frame();
  EXPECT_EQ(rig.label("MagLabel"), "other weapon");
}

INSTANTIATE_TEST_SUITE_P(Weapons, MeleeWeapon,
                         ::testing::Values(MeleeRow{"knife", "bicak", "obur_bicak"}, MeleeRow{"nahnah", "nah", "nah"}),
                         [](const auto& info) { return std::string(info.param.cls); });

}  // namespace
}  // namespace horde::weapons_test
