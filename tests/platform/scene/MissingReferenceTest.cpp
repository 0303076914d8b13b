// A missing reference ends the step that used it, and nothing else.

#include <gtest/gtest.h>

#include "support/CoreRuntime.h"
#include "time/RoutineScheduler.h"

namespace horde::testing {
namespace {

// "other" is null, so User starts with an empty reference, while Lister's list holds one entry,
// leaving index 1 as the first position past its end.
constexpr const char* kScene = R"({
  "objects": [
    {"name": "User", "behaviours": [{"class": "CoreProbe", "fields": {"label": "user", "other": null}}]},
    {"name": "Bystander", "behaviours": [{"class": "CoreProbe", "fields": {"label": "bystander"}}]},
    {"name": "Lister", "behaviours": [{"class": "CoreProbe", "fields": {"label": "lister", "probes": ["Bystander"]}}]}
  ]
})";

// Counters on either side of the failing access show where a step stops: over three frames
// `before` reaches 3 while `after` stays 0.
TEST(MissingReference, EndsOnlyItsStep) {
  auto rt = open_text(kScene);
  int before = 0, after = 0, create_after = 0;
  auto& user = behaviour_on(*rt, "User");
  user.on_create_fn = [&](CoreProbe& p) {
    p.other->name();  // an empty reference: the creation step ends here
    ++create_after;
  };
  user.on_update_fn = [&](CoreProbe& p) {
    ++before;
    p.other->set_tag("never");
    ++after;
  };
  run_frames(*rt, 3);
  EXPECT_EQ(create_after, 0);
  EXPECT_TRUE(user.created());  // an ended creation step still counts as run
  EXPECT_EQ(before, 3);         // the next frame's step runs again
  EXPECT_EQ(after, 0);
  EXPECT_EQ(behaviour_on(*rt, "Bystander").updates, 3);
}

TEST(MissingReference, AReferenceToARemovedObjectGoesMissingAfterTheFrame) {
  auto rt = open_text(kScene);
  auto& user = behaviour_on(*rt, "User");
  user.other = object_named(*rt, "Bystander").ref();
  int reached = 0;
  user.on_update_fn = [&](CoreProbe& p) {
    p.other->name();
    ++reached;
  };
  run_frames(*rt, 1);
  // Removal takes effect at the end of the next frame, so User's step still reaches the object
  // once more: `reached` goes from 1 to 2, then stays there while `updates` climbs to 4.
  rt->scene()->remove(*user.other);
  EXPECT_TRUE(user.other.valid());  // still there until the frame ends
  run_frames(*rt, 1);
  EXPECT_EQ(reached, 2);
  EXPECT_FALSE(user.other.valid());
  EXPECT_EQ(user.other.try_get(), nullptr);
  run_frames(*rt, 2);
  EXPECT_EQ(reached, 2);
  EXPECT_EQ(user.updates, 4);
}

// The counters are taken by value, so the routine's frame holds a share of each and their use
// counts reveal when it is destroyed. The reference is passed by pointer and must outlive the
// routine.
Routine use_then_count(const Ref<SceneObject>* ref, std::shared_ptr<int> before, std::shared_ptr<int> after) {
  for (;;) {
    co_await wait(0.1);
    ++*before;
    (*ref)->name();
    ++*after;
  }
}

TEST(MissingReference, InsideARoutineEndsTheRoutine) {
  auto rt = open_text(kScene);
  auto& user = behaviour_on(*rt, "User");
  auto before = std::make_shared<int>(0), after = std::make_shared<int>(0);
  auto ticks = std::make_shared<int>(0);
  user.on_create_fn = [&](CoreProbe& p) {
    p.start(use_then_count(&p.other, before, after));
    p.start(count_ticks(0.1, ticks));
  };
  run_frames(*rt, 5);
  EXPECT_EQ(*before, 1);
  EXPECT_EQ(*after, 0);
  // The creation lambda captures by reference and adds no holder, so only the test's own pointer
  // remains.
  EXPECT_EQ(before.use_count(), 1);  // the routine's frame is gone
  EXPECT_EQ(rt->scene()->routines().live_count(), 1u);
  EXPECT_EQ(*ticks, 4);  // the other routine of the same object goes on
  EXPECT_EQ(user.updates, 5);
}

TEST(MissingReference, AListReadPastItsEndIsMissing) {
  auto rt = open_text(kScene);
  auto& lister = behaviour_on(*rt, "Lister");
  int first = 0, past_end = 0;
  lister.on_update_fn = [&](CoreProbe& p) {
    // Bystander comes before Lister in the scene and has already updated when Lister first runs,
    // so both frames count.
    first += p.probes[0].updates > 0;
    p.probes[1].Bump();
    ++past_end;
  };
  run_frames(*rt, 2);
  EXPECT_EQ(first, 2);
  EXPECT_EQ(past_end, 0);
  EXPECT_THROW(lister.probes.at(1), MissingReference);
  // The failed Bump did not land on the list's one real entry.
  EXPECT_EQ(behaviour_on(*rt, "Bystander").value, 0);
}

}  // namespace
}  // namespace horde::testing
