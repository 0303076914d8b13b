// Scene loads asked for during play: when they complete, what they end, what they keep.

#include <gtest/gtest.h>

#include "support/CoreRuntime.h"
#include "time/RoutineScheduler.h"

namespace horde::testing {
namespace {

// Asks for scene loads while a scene is running and checks that the switch waits for the end of
// the frame. Then either the new scene takes over and the old one's objects and routines end, or
// the load is refused, the old scene runs on and last_load_error() holds the message. A requested
// load therefore needs a run_frames call before its result is looked at. What old objects did is
// read from the journal, since they are gone by then.
TEST(SceneLoad, CompletesAtTheEndOfTheFrameAndEndsTheOldScene) {
  auto rt = open_fixture("lifecycle.json", 0);
  auto ticks = std::make_shared<int>(0);
  auto& root = behaviour_on(*rt, "Root");
  // This lambda and the routine it starts each hold a copy of ticks, so the use count falls to 1
  // below only when both Root's behaviour and the routine are gone.
  root.on_create_fn = [ticks](CoreProbe& p) { p.start(count_ticks(0.05, ticks)); };
  // -2 is not an index used here, so a callback that never ran cannot pass for index 0.
  int index_during_frame = -2;
  root.on_update_fn = [&](CoreProbe& p) {
    if (p.updates == 2) RunningScene::of(p.scene_of()).host().load_scene(1);
  };
  behaviour_on(*rt, "Child").on_update_fn = [&](CoreProbe& p) {
    if (p.updates == 2) index_during_frame = RunningScene::of(p.scene_of()).host().active_scene_index();
  };
  run_frames(*rt, 1);
  Ref<SceneObject> old_root = object_named(*rt, "Root").ref();
  rt->clock().set_scale(0.5f);

  run_frames(*rt, 1);
  EXPECT_EQ(index_during_frame, 0) << "the old scene runs to the end of the frame";
  EXPECT_EQ(journal_count("child.update"), 2);
  EXPECT_EQ(rt->active_scene_index(), 1);
  EXPECT_TRUE(rt->scene()->find_with_tag("Finish").valid());
  EXPECT_FALSE(old_root.valid());
  EXPECT_EQ(ticks.use_count(), 1) << "the old scene's routines are destroyed";
  EXPECT_EQ(rt->clock().scale(), 0.5f) << "the time scale outlives the scene";
  EXPECT_FALSE(rt->last_load_error().has_value());

  const int ticks_then = *ticks;
  run_frames(*rt, 5);
  EXPECT_EQ(*ticks, ticks_then);
  EXPECT_EQ(journal_count("root.update"), 2);
}

TEST(SceneLoad, TheOldScenesBehavioursGetTheirDisableHook) {
  // The disable hook runs when an object stops running, the end of its scene included.
  auto rt = open_fixture("lifecycle.json", 0);
  run_frames(*rt, 1);
  rt->load_scene(1);
  run_frames(*rt, 1);
  ASSERT_EQ(rt->active_scene_index(), 1);
  EXPECT_EQ(journal_count("root.disable"), 1);
  EXPECT_EQ(journal_count("child.disable"), 1);
  EXPECT_EQ(journal_count("sleeper.disable"), 0);  // it never ran
}

TEST(SceneLoad, ARefusedLoadKeepsTheRunningSceneAndRecordsTheMessage) {
  struct Case {
    int index;
    std::string expected;
  };
  const Case cases[] = {{2, "broken.json"}, {2, "CoreNoSuchClass"}, {9, "no scene with build index 9"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    auto rt = open_fixture("lifecycle.json", 0);
    run_frames(*rt, 1);
    Scene* running = rt->scene();
    rt->load_scene(c.index);
    run_frames(*rt, 1);
    EXPECT_EQ(rt->scene(), running);
    EXPECT_EQ(rt->active_scene_index(), 0);
    ASSERT_TRUE(rt->last_load_error().has_value());
    EXPECT_NE(rt->last_load_error()->find(c.expected), std::string::npos) << *rt->last_load_error();
    run_frames(*rt, 1);
    // One update before the load, one in the frame that refuses it and one after make 3.
    EXPECT_EQ(behaviour_on(*rt, "Root").updates, 3);
  }
}

TEST(SceneLoad, ReloadGivesAFreshCopyOfTheRunningScene) {
  auto rt = make_runtime();
  rt->open_scene(1);
  // Extra exists only in the running scene, so a reload that kept the live objects would still
  // find it.
  rt->scene()->create_object("Extra");
  rt->reload_scene();
  run_frames(*rt, 1);
  EXPECT_EQ(rt->active_scene_index(), 1);
  EXPECT_FALSE(rt->scene()->find_by_name("Extra").valid());
  EXPECT_TRUE(rt->scene()->find_by_name("Marker").valid());
}

}  // namespace
}  // namespace horde::testing
