// The assault rifle on the headless runtime: its registry entry, the fire button and interval,
// the shot by what it hits, the magazine refill table and the timed reload.

#include <optional>
#include <string_view>
#include <vector>

#include "game/weapons/Declared.h"
#include "game/weapons/Range.h"

namespace horde::weapons_test {
namespace {

// Reaches the rifle's private refill, which only its own steps call in play.
struct RefillAccess : keles {
  // Naming the member through the derived struct is what passes the access check, which needs it
  // to be at least protected. The pointer still has the type of a member of keles, so it can be
  // applied to an ordinary keles and no RefillAccess object is created.
  static void refill(keles& k, std::optional<std::string_view> tur) {
    (k.*&RefillAccess::SarjordoldurmaTeknikFonksiyon)(tur);
  }
};

// Registry ------------------------------------------------------------------------------------

TEST(KelesRegistry, FieldsInDeclaredOrderUnderTheFiveHeadings) {
  const ClassInfo* info = ClassRegistry::instance().find("keles");
  // Stops the test before the pointer is dereferenced below. The two other ASSERT lines in this
  // test do similar work: a wrong field count ends it before the long comparison, and a wrong
  // operation count before the indexing.
  ASSERT_NE(info, nullptr);
  const std::vector<std::string> names = {"animatorum",
                                          "atesedebilirmi",
                                          "iceridenatesetmesikligi",
                                          "disaridanatesetmesiklik",
                                          "menzil",
                                          "atessesi",
                                          "SarjorDegistirme",
                                          "mermibitti",
                                          "mermiekle",
                                          "AtesEffect",
                                          "Mermizi",
                                          "KanEffect",
                                          "benimcam",
                                          "ekle",
                                          "obje",
                                          "atesEt",
                                          "ToplamMermi",
                                          "SarjorKapasite",
                                          "KalanMermi",
                                          "ToplamMermi_Text",
                                          "KalanMermi_Text",
                                          "darbegucu",
                                          "Mermi_Cikis",
                                          "Mermi",
                                          "btn1",
                                          "btn2",
                                          "btn3",
                                          "btn4",
                                          "btn5",
                                          "btn6",
                                          "btn7",
                                          "btn8"};
  ASSERT_EQ(info->fields.size(), names.size());
  const Declared got = declared(*info);
  EXPECT_EQ(got.fields, names);
  // Each heading is joined to the first field declared under it, so moving a field across a
  // heading boundary changes this string. The first field, animatorum, comes before AYARLAR and
  // belongs to no heading. The trailing space is part of what declared() builds.
  EXPECT_EQ(got.headings,
            "AYARLAR@atesedebilirmi SESLER@atessesi EFEKTLER@AtesEffect DIGERLERI@benimcam "
            "SILAH AYARLARI@ToplamMermi ");
  EXPECT_EQ(got.state, (std::vector<std::string>{"animatorum", "iceridenatesetmesikligi", "darbegucu"}));
  ASSERT_EQ(info->operations.size(), 3u);
  EXPECT_EQ(info->operations[0].name, "sarjordegistir");  // for the reload state's event
  EXPECT_EQ(info->operations[1].name, "AtesEt");
  EXPECT_EQ(info->operations[2].name, "AtesKes");
}

// Setting the flag is checked apart from firing: after the queued AtesEt call and five frames the
// flag is true, yet the magazine still holds its 10 cartridges. The same binding is then reused
// with only the operation name changed.
TEST(KelesRegistry, OnScreenFireFlagIsSetAndClearedButFiresNothing) {
  Range range;
  OperationBinding b;
  b.target = range.obj("Rifle").ref();
  b.class_name = "keles";
  b.operation = "AtesEt";
  range.runtime.queue_call(b, 0, false);
  range.frames(5);
  EXPECT_TRUE(range.rifle().atesEt);
  EXPECT_EQ(range.rifle().KalanMermi, 10);
  b.operation = "AtesKes";
  range.runtime.queue_call(b, 0, false);
  range.frame();
  EXPECT_FALSE(range.rifle().atesEt);
}

// Creation ------------------------------------------------------------------------------------

TEST(KelesCreation, FullMagazineWhateverTheSceneGaveAndLabelsShown) {
  Range range;
  EXPECT_EQ(range.rifle().KalanMermi, 10);  // the scene says 99
  EXPECT_EQ(range.label("TotalLabel"), "30");
  EXPECT_EQ(range.label("MagLabel"), "10");
  EXPECT_EQ(range.rifle().ekle.try_get(), &range.controller());
  // A second rifle that was never selected has not run its creation step.
  EXPECT_EQ(range.label("MagLabel2"), "-");
}

// Fire button -----------------------------------------------------------------------------------

TEST(KelesFire, HeldButtonFiresOnceAndAnEarlyPressFiresNothing) {
  Range range;
  keles& k = range.rifle();
  // The first list holds keys going down and the second keys going up. A key stays held through
  // later frames until it is named in the second list, which is why the frames(5) below count as
  // holding the button.
  range.frame({Key::Mouse0});
  EXPECT_EQ(k.KalanMermi, 9);
  EXPECT_EQ(range.label("MagLabel"), "9");
  EXPECT_EQ(range.plays("ShotSound"), 1);
  EXPECT_EQ(range.on<ParticleEffect>("Flash").play_count(), 1);
  EXPECT_EQ(range.on<AnimationComponent>("Rifle").last_requested(), "ak-47_animasyon");
  const double shot = range.now();

  range.frames(5);  // still held
  EXPECT_EQ(k.KalanMermi, 9);
  range.frame({}, {Key::Mouse0});

  // Checks the test's own timing: the tap that follows must still fall inside the interval.
  // Without this, a change in frame length or in the number of frames above could let the tap fire
  // legitimately and make the next expectation fail for the wrong reason.
  ASSERT_LT(range.now() + 2.0 / 60.0, shot + 0.25);
  range.tap(Key::Mouse0);  // inside the 0.25 s interval
  EXPECT_EQ(k.KalanMermi, 9);
  EXPECT_EQ(range.plays("ShotSound"), 1);

  // Waiting a full interval after the early press puts the next tap well past shot + 0.25, so it
  // fires and the count goes from 9 to 8.
  range.wait(0.25);
  range.tap(Key::Mouse0);
  EXPECT_EQ(k.KalanMermi, 8);
  EXPECT_EQ(range.plays("EmptySound"), 0);
}

TEST(KelesFire, LastCartridgeSoundsEmptyAndStartsAReloadInTheSameFrame) {
  Range range;
  keles& k = range.rifle();
  // With one cartridge left, a single press covers the whole chain: the shot takes the count to 0,
  // the empty sound plays and the reload starts, all within the next frame.
  k.KalanMermi = 1;
  range.frame({Key::Mouse0});
  EXPECT_EQ(k.KalanMermi, 0);
  EXPECT_EQ(range.plays("ShotSound"), 1);
  EXPECT_EQ(range.plays("EmptySound"), 1);
  // The reload's first step ran at once: it asks for the magazine-change state.
  EXPECT_EQ(range.on<AnimationComponent>("Rifle").last_requested(), "sarjor_degistir");
  range.frame({}, {Key::Mouse0});

  // The two waits bracket the reload delay. At 0.45 s nothing has moved, and by about 0.55 s the
  // refill has run: the magazine goes from 0 to 10 and the reserve from 30 to 20.
  range.wait(0.45);
  EXPECT_EQ(k.KalanMermi, 0);
  range.wait(0.1);
  EXPECT_EQ(k.KalanMermi, 10);  // "MermiYok": the magazine was empty
  EXPECT_EQ(k.ToplamMermi, 20);
  EXPECT_EQ(range.label("TotalLabel"), "20");
  EXPECT_EQ(range.label("MagLabel"), "10");
}

TEST(KelesFire, EmptyMagazineAndReservePressSoundsEmptyAndChangesNothing) {
  Range range;
  keles& k = range.rifle();
  k.KalanMermi = 0;
  k.ToplamMermi = 0;
  k.atesedebilirmi = false;  // the empty sound does not depend on the enable flag
  auto& anim = range.on<AnimationComponent>("Rifle");
  // The number of requests so far is kept as a baseline, so that only animations asked for by the
  // presses would show up as a difference.
  const int requests = anim.request_count();
  for (int i = 0; i < 3; ++i) range.tap(Key::Mouse0);
  // Longer than the reload delay, so a reload wrongly started by one of the presses would have
  // finished and shown in the counts.
  range.wait(1.0);
  EXPECT_EQ(range.plays("EmptySound"), 3);
  EXPECT_EQ(range.plays("ShotSound"), 0);
  EXPECT_EQ(anim.request_count(), requests);
  EXPECT_EQ(k.KalanMermi, 0);
  EXPECT_EQ(k.ToplamMermi, 0);
}

// With the clock stopped the interval after the first shot can't run out, so four taps cost one
// cartridge, 10 to 9. Once time runs again, 0.15 s is more than the 0.1 s interval and the next
// tap fires.
TEST(KelesFire, TimeScaleZeroLetsAtMostOneShotThrough) {
  Range range;
  keles& k = range.rifle();
  k.disaridanatesetmesiklik = 0.1f;
  range.runtime.clock().set_scale(0.0f);
  range.frame();
  for (int i = 0; i < 4; ++i) range.tap(Key::Mouse0);
  EXPECT_EQ(k.KalanMermi, 9);
  range.runtime.clock().set_scale(1.0f);
  range.wait(0.15);
  range.tap(Key::Mouse0);
  EXPECT_EQ(k.KalanMermi, 8);
}

// The shot by what it hits ----------------------------------------------------------------------

TEST(KelesShot, OutcomeFollowsTheTagOfTheHitObject) {
  struct Case {
    const char* target;  // nullptr: nothing on the line of fire
    float distance;
    float face;  // distance of the surface the ray meets
    std::size_t blood, impact;
  };
  const Case cases[] = {
      {nullptr, 0.0f, 0.0f, 0, 0}, {"Wall", 8.0f, 7.75f, 0, 1}, {"Zombie", 6.0f, 5.5f, 1, 0},
      {"Prop", 6.0f, 5.5f, 0, 0},  {"Boss", 6.0f, 5.0f, 1, 1},  {"Wall", 25.0f, 24.75f, 0, 0},  // beyond menzil 20
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.target ? c.target : "nothing") + " at " + std::to_string(c.distance));
    // A new range for each row keeps copies, cartridges and placed targets of one case out of the
    // next, so the expected numbers are absolute counts.
    Range range;
    if (c.target) range.put_ahead(c.target, c.distance);
    range.frame({Key::Mouse0});
    EXPECT_EQ(range.rifle().KalanMermi, 9);
    EXPECT_EQ(range.copies("BloodTemplate").size(), c.blood);
    EXPECT_EQ(range.copies("ImpactTemplate").size(), c.impact);
    // Every shot spawns the bullet at the muzzle, hit or miss.
    const auto bullets = range.copies("BulletTemplate");
    ASSERT_EQ(bullets.size(), 1u);
    EXPECT_LT(glm::distance(bullets[0]->position(), range.obj("Muzzle").position()), 1e-4f);
    // Marks face back along the surface normal, towards the player.
    for (const char* mark : {"BloodTemplate", "ImpactTemplate"}) {
      // Rows that expect no mark give an empty list here and the body doesn't run. The count
      // checks above are what cover those rows.
      for (SceneObject* copy : range.copies(mark)) {
        EXPECT_NEAR(copy->position().z, c.face, 1e-3f);
        EXPECT_NEAR(copy->forward().z, -1.0f, 1e-4f);
      }
    }
  }
}

TEST(KelesShot, BulletFliesAt250AlongTheMuzzle) {
  Range range;
  // The muzzle is turned in both pitch and yaw, so a bullet sent along a world axis or along the
  // player's view would miss the expected vector.
  range.obj("Muzzle").set_rotation(euler_degrees({-10.0f, 15.0f, 0.0f}));
  range.frame({Key::Mouse0});
  range.frame();  // the copy's creation step
  SceneObject& bullet = *range.copies("BulletTemplate").at(0);
  const Vec3 v = bullet.find<RigidBody>()->velocity();
  const Vec3 expected = range.obj("Muzzle").forward() * 250.0f;
  EXPECT_LT(glm::distance(v, expected), 1e-2f) << v.x << " " << v.y << " " << v.z;
}

TEST(KelesShot, PropIsPushedAwayWithAForceOverOnePhysicsStep) {
  Range range;
  range.put_ahead("Prop", 6.0f);
  range.frame({Key::Mouse0});
  range.frame();
  // -200 x normal (0, 0, -1) for 0.02 s on a mass of 2.
  const Vec3 v = range.on<RigidBody>("Prop").velocity();
  // The force is 200 along +z, so the speed gained is 200 x 0.02 / 2 = 2.
  EXPECT_NEAR(v.z, 2.0f, 1e-3f);
  EXPECT_NEAR(v.x, 0.0f, 1e-4f);
  range.frames(10);
  EXPECT_NEAR(range.on<RigidBody>("Prop").velocity().z, 2.0f, 1e-3f);  // once, not every frame
}

TEST(KelesShot, ZombieAt100DiesOnTheFourthHitAndScoresOnce) {
  Range range;
  range.put_ahead("Zombie", 6.0f);
  dusman& z = range.on<dusman>("Zombie");
  for (int hit = 1; hit <= 4; ++hit) {
    range.tap(Key::Mouse0);
    // Longer than the 0.25 s interval, so that every tap in the loop is a real shot. Health goes
    // 75, 50, 25, 0, and the score changes only on the hit that brings it to 0.
    range.wait(0.3);
    EXPECT_FLOAT_EQ(z.health, 100.0f - 25.0f * hit) << hit;
    EXPECT_EQ(range.controller().skor, hit == 4 ? 1 : 0) << hit;
  }
  EXPECT_EQ(range.label("ScoreLabel"), "1");
  EXPECT_EQ(range.plays("Zombie", 0), 1);  // the death sound
  // A dying zombie is hit again and, by the zombie's own rule, scores again.
  range.tap(Key::Mouse0);
  EXPECT_FLOAT_EQ(z.health, -25.0f);
  EXPECT_EQ(range.controller().skor, 2);
}

TEST(KelesShot, BossTakesOneHitAndShowsBothEffectsAtOnePoint) {
  Range range;
  range.put_ahead("Boss", 6.0f);
  range.tap(Key::Mouse0);
  EXPECT_FLOAT_EQ(range.on<boss>("Boss").can, 75.0f);
  const auto blood = range.copies("BloodTemplate");
  const auto impact = range.copies("ImpactTemplate");
  ASSERT_EQ(blood.size(), 1u);
  ASSERT_EQ(impact.size(), 1u);
  EXPECT_LT(glm::distance(blood[0]->position(), impact[0]->position()), 1e-5f);
  EXPECT_EQ(range.controller().skor, 0);
}

// Magazine refill ------------------------------------------------------------------------------

TEST(KelesRefill, TableOfModes) {
  // T, K and C are loaded into ToplamMermi, KalanMermi and SarjorKapasite before the refill, and
  // the _out values are what the first two must hold afterwards. The labels flag says whether the
  // refill is expected to rewrite both labels.
  struct Case {
    std::optional<std::string_view> mode;
    int T, K, C;
    int T_out, K_out;
    bool labels;
  };
  // A MermiVar refill moves the smaller of the free space and the reserve. With T=20, K=2 and C=10
  // it moves 8, leaving 12 and 10; with T=5 and K=2 all 5 move, leaving 0 and 7.
  const Case cases[] = {
      {"MermiVar", 5, 2, 10, 0, 7, true},                                              // the reserve runs out
      {"MermiVar", 20, 2, 10, 12, 10, true},                                           // T > C
      {"MermiVar", 9, 3, 10, 2, 10, true},                                             // T <= C but T + K > C
      {"MermiVar", 8, 2, 10, 0, 10, true},                                             // T + K = C
      {"MermiYok", 20, 0, 10, 10, 10, true},   {"MermiYok", 10, 0, 10, 0, 10, true},   // T = C is not T > C
      {"MermiYok", 4, 0, 10, 0, 4, true},      {"NormalYaz", 23, 4, 10, 23, 4, true},  // counts stay; labels refreshed
      {std::nullopt, 20, 2, 10, 20, 2, false},                                         // no mode at all
      {"mermivar", 20, 2, 10, 20, 2, false},                                           // compared exactly
      {"", 20, 2, 10, 20, 2, false},
  };
  Range range;
  keles& k = range.rifle();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.mode ? *c.mode : "(none)") + " T=" + std::to_string(c.T) + " K=" + std::to_string(c.K));
    k.ToplamMermi = c.T;
    k.KalanMermi = c.K;
    k.SarjorKapasite = c.C;
    // A marker no refill would write. It separates a label that was refreshed with an unchanged
    // count, as in the NormalYaz row, from one that was left alone.
    range.on<HudLabel>("TotalLabel").text = "old";
    range.on<HudLabel>("MagLabel").text = "old";
    RefillAccess::refill(k, c.mode);
    EXPECT_EQ(k.ToplamMermi, c.T_out);
    EXPECT_EQ(k.KalanMermi, c.K_out);
    EXPECT_EQ(range.label("TotalLabel"), c.labels ? std::to_string(c.T_out) : "old");
    EXPECT_EQ(range.label("MagLabel"), c.labels ? std::to_string(c.K_out) : "old");
  }
}

// Reload -----------------------------------------------------------------------------------------

TEST(KelesReload, KeyRWithAFullMagazineOrNoReserveDoesNothing) {
  for (int reserve : {30, 0}) {
    SCOPED_TRACE(reserve);
    Range range;
    keles& k = range.rifle();
    k.ToplamMermi = reserve;
    // Room in the magazine makes the missing reserve the only reason to refuse. In the other pass
    // the magazine is full and the reserve is 30, so each condition is tested by itself.
    if (reserve == 0) k.KalanMermi = 3;
    auto& anim = range.on<AnimationComponent>("Rifle");
    const int requests = anim.request_count();
    range.tap(Key::R);
    range.wait(1.0);
    EXPECT_EQ(anim.request_count(), requests);
    EXPECT_EQ(k.ToplamMermi, reserve);
    EXPECT_EQ(k.KalanMermi, reserve == 0 ? 3 : 10);
  }
}

TEST(KelesReload, HeldKeyOverlapsReloadsThatMoveCartridgesOnce) {
  Range range;
  keles& k = range.rifle();
  k.KalanMermi = 4;
  range.frame({Key::R});
  const double start = range.now();
  // The first refill must not come early, however many reloads have been started by the held key.
  while (range.now() < start + 0.45) {
    range.frame();
    ASSERT_EQ(k.KalanMermi, 4);
  }
  range.wait(0.6);  // R held a second in all: sixty routines
  // The first refill to finish moves 10 - 4 = 6 cartridges, so the reserve drops from 30 to 24.
  // Later ones find a full magazine and move none.
  EXPECT_EQ(k.KalanMermi, 10);
  EXPECT_EQ(k.ToplamMermi, 24);
  range.frame({}, {Key::R});
  // Lets the routines started just before the release run out before the reserve is checked again.
  range.wait(1.0);
  EXPECT_EQ(k.ToplamMermi, 24);
}

// The amount is worked out when the wait ends, not when R is pressed. Three shots bring the
// magazine from 4 to 1, so 9 cartridges move and the reserve ends at 21; an amount fixed at the
// key press would have been 6.
TEST(KelesReload, ShotsDuringTheWaitAreCountedByTheSecondStep) {
  Range range;
  keles& k = range.rifle();
  k.disaridanatesetmesiklik = 0.0f;
  k.KalanMermi = 4;
  range.tap(Key::R);
  for (int i = 0; i < 3; ++i) range.tap(Key::Mouse0);
  EXPECT_EQ(k.KalanMermi, 1);
  range.wait(0.5);
  EXPECT_EQ(k.KalanMermi, 10);
  EXPECT_EQ(k.ToplamMermi, 21);
}

// Deactivating the rifle drops the pending reload instead of pausing it: a full second after
// switching back, the counts are still 4 and 30.
TEST(KelesReload, WeaponSwitchDuringTheWaitMovesNone) {
  Range range;
  keles& k = range.rifle();
  k.KalanMermi = 4;
  range.tap(Key::R);
  range.tap(Key::Alpha2);
  EXPECT_FALSE(range.obj("Rifle").active_in_scene());
  EXPECT_EQ(range.label("MagLabel2"), "5");  // the second rifle's creation step ran
  range.wait(1.0);
  range.tap(Key::Alpha1);
  range.wait(1.0);
  EXPECT_EQ(k.KalanMermi, 4);
  EXPECT_EQ(k.ToplamMermi, 30);
}

TEST(KelesReload, TimeScaleZeroHoldsTheCartridgesUntilTimeRunsAgain) {
  Range range;
  keles& k = range.rifle();
  k.KalanMermi = 4;
  range.tap(Key::R);
  range.runtime.clock().set_scale(0.0f);
  // Far more frames than the reload needs at normal speed, which shows that the wait follows
  // scaled time and not the number of frames.
  range.frames(120);
  EXPECT_EQ(k.KalanMermi, 4);
  range.runtime.clock().set_scale(1.0f);
  range.wait(0.5);
  EXPECT_EQ(k.KalanMermi, 10);
  EXPECT_EQ(k.ToplamMermi, 24);
}

// Robustness -----------------------------------------------------------------------------------

TEST(KelesMissingReferences, EveryReferenceEmptyRunsWithKeysPressed) {
  Range range(range_variant("empty_rifle", [](nlohmann::json& j) {
    auto& rifle = j["objects"][1]["children"][0]["children"][1];
    // The rifle is reached by position in the scene's JSON, so a reordered scene would otherwise
    // have another object's fields emptied without notice.
    ASSERT_EQ(rifle["name"], "Rifle");
    // References are stored as strings in the scene data, so turning every string field to null
    // empties them while numbers and flags keep their values.
    for (auto& [name, value] : rifle["behaviours"][0]["fields"].items()) {
      if (value.is_string()) value = nullptr;
    }
  }));
  range.put_ahead("AmmoBox", 2.0f);
  for (int f = 0; f < 200; ++f) {
    const Key keys[] = {Key::Mouse0, Key::R, Key::E};
    // Each frame presses one key and releases the one pressed the frame before: at f = 1, R goes
    // down and Mouse0 comes up. Fire, reload and pick-up are thus each pressed afresh every third
    // frame.
    range.frame({keys[f % 3]}, {keys[(f + 2) % 3]});
  }
  // The creation step ended at `obje`, and every later step at its first missing reference.
  EXPECT_EQ(range.rifle().KalanMermi, 99);
  // Still the starting reserve: neither the reload key nor the ammunition box has changed it.
  EXPECT_EQ(range.rifle().ToplamMermi, 30);
  EXPECT_TRUE(range.obj("AmmoBox").active_in_scene());
}

}  // namespace
}  // namespace horde::weapons_test
