// Spawning copies of a template subtree: the active flag, field values, and where the copy's
// references point.

#include <gtest/gtest.h>

#include "support/CoreRuntime.h"
#include "time/RoutineScheduler.h"

namespace horde::testing {
namespace {

// Spawns copies of template objects and checks when a copy starts to run and what it shares with
// its template. The helper finds the template by name and spawns it unrotated at a given position;
// the tests then compare the two through their CoreProbe and CoreLink behaviours. Frames are run
// between the steps because the create hook runs in a frame and not in the spawn call. The
// template stays in the scene, so copies are reached through the returned reference and not by
// name.
SceneObject& spawn_at(Runtime& rt, std::string_view name, Vec3 position) {
  return rt.scene()->spawn(object_named(rt, name), position, identity_rotation());
}

TEST(Spawn, ACopyOfAnInactiveTemplateIsInactiveAndRunsNothing) {
  auto rt = open_fixture("spawn.json");
  run_frames(*rt, 1);
  SceneObject& copy = spawn_at(*rt, "Dormant", {1.0f, 2.0f, 3.0f});
  EXPECT_FALSE(copy.active_self());
  EXPECT_FALSE(copy.active_in_scene());
  ASSERT_EQ(copy.children().size(), 1u);
  SceneObject& copy_child = *copy.children()[0];
  // The child's own flag is on; it is the parent that holds it back. Turning on the copy alone,
  // further down, is therefore enough to start both.
  EXPECT_TRUE(copy_child.active_self());
  EXPECT_FALSE(copy_child.active_in_scene());
  run_frames(*rt, 3);
  EXPECT_EQ(journal_count("dormant.create") + journal_count("dormantChild.create"), 0);
  EXPECT_EQ(rt->scene()->routines().live_count(), 0u);

  copy.set_active(true);
  run_frames(*rt, 1);
  EXPECT_EQ(copy.find<CoreProbe>()->creates, 1);
  EXPECT_EQ(copy_child.find<CoreProbe>()->updates, 1);
  EXPECT_EQ(behaviour_on(*rt, "Dormant").creates, 0);  // the template still sleeps
  EXPECT_EQ(copy.position(), Vec3(1.0f, 2.0f, 3.0f));
}

TEST(Spawn, ACopySpawnedDuringAFrameStartsInTheNextFrame) {
  auto rt = open_fixture("spawn.json");
  SceneObject* copy = nullptr;
  behaviour_on(*rt, "World").on_update_fn = [&](CoreProbe& p) {
    if (p.updates == 2) copy = &p.scene_of().spawn(object_named(*rt, "Turret"), {0, 0, 9}, identity_rotation());
  };
  run_frames(*rt, 2);
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(copy->active_in_scene());
  // Spawned in frame 2, the copy is active but not yet created; frame 3 brings both the create
  // hook and the first update.
  EXPECT_EQ(copy->find<CoreProbe>()->creates, 0);
  run_frames(*rt, 1);
  EXPECT_EQ(copy->find<CoreProbe>()->creates, 1);
  EXPECT_EQ(copy->find<CoreProbe>()->create_frame, 3);
  EXPECT_EQ(copy->find<CoreProbe>()->first_update_frame, 3);
}

TEST(Spawn, ACopyHasItsOwnFieldValues) {
  auto rt = open_fixture("spawn.json");
  run_frames(*rt, 2);
  auto& original = behaviour_on(*rt, "Turret");
  original.value = 7;  // designer fields are copied as they stand now
  SceneObject& copy = spawn_at(*rt, "Turret", {0.0f, 0.0f, 10.0f});
  auto& copied = *copy.find<CoreProbe>();
  EXPECT_EQ(copied.value, 7);
  EXPECT_EQ(copied.label, "turret");
  EXPECT_EQ(copied.updates, 0);  // state starts afresh
  EXPECT_EQ(copy.find<CoreLink>()->amount, 2.5f);
  // Writes to the copy show that nothing is shared: with common storage the template would now
  // read 1 and "copy".
  copied.value = 1;
  copied.label = "copy";
  EXPECT_EQ(original.value, 7);
  EXPECT_EQ(original.label, "turret");
  EXPECT_NE(&copied, &original);
}

TEST(Spawn, ReferencesInsideTheCopyPointToTheCopyAndOutsideOnesStay) {
  auto rt = open_fixture("spawn.json");
  run_frames(*rt, 1);
  SceneObject& turret = object_named(*rt, "Turret");
  SceneObject& barrel = object_named(*rt, "Barrel");
  auto& world_probe = behaviour_on(*rt, "World");
  SceneObject& copy = spawn_at(*rt, "Turret", {0.0f, 0.0f, 10.0f});
  ASSERT_EQ(copy.children().size(), 1u);
  SceneObject& copy_barrel = *copy.children()[0];
  EXPECT_NE(&copy_barrel, &barrel);
  EXPECT_EQ(copy_barrel.position(), Vec3(0.0f, 1.0f, 10.0f));

  const CoreLink& link = *copy.find<CoreLink>();
  EXPECT_EQ(link.target.try_get(), &copy_barrel);
  EXPECT_EQ(link.probe.try_get(), copy_barrel.find<CoreProbe>());
  EXPECT_EQ(link.canvas.try_get(), copy_barrel.find<Canvas>());
  // own_probe names a behaviour that comes after the link on the same object. If references were
  // redirected while behaviours were still being copied one by one, this one would have no target
  // yet.
  EXPECT_EQ(link.own_probe.try_get(), copy.find<CoreProbe>()) << "a behaviour later on the same object";
  ASSERT_EQ(link.probes.size(), 2u);
  EXPECT_EQ(link.probes.at(0).try_get(), copy_barrel.find<CoreProbe>());
  // World lies outside the copied subtree, so a single list holds one redirected item and one left
  // as it was.
  EXPECT_EQ(link.probes.at(1).try_get(), &world_probe);
  EXPECT_EQ(copy.find<CoreProbe>()->other.try_get(), &object_named(*rt, "World"));
  EXPECT_EQ(copy_barrel.find<CoreProbe>()->other.try_get(), &copy) << "a reference up to the copied root";

  // The template keeps its own references, and the copy's survive the template's removal.
  const CoreLink& original = *turret.find<CoreLink>();
  EXPECT_EQ(original.target.try_get(), &barrel);
  EXPECT_EQ(original.own_probe.try_get(), turret.find<CoreProbe>());
  rt->scene()->remove(turret);
  run_frames(*rt, 1);
  // link belongs to the copy and can still be read here. Had it kept pointing at the template's
  // barrel, it would have become invalid with the removal.
  EXPECT_EQ(link.target.try_get(), &copy_barrel);
  EXPECT_TRUE(link.probe.valid());
}

}  // namespace
}  // namespace horde::testing
