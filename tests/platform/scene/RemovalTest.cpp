// Removal: at the end of the frame, or after a delay of game time.

#include <gtest/gtest.h>

#include "support/CoreRuntime.h"

namespace horde::testing {
namespace {

TEST(Removal, TakesEffectAtTheEndOfTheFrame) {
  auto rt = open_fixture("lifecycle.json");
  run_frames(*rt, 1);
  auto& root = behaviour_on(*rt, "Root");
  Ref<SceneObject> grand = object_named(*rt, "Grand").ref();
  Ref<SceneObject> child_ref = object_named(*rt, "Child").ref();
  bool seen_after_remove = false;
  // Root runs before Child: it removes the subtree, then the child still runs this frame.
  root.on_update_fn = [&](CoreProbe& p) {
    if (p.updates == 2) {
      p.scene_of().remove(*grand);
      p.scene_of().remove(*grand);  // twice is the same as once
      seen_after_remove = p.scene_of().find_by_name("Child").valid();
    }
  };
  run_frames(*rt, 1);
  EXPECT_TRUE(seen_after_remove);
  // The child is gone now, so its journal tells what it did.
  EXPECT_EQ(journal_count("child.update"), 2) << "removed objects run until the frame ends";
  EXPECT_FALSE(grand.valid());
  EXPECT_FALSE(child_ref.valid());  // children go with their parent
  EXPECT_FALSE(rt->scene()->find_by_name("Parent").valid());
  EXPECT_EQ(journal_count("child.disable"), 1);
  for (const auto& o : rt->scene()->objects()) EXPECT_NE(o->name(), "Child");
  run_frames(*rt, 2);
  EXPECT_EQ(behaviour_on(*rt, "Root").updates, 4);
}

TEST(Removal, AfterADelayOfGameTime) {
  auto rt = open_fixture("lifecycle.json");
  run_frames(*rt, 1);  // now 0.1
  Ref<SceneObject> root = object_named(*rt, "Root").ref();
  rt->scene()->remove(*root, 0.25);
  run_frames(*rt, 2);  // now 0.3
  EXPECT_TRUE(root.valid());
  run_frames(*rt, 1);  // now 0.4
  EXPECT_FALSE(root.valid());
  EXPECT_EQ(journal_count("root.disable"), 1);
}

TEST(Removal, ADelayedRemovalOfAnObjectAlreadyRemovedIsHarmless) {
  auto rt = open_fixture("lifecycle.json");
  run_frames(*rt, 1);
  Ref<SceneObject> child = object_named(*rt, "Child").ref();
  rt->scene()->remove(*child, 0.15);
  rt->scene()->remove(object_named(*rt, "Grand"));
  run_frames(*rt, 4);
  EXPECT_FALSE(child.valid());
  EXPECT_EQ(journal_count("child.disable"), 1);
}

}  // namespace
}  // namespace horde::testing
