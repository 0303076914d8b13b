// The pointer as the dump tells it, headless: free while a screen with buttons is up, captured
// for looking otherwise; and the player does not walk while it is free.

#include <gtest/gtest.h>

#include "platform/SceneObject.h"
#include "support/Play.h"

namespace horde::testing {
namespace {

TEST(Pointer, FreeOnScreensWithButtonsCapturedInPlayAndThePlayerStaysPutMeanwhile) {
  PlaySession play(HORDE_CONTENT_DIR);
  play.runtime.open_scene(0);
  EXPECT_TRUE(play.runtime.pointer_visible()) << "main menu";

  play.runtime.open_scene(1);
  play.frame();
  EXPECT_FALSE(play.runtime.pointer_visible()) << "playing";

  play.tap(Key::Alpha0);  // the winner screen, with its buttons
  EXPECT_TRUE(play.runtime.pointer_visible()) << "winner screen";
  play.runtime.clock().set_scale(1.0f);  // even if time ran on, the player is not steered
  const Vec3 at = play.obj("Player").position();
  play.frame({Key::W});
  play.frames(30);
  EXPECT_EQ(play.obj("Player").position(), at);

  play.call("Controller", "kontrol", "Restartla");
  play.frame();
  EXPECT_FALSE(play.runtime.pointer_visible()) << "playing again";
  play.frames(30);  // W is still held
  EXPECT_GT(play.obj("Player").position().z, at.z + 1.0f);
}

// The second level's way back to the menu asks for the pointer; that wish ends with the menu.
TEST(Pointer, TheSecondLevelsMenuPathLeavesNothingBehindInTheNextLevel) {
  PlaySession play(HORDE_CONTENT_DIR);
  play.runtime.open_scene(2);
  play.frames(9);
  play.tap(Key::Alpha0);  // the winner screen: time stands still
  ASSERT_EQ(play.scale(), 0.0f);
  play.call("Controller", "kontrol2", "AnaMenu");
  ASSERT_EQ(play.runtime.active_scene_index(), 0);
  EXPECT_TRUE(play.runtime.pointer_visible()) << "the main menu";
  play.frames(30);
  play.call("Menu", "oyun", "OyunaBasla");
  ASSERT_EQ(play.runtime.active_scene_index(), 1);
  play.frames(20);

  EXPECT_FALSE(play.runtime.pointer_visible()) << "captured for play again";
  EXPECT_FALSE(play.runtime.screen_with_buttons());
  EXPECT_EQ(play.scale(), 1.0f);
  const Vec3 at = play.obj("Player").position();
  play.frame({Key::W});
  play.frames(59);
  play.frame({}, {Key::W});
  EXPECT_NEAR(play.obj("Player").position().z - at.z, 5.0f, 0.2f) << "W walks a second at 5 m/s";
}

}  // namespace
}  // namespace horde::testing
