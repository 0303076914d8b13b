// The sniper rifle on the arsenal rig: the scope's four-press cycle, the reset under a held left
// button before the scope step, the bolt cycle after every shot, and time standing still.

#include "game/weapons/Arsenal.h"

namespace horde::weapons_test {
namespace {

struct View {
  int sayi;
  float fov;
  bool cross, scope;
  int scope_sounds;
};

View view(Arsenal& rig) {
  return {rig.field<std::int32_t>("sayi"), rig.on<Camera>("PlayerCamera").field_of_view, rig.obj("Cross").active_self(),
          rig.obj("Scope").active_self(), rig.plays("ScopeSound")};
}

void expect_view(Arsenal& rig, const View& want) {
  const View got = view(rig);
  EXPECT_EQ(got.sayi, want.sayi);
  EXPECT_FLOAT_EQ(got.fov, want.fov);
  EXPECT_EQ(got.cross, want.cross);
  EXPECT_EQ(got.scope, want.scope);
  EXPECT_EQ(got.scope_sounds, want.scope_sounds);
}

TEST(SniperScope, FourPressCycleThenZoomsAgain) {
  Arsenal rig("sniper");
  EXPECT_FLOAT_EQ(rig.field<float>("CamField"), 60.0f);
  // Before any press the scene's visibility stands: the fixture shows both.
  expect_view(rig, {0, 60.0f, true, true, 0});
  const View after[] = {
      {1, 20.0f, false, true, 1},  // first stage
      {2, 10.0f, false, true, 2},  // second stage
      {3, 60.0f, true, false, 2},  // unzoomed, silently
      {0, 60.0f, true, false, 2},  // the fourth press only returns the counter
      {1, 20.0f, false, true, 3},  // and the fifth zooms again
  };
  for (int press = 0; press < 5; ++press) {
    SCOPED_TRACE(press + 1);
    rig.tap(Key::Mouse1);
    expect_view(rig, after[press]);
  }
}

TEST(SniperScope, HeldLeftButtonResetsBeforeTheScopeStepOfTheSameFrame) {
  Arsenal rig("sniper");
  rig.tap(Key::Mouse1);
  rig.tap(Key::Mouse1);
  expect_view(rig, {2, 10.0f, false, true, 2});

  // Left held and right pressed in one frame: reset, shot, then the first stage again.
  rig.frame({Key::Mouse0, Key::Mouse1});
  expect_view(rig, {1, 20.0f, false, true, 3});
  EXPECT_EQ(rig.strike().KalanMermi, 9);
  rig.frame({}, {Key::Mouse1});  // the left button still held
  expect_view(rig, {0, 60.0f, true, false, 3});

  // With firing disabled the held button still resets the scope and never fires.
  rig.frame({}, {Key::Mouse0});
  rig.strike().atesedebilirmi = false;
  rig.tap(Key::Mouse1);
  expect_view(rig, {1, 20.0f, false, true, 4});
  rig.wait(0.5);
  rig.frame({Key::Mouse0});
  expect_view(rig, {0, 60.0f, true, false, 4});
  EXPECT_EQ(rig.strike().KalanMermi, 9);
}

TEST(SniperBolt, OverlappingCyclesEachEndWithTheirOwnSound) {
  Arsenal rig("sniper");
  rig.strike().disaridanatesetmesiklik = 0.2f;
  rig.frame({Key::Mouse0});
  const double first = rig.now();
  EXPECT_EQ(rig.animator().last_requested(), "sniperates");
  while (rig.now() < first + 0.5) rig.frame();
  rig.frame({}, {Key::Mouse0});
  const int shots = rig.plays("ShotSound");
  ASSERT_EQ(shots, 3);  // at 0, about 0.2 and about 0.4: all inside the first cycle

  rig.wait(first + 0.95 - rig.now());
  EXPECT_EQ(rig.plays("BoltSound"), 0);
  rig.wait(first + 1.05 - rig.now());
  EXPECT_EQ(rig.animator().last_requested(), "mermicikar");
  rig.wait(first + 1.25 - rig.now());
  EXPECT_EQ(rig.plays("BoltSound"), 0);
  rig.wait(first + 1.35 - rig.now());
  EXPECT_EQ(rig.plays("BoltSound"), 1);
  rig.wait(1.0);
  EXPECT_EQ(rig.plays("BoltSound"), shots);
}

TEST(SniperTime, ScaleZeroFiresOnceAndHoldsTheBoltWhileTheScopeWorks) {
  Arsenal rig("sniper");
  rig.strike().disaridanatesetmesiklik = 0.1f;
  rig.runtime.clock().set_scale(0.0f);
  rig.frame({Key::Mouse0});
  rig.frames(30);
  rig.frame({}, {Key::Mouse0});
  EXPECT_EQ(rig.plays("ShotSound"), 1);
  rig.tap(Key::Mouse1);
  expect_view(rig, {1, 20.0f, false, true, 1});
  rig.frames(120);
  EXPECT_EQ(rig.plays("BoltSound"), 0);
  rig.runtime.clock().set_scale(1.0f);
  rig.wait(1.4);
  EXPECT_EQ(rig.plays("BoltSound"), 1);
}

}  // namespace
}  // namespace horde::weapons_test
