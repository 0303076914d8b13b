// Every weapon class on one rig, as tables where the classes differ: their registry entries,
// the strike by what it hits, the fire button and the empty magazine, automatic fire.

#include <ostream>
#include <string>
#include <vector>

#include "game/weapons/Arsenal.h"
#include "game/weapons/Declared.h"
#include "level/kontrol2.h"

namespace horde::weapons_test {
namespace {

// Registry ------------------------------------------------------------------------------------

struct Listing {
  const char* cls;
  // Every registered field name in declaration order, whatever its use. The comparison is exact,
  // so moving a field in a weapon class fails its row even when the set of names stays the same.
  std::vector<std::string> fields;
  std::string headings;  // heading@first field of its group
  // A subset of `fields`, in the same order: the names `declared` reports as state. For the sniper
  // this takes in the zoom fields `CamField`, `YaklasmaPov` and `sayi` as well.
  std::vector<std::string> state;
  bool firearm = true;  // has a magazine change to hear
};

// `Mermi_Cikis` and `Mermi` have to stay the last two entries, because the list for classes
// without a bullet visual is cut from the end of this one.
const std::vector<std::string> kAutomaticWithBullet = {"animatorum",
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
                                                       "ToplamMermi",
                                                       "SarjorKapasite",
                                                       "KalanMermi",
                                                       "ToplamMermi_Text",
                                                       "KalanMermi_Text",
                                                       "darbegucu",
                                                       "Mermi_Cikis",
                                                       "Mermi"};
// Drops the last two names and so leaves 21 of the 23. It has to be defined below the list it
// copies, since globals in one source file are initialised from top to bottom.
const std::vector<std::string> kAutomaticNoBullet(kAutomaticWithBullet.begin(), kAutomaticWithBullet.end() - 2);
// One string in the form `declared` builds: each group is its heading, an @, its first field and a
// space. The space after the last group is part of the comparison.
const std::string kFirearmHeadings =
    "AYARLAR@atesedebilirmi SESLER@atessesi EFEKTLER@AtesEffect DIGERLERI@benimcam SILAH AYARLARI@ToplamMermi ";
const std::vector<std::string> kSharedState = {"animatorum", "iceridenatesetmesikligi", "darbegucu"};
// Differs from the firearm list without a bullet by four names: no `SarjorDegistirme`,
// `mermibitti`, `mermiekle` or `AtesEffect`. That is why the melee effects heading starts at
// `Mermizi` instead.
const std::vector<std::string> kMelee = {"animatorum",
                                         "atesedebilirmi",
                                         "iceridenatesetmesikligi",
                                         "disaridanatesetmesiklik",
                                         "menzil",
                                         "atessesi",
                                         "Mermizi",
                                         "KanEffect",
                                         "benimcam",
                                         "ekle",
                                         "obje",
                                         "ToplamMermi",
                                         "SarjorKapasite",
                                         "KalanMermi",
                                         "ToplamMermi_Text",
                                         "KalanMermi_Text",
                                         "darbegucu"};

class Registry : public ::testing::TestWithParam<Listing> {};

TEST_P(Registry, FieldsInDeclaredOrderUnderTheFiveHeadingsAndOnlyTheReloadSoundAsAnOperation) {
  const Listing& want = GetParam();
  const ClassInfo* info = ClassRegistry::instance().find(want.cls);
  // An assertion rather than an expectation, because the next line dereferences the entry.
  ASSERT_NE(info, nullptr);
  const Declared got = declared(*info);
  EXPECT_EQ(got.fields, want.fields);
  EXPECT_EQ(got.headings, want.headings);
  EXPECT_EQ(got.state, want.state);
  // A firearm's one operation is for scene content: the reload state's event plays the sound.
  if (!want.firearm) {
    EXPECT_TRUE(info->operations.empty());
    return;
  }
  // Stops the test unless there is exactly one operation, so that reading index 0 below stays
  // within the vector.
  ASSERT_EQ(info->operations.size(), 1u);
  EXPECT_EQ(info->operations[0].name, "sarjordegistir");
  EXPECT_FALSE(info->operations[0].takes_int);
}

// The class name becomes the suffix of the test name, so each class may be listed only once and
// its name must hold nothing but letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Weapons, Registry,
    ::testing::Values(Listing{"Alien", kAutomaticWithBullet, kFirearmHeadings, kSharedState},
                      Listing{"Lazer", kAutomaticWithBullet, kFirearmHeadings, kSharedState},
                      Listing{"nah", kAutomaticNoBullet, kFirearmHeadings, kSharedState},
                      Listing{"pompali", kAutomaticNoBullet, kFirearmHeadings, kSharedState},
                      Listing{
                          "sniper",
                          {"animatorum",
                           "atesedebilirmi",
                           "iceridenatesetmesikligi",
                           "disaridanatesetmesiklik",
                           "menzil",
                           "Cross",
                           "Scope",
                           "atessesi",
                           "SarjorDegistirme",
                           "mermibitti",
                           "mermiekle",
                           "MermiCikarma",
                           "Durbunses",
                           "AtesEffect",
                           "Mermizi",
                           "KanEffect",
                           "benimcam",
                           "CamField",
                           "YaklasmaPov",
                           "sayi",
                           "ekle",
                           "obje",
                           "ToplamMermi",
                           "SarjorKapasite",
                           "KalanMermi",
                           "ToplamMermi_Text",
                           "KalanMermi_Text",
                           "darbegucu"},
                          kFirearmHeadings,
                          {"animatorum", "iceridenatesetmesikligi", "CamField", "YaklasmaPov", "sayi", "darbegucu"}},
                      Listing{"knife", kMelee,
                              "AYARLAR@atesedebilirmi SESLER@atessesi EFEKTLER@Mermizi DIGERLERI@benimcam "
                              "SILAH AYARLARI@ToplamMermi ",
                              kSharedState, false},
                      Listing{"nahnah", kMelee,
                              "AYARLAR@atesedebilirmi SESLER@atessesi EFEKTLER@Mermizi DIGERLERI@benimcam "
                              "SILAH AYARLARI@ToplamMermi ",
                              kSharedState, false}),
    [](const auto& info) { return std::string(info.param.cls); });

// What sets the classes apart ------------------------------------------------------------------

struct Row {
  const char* cls;
  const char* damage_source;  // the controller field copied into darbegucu
  // Has to agree with the controller's number in the fixture. Together with `damage_source` it
  // shows which value a class took, though the classes that share `KelesGuc` all expect 20.
  float damage;               // its value on the rig
  bool melee;
  bool held;  // the fire test: held (true) or a press
  // True when a shot on the last cartridge leads to a reload without key R: the magazine goes from
  // 0 to 10 and the total from 30 to 20.
  bool reloads_when_empty;
  const char* state;  // the animation state a left-button shot or attack asks for
  // Size of the force along the line of fire on a rigid body that is hit. 200 gives the prop of
  // mass 2 a speed of 200 * 0.02 / 2 = 2, and 2000 gives it 20.
  float push;
  // Whether a hit takes health from the boss and draws blood. `nah` has false, yet its hit still
  // leaves an impact effect there.
  bool boss;
  bool bullet;
};

// The order matters, because two suites below pick their rows by position: the firearms are the
// first six, with the one that fires per press in front, and the melee weapons come last. A new
// row has to go into the matching stretch and the offsets have to follow.
const Row kRows[] = {
    {"keles", "KelesGuc", 20.0f, false, false, true, "ak-47_animasyon", 200.0f, true, true},
    {"Alien", "KelesGuc", 20.0f, false, true, false, "ak-47_animasyon", 200.0f, true, true},
    {"Lazer", "LazerGuc", 25.0f, false, true, false, "ak-47_animasyon", 200.0f, true, true},
    {"nah", "KelesGuc", 20.0f, false, true, false, "ak-47_animasyon", 200.0f, false, false},
    {"pompali", "PompaliGuc", 50.0f, false, true, false, "pompikates", 1100.0f, true, false},
    {"sniper", "SniperGuc", 100.0f, false, true, false, "sniperates", 2000.0f, true, false},
    {"knife", "BicakGuc", 35.0f, true, true, false, "bicak", 50.0f, true, false},
    {"nahnah", "NahGuc", 45.0f, true, true, false, "nah", 50.0f, true, false},
};

// GoogleTest finds this overload by the type of its argument and prints the class name for a
// parameter. Without it a failure would show the raw bytes of the struct.
void PrintTo(const Row& row, std::ostream* os) { *os << row.cls; }
void PrintTo(const Listing& listing, std::ostream* os) { *os << listing.cls; }

std::string row_name(const ::testing::TestParamInfo<Row>& info) { return info.param.cls; }

class EveryWeapon : public ::testing::TestWithParam<Row> {};

TEST_P(EveryWeapon, DamageSourceShotStateAndBulletVisual) {
  const Row& row = GetParam();
  // The constructor already runs one frame, so the weapon's creation step is over and its damage
  // is filled in before the first check.
  Arsenal rig(row.cls);
  EXPECT_FLOAT_EQ(rig.field<float>("darbegucu"), row.damage);
  EXPECT_EQ(rig.strike().ekle.try_get(), &rig.controller());
  // Firearms start on a full magazine; melee weapons show what the scene gave them.
  EXPECT_EQ(rig.label("TotalLabel"), "30");
  // The wiring gives 3 cartridges and a capacity of 10. A firearm's creation step raises the 3 to
  // 10 without drawing on the total, which still reads 30, while a melee weapon keeps the 3.
  EXPECT_EQ(rig.label("MagLabel"), row.melee ? "3" : "10");

  // One frame is one shot here: a firearm goes from 10 to 9 and leaves the total alone, while a
  // melee attack plays its sound and state but uses no cartridge and no muzzle flash.
  rig.frame({Key::Mouse0});  // nothing on the line of fire
  EXPECT_EQ(rig.plays("ShotSound"), 1);
  EXPECT_EQ(rig.animator().last_requested(), row.state);
  EXPECT_EQ(rig.copies("BulletTemplate").size(), row.bullet ? 1u : 0u);
  EXPECT_EQ(rig.on<ParticleEffect>("Flash").play_count(), row.melee ? 0 : 1);
  EXPECT_EQ(rig.strike().KalanMermi, row.melee ? 3 : 9);
  EXPECT_EQ(rig.label("MagLabel"), row.melee ? "3" : "9");
  EXPECT_EQ(rig.label("TotalLabel"), "30");
}

TEST_P(EveryWeapon, StrikeByTheTagOfWhatItHits) {
  const Row& row = GetParam();
  struct Case {
    const char* target;
    float distance;
  };
  // The wiring sets `menzil` to 20 for the melee classes too, so a knife is expected to strike at
  // 6 and 8 units just as a rifle does.
  for (const Case c : {Case{"Zombie", 6.0f}, Case{"Prop", 6.0f}, Case{"Boss", 6.0f}, Case{"Wall", 8.0f}}) {
    SCOPED_TRACE(c.target);
    // A new rig for each target keeps copies, damage and the fire interval of one case out of the
    // next, and leaves just one target on the line of fire.
    Arsenal rig(row.cls);
    rig.put_ahead(c.target, c.distance);
    rig.frame({Key::Mouse0});
    const std::string target = c.target;
    // Blood and impact are not exclusive: a boss hit by a class that can hurt it leaves one of
    // each. A zombie leaves blood alone, and the prop leaves neither.
    const bool blood = target == "Zombie" || (target == "Boss" && row.boss);
    const bool impact = target == "Wall" || target == "Boss";
    EXPECT_EQ(rig.copies("BloodTemplate").size(), blood ? 1u : 0u);
    EXPECT_EQ(rig.copies("ImpactTemplate").size(), impact ? 1u : 0u);
    if (target == "Zombie") {
      // The fixture's zombie starts at 1000, so one rifle hit of 20 leaves 980 and one sniper hit
      // of 100 leaves 900.
      EXPECT_FLOAT_EQ(rig.on<dusman>("Zombie").health, 1000.0f - row.damage);
    }
    if (target == "Boss") {
      EXPECT_FLOAT_EQ(rig.on<boss>("Boss").can, row.boss ? 1000.0f - row.damage : 1000.0f);
    }
    if (target == "Prop") {
      // The push shows up as velocity only once physics has stepped, hence one more frame before
      // reading it.
      rig.frame();
      // -push x normal (0, 0, -1) over one physics step of 0.02 s on a mass of 2.
      EXPECT_NEAR(rig.on<RigidBody>("Prop").velocity().z, row.push * 0.02f / 2.0f, 1e-3f);
    }
  }
}

// The second level's reduced controller arms the weapons and takes their kills through the same
// seam; it holds no laser damage value, so a laser gun there is a fault of the scene that ends
// its creation step before the magazine is filled.
TEST_P(EveryWeapon, UnderTheSecondLevelsControllerArmsAndScoresOnIt) {
  const Row& row = GetParam();
  // The changes are made to the scene's JSON before it is opened, so the weapon meets the second
  // controller in its very first creation step.
  Arsenal rig(row.cls, [&](nlohmann::json& j) {
    for (auto& o : j["objects"]) {
      if (o["name"] == "Hud")
        o["children"].push_back({{"name", "ScoreLabel"}, {"components", {{{"type", "HudLabel"}}}}});
      // Health equal to the weapon's damage makes a single hit lethal, whichever class is under
      // test.
      if (o["name"] == "Zombie") o["behaviours"][0]["fields"]["health"] = row.damage;
      if (o["name"] != "Controller") continue;
      auto& b = o["behaviours"][0];
      b["class"] = "kontrol2";
      b["fields"].erase("LazerGuc");
      // Takes out the slot at index 5. The weapon under test sits in slot 0 and is not touched by
      // this.
      b["fields"]["silahlar"].erase(5);
      b["fields"]["Deger"] = "ScoreLabel";
    }
  });
  // This holds for the laser gun as well: the controller reference is set before the missing
  // damage value ends the creation step.
  EXPECT_EQ(rig.strike().ekle.try_get(), &rig.on<kontrol2>("Controller"));
  const bool armed = std::string(row.cls) != "Lazer";
  EXPECT_FLOAT_EQ(rig.field<float>("darbegucu"), armed ? row.damage : 0.0f);
  // A creation step that ended early never wrote the label, so it still shows the dash. Otherwise
  // the numbers are those of the first controller, 3 or 10.
  EXPECT_EQ(rig.label("MagLabel"), !armed ? "-" : row.melee ? "3" : "10");
  if (!armed) return;

  rig.put_ahead("Zombie", row.melee ? 1.5f : 6.0f);
  rig.frame({Key::Mouse0});
  // Damage minus damage is 0, and a zombie at 0 already counts as killed, as the score of 1 below
  // shows.
  EXPECT_LE(rig.on<dusman>("Zombie").health, 0.0f);
  EXPECT_EQ(rig.on<kontrol2>("Controller").skor, 1);
  EXPECT_EQ(rig.label("ScoreLabel"), "1");
  EXPECT_EQ(rig.copies("BulletTemplate").size(), row.bullet ? 1u : 0u);
}

TEST_P(EveryWeapon, EveryReferenceEmptyRunsWithKeysPressed) {
  Arsenal rig(GetParam().cls, [](nlohmann::json& j) {
    // The edit runs after the weapon has been inserted, so this path leads to the weapon's own
    // fields.
    auto& fields = j["objects"][1]["children"][0]["children"][0]["behaviours"][0]["fields"];
    for (auto& [name, value] : fields.items()) {
      // In the wiring table the string values are the names of scene objects, so this empties the
      // references and leaves the numbers and the fire flag as they were.
      if (value.is_string()) value = nullptr;
    }
  });
  rig.put_ahead("AmmoBox", 2.0f);
  const Key keys[] = {Key::Mouse0, Key::Mouse1, Key::R, Key::E};
  // Each frame presses one key and releases the one pressed a frame earlier: frame 1 presses the
  // right button and lets go of the left. Over 120 frames every key goes down 30 times.
  for (int f = 0; f < 120; ++f) rig.frame({keys[f % 4]}, {keys[(f + 3) % 4]});
  // The creation step ended at `obje`, and every later step at its first missing reference.
  EXPECT_EQ(rig.strike().KalanMermi, 3);
  // Neither shots nor key R may move cartridges while references are missing, and key E must not
  // use up the ammunition box in front of the player.
  EXPECT_EQ(rig.strike().ToplamMermi, 30);
  EXPECT_TRUE(rig.obj("AmmoBox").active_in_scene());
}

INSTANTIATE_TEST_SUITE_P(Weapons, EveryWeapon, ::testing::ValuesIn(kRows), row_name);

// The fire button and the empty magazine, for the firearms ------------------------------------

class EveryFirearm : public ::testing::TestWithParam<Row> {};

TEST_P(EveryFirearm, FireTestAndEmptyMagazine) {
  const Row& row = GetParam();
  {
    SCOPED_TRACE("three cartridges, no interval, the button held for ten frames");
    Arsenal rig(row.cls);
    rig.strike().disaridanatesetmesiklik = 0.0f;
    // Set after the rig is built, because the creation step has filled the magazine to 10 by then
    // and would overwrite a value given in the scene.
    rig.strike().KalanMermi = 3;
    rig.frame({Key::Mouse0});
    rig.frames(9);
    // Ten frames with three cartridges: a held weapon fires on frames 1 to 3 and sounds empty on
    // frames 3 to 10, which makes 8. A press weapon fires once and keeps two cartridges, so it
    // stays silent.
    EXPECT_EQ(rig.plays("ShotSound"), row.held ? 3 : 1);
    // Held: the shot that empties the magazine sounds empty, and so does every frame after it.
    EXPECT_EQ(rig.plays("EmptySound"), row.held ? 8 : 0);
  }
  {
    SCOPED_TRACE("the last cartridge, the button held for ten frames, then a second");
    Arsenal rig(row.cls);
    rig.strike().KalanMermi = 1;
    rig.frame({Key::Mouse0});
    rig.frames(9);
    // The release comes before the wait so that a held weapon stops sounding empty. With the
    // button still down the count would go on rising with every frame.
    rig.frame({}, {Key::Mouse0});
    rig.wait(1.0);
    EXPECT_EQ(rig.plays("ShotSound"), 1);
    // The held count is 10, since the shot on frame 1 already sounds empty and the nine frames
    // after it follow.
    EXPECT_EQ(rig.plays("EmptySound"), row.held ? 10 : 1);
    EXPECT_EQ(rig.strike().KalanMermi, row.reloads_when_empty ? 10 : 0);
    EXPECT_EQ(rig.strike().ToplamMermi, row.reloads_when_empty ? 20 : 30);
    // Key R still reloads every firearm.
    rig.tap(Key::R);
    rig.wait(0.6);
    // The weapon that reloaded by itself is full already and stays at 10. The others go from 0 to
    // 10 here.
    EXPECT_EQ(rig.strike().KalanMermi, 10);
  }
}

INSTANTIATE_TEST_SUITE_P(Weapons, EveryFirearm, ::testing::ValuesIn(std::begin(kRows), std::begin(kRows) + 6),
                         row_name);

// Automatic fire --------------------------------------------------------------------------------

class Automatic : public ::testing::TestWithParam<Row> {};

TEST_P(Automatic, IntervalOfATenthFiresAtMostTenASecondThenSoundsEmptyEveryFrame) {
  Arsenal rig(GetParam().cls);
  rig.strike().disaridanatesetmesiklik = 0.1f;
  // Fifteen shots at a tenth of a second last beyond the first second, so the limit of ten is
  // really tested before the magazine runs out.
  rig.strike().KalanMermi = 15;
  std::vector<double> shots;
  int sounded = 0;
  rig.frame({Key::Mouse0});
  const double start = rig.now();
  for (;;) {
    // Shots are noticed by the sound's play count rising, looked at once per frame, and each gets
    // the time of the frame it fell on.
    if (rig.plays("ShotSound") > sounded) {
      sounded = rig.plays("ShotSound");
      shots.push_back(rig.now());
    }
    // Checked after the recording above, so the shot that empties the magazine is in the list too.
    if (rig.strike().KalanMermi == 0) break;
    // Ends the test instead of looping forever if a weapon stops firing. Fifteen shots need about
    // 1.4 seconds at the shortest interval, well within the three allowed.
    ASSERT_LT(rig.now(), start + 3.0);
    rig.frame();
  }
  ASSERT_EQ(shots.size(), 15u);
  // A shot can only fall on a frame, so a gap may run over the tenth but not under it. The small
  // margin absorbs rounding in the clock.
  for (std::size_t i = 1; i < shots.size(); ++i) EXPECT_GT(shots[i] - shots[i - 1], 0.1 - 1e-6) << i;
  int in_first_second = 0;
  for (double t : shots) in_first_second += t < start + 1.0;
  // The first shot falls on `start` itself, so gaps of exactly 0.1 fit ten shots into the second,
  // at 0 to 0.9. Gaps stretched to the next frame may cost one, hence nine as the lower bound.
  EXPECT_LE(in_first_second, 10);
  EXPECT_GE(in_first_second, 9);

  const int empty = rig.plays("EmptySound");
  EXPECT_EQ(empty, 1);  // with the last shot
  // The button is still down from the first frame. The fire interval does not hold back the empty
  // sound, which rises by one on each of these 20 frames.
  for (int f = 1; f <= 20; ++f) {
    rig.frame();
    EXPECT_EQ(rig.plays("EmptySound"), empty + f);
  }
  EXPECT_EQ(rig.plays("ShotSound"), 15);
  // None of these classes reloads by itself, so the total is untouched after the magazine has run
  // dry.
  EXPECT_EQ(rig.strike().ToplamMermi, 30);
}

// Rows 1 to 5: skips `keles`, which needs a new press for each shot, and stops before the melee
// weapons.
INSTANTIATE_TEST_SUITE_P(Weapons, Automatic, ::testing::ValuesIn(std::begin(kRows) + 1, std::begin(kRows) + 6),
                         row_name);

}  // namespace
}  // namespace horde::weapons_test
