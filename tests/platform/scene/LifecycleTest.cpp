// Creation, per-frame steps and the active flag on a running scene: what runs when, and what a
// change of the flag ends.

#include <gtest/gtest.h>

#include <algorithm>

#include "support/CoreRuntime.h"
#include "time/RoutineScheduler.h"

namespace horde::testing {
namespace {

std::ptrdiff_t first_index(const std::string& entry) {
  auto it = std::find(journal().begin(), journal().end(), entry);
  return it == journal().end() ? -1 : it - journal().begin();
}

TEST(Lifecycle, CreationRunsOnceAndBeforeTheFirstUpdate) {
  auto rt = open_fixture("lifecycle.json");
  run_frames(*rt, 3);
  auto& root = behaviour_on(*rt, "Root");
  EXPECT_EQ(root.creates, 1);
  EXPECT_EQ(root.updates, 3);
  EXPECT_EQ(root.create_frame, 1);
  EXPECT_EQ(root.first_update_frame, 1);
  // All creation steps of a frame come before its per-frame steps.
  const std::vector<std::string> frame1(journal().begin(), journal().begin() + 4);
  EXPECT_EQ(frame1, (std::vector<std::string>{"root.create", "child.create", "root.update", "child.update"}));

  // An object that starts inactive runs nothing, not even its creation step.
  auto& sleeper = behaviour_on(*rt, "Sleeper");
  EXPECT_EQ(sleeper.creates, 0);
  EXPECT_EQ(sleeper.updates, 0);

  object_named(*rt, "Sleeper").set_active(true);
  run_frames(*rt, 1);
  EXPECT_EQ(sleeper.creates, 1);
  EXPECT_EQ(sleeper.create_frame, 4);
  EXPECT_EQ(sleeper.first_update_frame, 4);
  EXPECT_LT(first_index("sleeper.create"), first_index("sleeper.update"));

  // Off and on again: the disable hook runs, the creation step does not run a second time.
  object_named(*rt, "Sleeper").set_active(false);
  EXPECT_EQ(sleeper.disables, 1);
  object_named(*rt, "Sleeper").set_active(true);
  run_frames(*rt, 2);
  EXPECT_EQ(sleeper.creates, 1);
  EXPECT_EQ(sleeper.updates, 3);
}

TEST(Lifecycle, AnObjectRunsOnlyWhileEveryAncestorIsActive) {
  auto rt = open_fixture("lifecycle.json");
  run_frames(*rt, 1);
  auto& child = behaviour_on(*rt, "Child");
  SceneObject& grand = object_named(*rt, "Grand");
  SceneObject& parent = object_named(*rt, "Parent");
  SceneObject& child_object = object_named(*rt, "Child");

  grand.set_active(false);
  EXPECT_EQ(child.disables, 1);
  EXPECT_TRUE(child_object.active_self());
  EXPECT_FALSE(child_object.active_in_scene());
  run_frames(*rt, 2);
  EXPECT_EQ(child.updates, 1);

  // Toggling the child under an inactive ancestor changes nothing that runs.
  child_object.set_active(false);
  child_object.set_active(true);
  EXPECT_EQ(child.disables, 1);
  // The grandparent comes back but the parent is now off: still nothing.
  parent.set_active(false);
  grand.set_active(true);
  run_frames(*rt, 1);
  EXPECT_EQ(child.updates, 1);
  EXPECT_FALSE(child_object.active_in_scene());

  parent.set_active(true);
  EXPECT_TRUE(child_object.active_in_scene());
  run_frames(*rt, 2);
  EXPECT_EQ(child.updates, 3);
  EXPECT_EQ(child.creates, 1);
  EXPECT_EQ(child.disables, 1);
}

// A parent under its own subtree would make a cycle that every pose and active walk loops on.
TEST(Lifecycle, ReparentingUnderItsOwnSubtreeIsRefused) {
  auto rt = open_fixture("lifecycle.json");
  run_frames(*rt, 1);
  SceneObject& grand = object_named(*rt, "Grand");
  SceneObject& parent = object_named(*rt, "Parent");
  SceneObject& child = object_named(*rt, "Child");
  grand.set_local_position({1, 2, 3});

  for (SceneObject* below : {&grand, &parent, &child}) {
    SCOPED_TRACE(below->name());
    EXPECT_DEBUG_DEATH(grand.set_parent(below), "descendants");
    EXPECT_EQ(grand.parent(), nullptr);
    EXPECT_EQ(parent.parent(), &grand);
    EXPECT_EQ(child.parent(), &parent);
    EXPECT_EQ(grand.children(), std::vector<SceneObject*>{&parent});
    EXPECT_EQ(parent.children(), std::vector<SceneObject*>{&child});
  }
  EXPECT_DEBUG_DEATH(parent.set_parent(&child), "descendants");
  EXPECT_EQ(parent.parent(), &grand);
  EXPECT_EQ(child.children().size(), 0u);

  // The tree still works: poses and the active walk reach the bottom, and a legal move is taken.
  EXPECT_EQ(child.position(), Vec3(1, 2, 3));
  grand.set_active(false);
  EXPECT_FALSE(child.active_in_scene());
  grand.set_active(true);
  child.set_parent(&grand);
  EXPECT_EQ(child.parent(), &grand);
  EXPECT_TRUE(parent.children().empty());
  run_frames(*rt, 1);
  EXPECT_EQ(behaviour_on(*rt, "Child").updates, 2);
}

TEST(Lifecycle, SettingAnUnchangedFlagTriggersNothing) {
  auto rt = open_fixture("lifecycle.json");
  auto ticks = std::make_shared<int>(0);
  behaviour_on(*rt, "Root").on_create_fn = [ticks](CoreProbe& p) { p.start(count_ticks(0.1, ticks)); };
  run_frames(*rt, 3);
  const int before = *ticks;
  const std::size_t journal_size = journal().size();

  object_named(*rt, "Root").set_active(true);
  object_named(*rt, "Sleeper").set_active(false);
  object_named(*rt, "Child").set_active(true);
  EXPECT_EQ(journal().size(), journal_size);  // no disable hook, no creation step
  EXPECT_EQ(rt->scene()->routines().live_count(), 1u);

  run_frames(*rt, 2);
  EXPECT_EQ(*ticks, before + 2);
  EXPECT_EQ(behaviour_on(*rt, "Root").disables, 0);
}

Routine deactivate_self(SceneObject* self, std::shared_ptr<int> steps) {
  co_await wait(0.1);
  ++*steps;
  self->set_active(false);
  ++*steps;  // the rest of this step still runs
  co_await wait(0.1);
  ++*steps;  // never reached
}

TEST(Lifecycle, DeactivationEndsRoutinesForGood) {
  auto rt = open_fixture("lifecycle.json");
  auto root_ticks = std::make_shared<int>(0);
  auto child_ticks = std::make_shared<int>(0);
  behaviour_on(*rt, "Root").on_create_fn = [root_ticks](CoreProbe& p) { p.start(count_ticks(0.1, root_ticks)); };
  behaviour_on(*rt, "Child").on_create_fn = [child_ticks](CoreProbe& p) { p.start(count_ticks(0.1, child_ticks)); };
  run_frames(*rt, 3);
  ASSERT_GT(*root_ticks, 0);
  ASSERT_GT(*child_ticks, 0);

  // Each counter is held by the test, the creation-step lambda and the routine's frame.
  const long root_holders = root_ticks.use_count(), child_holders = child_ticks.use_count();
  object_named(*rt, "Root").set_active(false);
  EXPECT_EQ(root_ticks.use_count(), root_holders - 1) << "the routine's frame should be destroyed at once";
  // Deactivating an ancestor ends the routines of the objects below it.
  object_named(*rt, "Grand").set_active(false);
  EXPECT_EQ(child_ticks.use_count(), child_holders - 1);

  const int root_before = *root_ticks, child_before = *child_ticks;
  run_frames(*rt, 3);
  object_named(*rt, "Root").set_active(true);
  object_named(*rt, "Grand").set_active(true);
  run_frames(*rt, 5);
  EXPECT_EQ(*root_ticks, root_before);
  EXPECT_EQ(*child_ticks, child_before);
  EXPECT_EQ(rt->scene()->routines().live_count(), 0u);

  // A routine that deactivates its own object finishes that step and never resumes.
  auto steps = std::make_shared<int>(0);
  SceneObject& root = object_named(*rt, "Root");
  behaviour_on(*rt, "Root").start(deactivate_self(&root, steps));
  run_frames(*rt, 5);
  EXPECT_EQ(*steps, 2);
  EXPECT_EQ(steps.use_count(), 1);
  EXPECT_FALSE(root.active_self());
}

}  // namespace
}  // namespace horde::testing
