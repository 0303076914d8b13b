// The screens' sounds: clicks as buttons and lists are used (and so as a replay repeats them),
// hovers heard but kept out of the dump, the touch layout silent.

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/Audio.h"
#include "platform/Ui.h"
#include "scene/InterfaceSounds.h"
#include "support/CoreRuntime.h"
#include "ui/UiAction.h"

namespace horde {
namespace {

using testing::object_named;

TEST(InterfaceSounds, ClicksAreCountedHoversHeardOnceEachAndTheTouchLayoutIsSilent) {
  auto runtime = testing::make_runtime();
  runtime->open_scene_file(std::filesystem::path(HORDE_FIXTURES_DIR) / "world/interface_sounds.json");
  runtime->frame(FrameInput(1.0f / 60.0f));
  auto click = [&](const char* name, UiAction::Kind kind = UiAction::Kind::Click, int value = 0) {
    UiAction a;
    a.kind = kind;
    a.object = object_named(*runtime, name).id();
    a.name = name;
    a.value = value;
    EXPECT_EQ(runtime->apply_ui_action(a), "");
    runtime->frame(FrameInput(1.0f / 60.0f));
  };
  const auto plays = [&](const char* name) { return object_named(*runtime, name).find<SoundSource>()->play_count(); };
  InterfaceSounds& sounds = *object_named(*runtime, "Sounds").find<InterfaceSounds>();

  click("Go");
  click("Pick", UiAction::Kind::Choose, 1);
  click("Pick", UiAction::Kind::Choose, 1);  // the entry it has already: nothing chosen
  EXPECT_EQ(plays("Click"), 2);
  click("Fire");
  click("Fire", UiAction::Kind::Press);
  click("Fire", UiAction::Kind::Release);
  EXPECT_EQ(plays("Click"), 2) << "the touch layout's FIRE is play, not a menu";
  EXPECT_EQ(sounds.clicks(), 2);

  // Onto a control, staying on it, off and on again: two hovers, none counted as a play.
  sounds.hovered(7);
  sounds.hovered(7);
  sounds.hovered(0);
  sounds.hovered(7);
  EXPECT_EQ(sounds.hovers(), 2);
  EXPECT_EQ(plays("Hover"), 0);
}

}  // namespace
}  // namespace horde
