// The quality panel of the first level, the brightness effect and the touch layout's keys,
// headless on the real levels.

#include <gtest/gtest.h>

#include "frontend/Brightness.h"
#include "frontend/UIQualityManager.h"
#include "frontend/controllerQor.h"
#include "platform/Graphics.h"
#include "platform/ImageEffect.h"
#include "render/GraphicsAccess.h"
#include "render/ImageEffectBackend.h"
#include "support/Play.h"

namespace horde::testing {
namespace {

struct Level {
  PlaySession s{HORDE_CONTENT_DIR};
  explicit Level(int index = 1) { s.runtime.open_scene(index); }
  Dropdown& list(const char* name) { return s.on<Dropdown>(name); }
  QualitySettings& quality() { return s.runtime.quality(); }
};

TEST(QualityPanel, SetUpChoosesAndAppliesTheLastLevelAndOnlyFillsTheOtherLists) {
  Level l;
  l.quality().set_level(0);  // left high by an earlier level: the panel's set-up chooses the last
  const auto version = QualityAccess::version(l.quality());
  l.s.frame();  // creation: the lists fill, the quality list's selection is queued
  EXPECT_EQ(l.list("QualityList").entries, (std::vector<std::string>{"Ultra", "High", "Medium", "Low"}));
  EXPECT_EQ(l.list("QualityList").selected, 3);
  EXPECT_EQ(l.quality().level(), 0) << "the listener runs at the next frame's start";
  l.s.frame();
  EXPECT_EQ(l.quality().level(), 3);
  EXPECT_EQ(l.quality().active().render_scale, 0.5f) << "applied with its costly changes";
  EXPECT_GT(QualityAccess::version(l.quality()), version);

  // What a player reads: each profile's label, not the name the scene refers to it by. The level's
  // own look comes first, so the entry shown before any choice is the look that is drawn.
  EXPECT_EQ(l.list("ProfileList").entries, (std::vector<std::string>{"Dusk", "Neutral", "Warm", "Cold", "Noir"}));
  EXPECT_EQ(l.list("DetailList").entries, (std::vector<std::string>{"None", "Sparse", "Normal", "Dense"}));
  EXPECT_EQ(l.list("ShapeList").entries.size(), 4u);
  const Terrain& hills = l.s.on<Terrain>("Hills");
  const PostProcessVolume& volume = l.s.on<PostProcessVolume>("PostVolume");
  for (const char* name : {"ProfileList", "DetailList", "ShapeList"}) EXPECT_EQ(l.list(name).selected, 0) << name;
  // Entry 0 is shown but not applied: the scene's own values stay.
  EXPECT_EQ(hills.applied_detail_density(), 0.6f);
  EXPECT_EQ(hills.applied_pixel_error(), 5.0f);
  EXPECT_EQ(TerrainAccess::flushes(hills), 2u) << "the scene's two values, and nothing since";
  EXPECT_EQ(volume.profile()->profile_name(), "LookDusk");
}

// The look list opens on its first entry without applying it, so in each level that entry names
// the look the level draws.
TEST(QualityPanel, TheLookListOpensOnTheLevelsOwnLook) {
  for (int index : {1, 2}) {
    Level l(index);
    l.s.frame();
    const PostProcessProfile* own = l.s.on<PostProcessVolume>("PostVolume").shared_profile.try_get();
    ASSERT_NE(own, nullptr) << "level " << index;
    ASSERT_FALSE(l.list("ProfileList").entries.empty()) << "level " << index;
    EXPECT_EQ(l.list("ProfileList").entries[0], own->display_name()) << "level " << index;
    EXPECT_EQ(l.list("ProfileList").selected, 0) << "level " << index;
  }
}

TEST(QualityPanel, ChoosingTheSelectedEntryCallsNothingAndOtherEntriesApply) {
  Level l;
  l.s.frames(2);
  Terrain& hills = l.s.on<Terrain>("Hills");
  const auto flushes = TerrainAccess::flushes(hills);
  const auto version = QualityAccess::version(l.quality());
  l.list("DetailList").select(0);
  l.list("QualityList").select(3);
  l.s.frame();
  EXPECT_EQ(TerrainAccess::flushes(hills), flushes) << "entry 0 needs another entry chosen first";
  EXPECT_EQ(QualityAccess::version(l.quality()), version);

  l.list("DetailList").select(3);
  l.list("ShapeList").select(2);
  l.list("ProfileList").select(3);
  l.list("QualityList").select(3);  // Low, listed last: it is already chosen, so nothing changes
  l.list("QualityList").select(2);
  l.list("QualityList").select(3);
  l.s.frame();
  EXPECT_EQ(hills.applied_detail_density(), 1.0f);
  EXPECT_EQ(hills.applied_pixel_error(), 15.0f);
  EXPECT_EQ(TerrainAccess::flushes(hills), flushes + 2);
  EXPECT_EQ(l.s.on<PostProcessVolume>("PostVolume").profile()->profile_name(), "ProfileCold")
      << "the own profile wins over the shared one";
  EXPECT_EQ(l.s.on<PostProcessVolume>("PostVolume").shared_profile.try_get()->profile_name(), "LookDusk");
  EXPECT_EQ(l.quality().level(), 3);
  EXPECT_FALSE(l.quality().active().shadows) << "the low level draws no shadows";
  EXPECT_EQ(l.quality().active().render_scale, 0.5f);

  // The level outlives a scene load (the menu has no panel to choose again).
  l.quality().set_level(0);
  l.s.runtime.open_scene(0);
  l.s.frames(2);
  EXPECT_EQ(l.quality().level(), 0);
}

TEST(QualityPanel, WithASingleLevelTheSetUpSelectionAppliesNothing) {
  Level l;
  QualityLevel only;
  only.name = "Only";
  QualityAccess::set_levels(l.quality(), {only});
  const auto version = QualityAccess::version(l.quality());
  l.s.frames(3);
  EXPECT_EQ(l.list("QualityList").entries, std::vector<std::string>{"Only"});
  EXPECT_EQ(l.list("QualityList").selected, 0);
  EXPECT_EQ(QualityAccess::version(l.quality()), version) << "SetQuality was never called";
}

TEST(QualityPanel, KeyOTwiceRestoresThePanel) {
  Level l;
  l.s.frames(2);
  Canvas& panel = l.s.on<Canvas>("QualityPanel");
  for (const bool start : {false, true}) {
    panel.enabled = start;
    l.s.tap(Key::O);
    EXPECT_EQ(panel.enabled, !start);
    EXPECT_EQ(l.s.runtime.pointer_visible(), !start) << "a shown panel frees the pointer";
    l.s.tap(Key::O);
    EXPECT_EQ(panel.enabled, start);
    EXPECT_TRUE(l.s.obj("QualityPanel").active_self()) << "only the canvas flips: the behaviour keeps running";
  }
}

TEST(BrightnessEffect, OwnsOneMaterialMadeOnTheFirstFrameDestroyedOnDisableAndMadeAgain) {
  PlaySession s{HORDE_CONTENT_DIR};
  s.runtime.open_scene_file(std::filesystem::path(HORDE_FIXTURES_DIR) / "frontend" / "effects.json", 1);
  const int alive = render::materials_alive();
  Brightness& effect = s.on<Brightness>("Eye");
  EXPECT_EQ(effect.m_Material, nullptr);
  s.frame();
  ASSERT_NE(effect.m_Material, nullptr) << "made on the first drawn frame";
  EXPECT_TRUE(effect.m_Material->hidden && effect.m_Material->not_saved);
  EXPECT_EQ(effect.m_Material->get_float("_Brightness"), 1.0f);
  EXPECT_EQ(render::materials_alive(), alive + 1) << "the effects without a runnable shader made none";
  EXPECT_FALSE(s.on<Brightness>("NoShader").enabled()) << "a missing shader disables it at creation";
  EXPECT_FALSE(s.on<Brightness>("EmptyShader").enabled()) << "so does one that cannot run";

  // The value is read anew every frame and reaches the pass the renderer will draw.
  effect.brightness = 1.7f;
  s.frame();
  EXPECT_EQ(effect.m_Material->get_float("_Brightness"), 1.7f);
  const auto& passes = RunningScene::of(*s.runtime.scene()).image_passes();
  ASSERT_EQ(passes.size(), 1u) << "the view camera's effect only";
  EXPECT_EQ(passes[0].floats.at("_Brightness"), 1.7f);

  const std::uint64_t first = effect.m_Material->serial();
  effect.set_enabled(false);
  EXPECT_EQ(effect.m_Material, nullptr) << "destroyed at once, not at the end of the frame";
  EXPECT_EQ(render::materials_alive(), alive);
  s.frame();
  EXPECT_EQ(effect.m_Material, nullptr) << "a disabled effect is not called";
  EXPECT_TRUE(RunningScene::of(*s.runtime.scene()).image_passes().empty()) << "the image passes unchanged";
  effect.set_enabled(true);
  s.frame();
  ASSERT_NE(effect.m_Material, nullptr);
  EXPECT_NE(effect.m_Material->serial(), first) << "a new material";

  s.obj("Eye").set_active(false);
  EXPECT_EQ(effect.m_Material, nullptr) << "deactivating the object disables it too";
  s.runtime.open_scene(0);
  EXPECT_EQ(render::materials_alive(), alive) << "nothing outlives the scene";
}

TEST(BrightnessEffect, TheSliderSetsItAndTheChoiceOutlivesASceneLoad) {
  Level l;
  l.s.frames(2);
  Brightness& effect = l.s.on<Brightness>("PlayerCamera");
  ASSERT_TRUE(effect.enabled());
  l.s.on<Slider>("BrightnessSlider").move(0.5f);
  l.s.frame();
  EXPECT_EQ(effect.brightness, 0.5f);
  EXPECT_EQ(effect.m_Material->get_float("_Brightness"), 0.5f);
  l.s.on<Slider>("BrightnessSlider").move(9.0f);
  l.s.frame();
  EXPECT_EQ(effect.brightness, 2.0f) << "the slider's range is 0.5 to 2";

  l.s.runtime.open_scene(2);
  l.s.frames(2);
  EXPECT_EQ(l.s.on<Brightness>("PlayerCamera").brightness, 2.0f) << "the second level starts at the chosen value";
  l.s.runtime.set_setting("brightness", 1.25f);  // as the settings screen's slider does
  l.s.frame();
  EXPECT_EQ(l.s.on<Brightness>("PlayerCamera").brightness, 1.25f);
  EXPECT_EQ(l.s.on<Slider>("BrightnessSlider").value, 1.25f);
}

// Touch buttons press the keyboard's keys, so the rifle fires by touch with no change to it.
TEST(TouchLayout, ActionButtonsPressTheKeysTheKeyboardDoes) {
  Level l;
  l.s.frames(2);
  EXPECT_FALSE(l.s.on<Canvas>("TouchControls").enabled) << "hidden until touch is seen or asked for";
  l.s.runtime.set_touch_controls(true);
  EXPECT_TRUE(l.s.on<Canvas>("TouchControls").enabled);
  EXPECT_FALSE(l.s.runtime.pointer_visible()) << "the layout is play, not a screen";

  const auto magazine = [&] { return l.s.label("KelesKalanMermi"); };
  l.s.frame();
  const std::string full = magazine();
  Button& fire = l.s.on<Button>("TouchFire");
  fire.press();
  l.s.frame();
  EXPECT_TRUE(l.s.runtime.input().held(Key::Mouse0));
  fire.release();
  l.s.frame();
  EXPECT_FALSE(l.s.runtime.input().held(Key::Mouse0));
  EXPECT_NE(magazine(), full) << "a cartridge went";

  // A slot button switches weapons as its key does; walking and firing go together.
  l.s.on<Button>("TouchSlot2").press();
  l.s.on<Button>("TouchForward").press();
  l.s.frame();
  l.s.on<Button>("TouchSlot2").release();
  EXPECT_TRUE(l.s.obj("Alien").active_self());
  const Vec3 start = l.s.obj("Player").position();
  l.s.on<Button>("TouchFire").press();
  l.s.frames(30);
  l.s.on<Button>("TouchFire").release();
  l.s.on<Button>("TouchForward").release();
  l.s.frame();
  EXPECT_GT(glm::length(l.s.obj("Player").position() - start), 3.0f);
  EXPECT_FALSE(l.s.on<controllerQor>("TouchControls").isForward);
}

}  // namespace
}  // namespace horde::testing
