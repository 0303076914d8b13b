// Timed routines against the game clock: the frame a wait ends in, waits of zero or less, and
// the time scale.

#include <gtest/gtest.h>

#include "support/CoreRuntime.h"
#include "time/RoutineScheduler.h"

namespace horde::testing {
namespace {

Routine wake_once(double seconds, const Clock* clock, std::shared_ptr<long long> woke) {
  co_await wait(seconds);
  *woke = clock->frame();
}

struct WakeCase {
  float dt;
  double wait;
  long long frames_later;  // the wake frame, counted from the frame that started the wait
};

TEST(Routines, AWaitEndsInTheFirstFrameAfterItsTime) {
  const WakeCase cases[] = {
      {0.1f, 0.25, 3},  // 0.25 has not passed at 0.2: frame 3, not 2
      {0.1f, 0.2, 2},   // ends exactly on a frame boundary despite float frame lengths
      {1.0f / 60.0f, 0.5, 30}, {0.02f, 1.0, 50}, {0.1f, 0.0, 1},  // zero: the next frame, never the one that started it
      {0.1f, -1.0, 1},                                            // negative: the same as zero
      {0.1f, 0.05, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("dt " + std::to_string(c.dt) + " wait " + std::to_string(c.wait));
    auto rt = open_fixture("lifecycle.json");
    auto woke = std::make_shared<long long>(-1);
    const Clock* clock = &rt->clock();
    auto started = std::make_shared<long long>(-1);
    behaviour_on(*rt, "Root").on_create_fn = [=](CoreProbe& p) {
      *started = clock->frame();
      p.start(wake_once(c.wait, clock, woke));
    };
    run_frames(*rt, static_cast<int>(c.frames_later) + 3, c.dt);
    ASSERT_EQ(*started, 1);
    EXPECT_EQ(*woke - *started, c.frames_later);
  }
}

Routine zero_wait_loop(std::shared_ptr<int> steps) {
  for (;;) {
    co_await wait(0.0);
    ++*steps;
    journal().push_back("routine");
  }
}

TEST(Routines, AZeroWaitLoopStepsOncePerFrameAfterThePerFrameSteps) {
  auto rt = open_fixture("lifecycle.json");
  auto steps = std::make_shared<int>(0);
  behaviour_on(*rt, "Root").on_create_fn = [steps](CoreProbe& p) { p.start(zero_wait_loop(steps)); };
  run_frames(*rt, 6);
  EXPECT_EQ(*steps, 5);
  // Frame 2 in order: creation steps (none left), per-frame steps, then routines.
  const std::vector<std::string> frame2(journal().begin() + 4, journal().begin() + 7);
  EXPECT_EQ(frame2, (std::vector<std::string>{"root.update", "child.update", "routine"}));

  // A zero wait stands still at time scale 0 like any other, and goes on once time runs again.
  rt->clock().set_scale(0.0f);
  run_frames(*rt, 4);
  EXPECT_EQ(*steps, 5);
  rt->clock().set_scale(1.0f);
  run_frames(*rt, 2);
  EXPECT_EQ(*steps, 7);
}

TEST(Routines, TimeScaleZeroFreezesClockWaitsAndDelayedRemovalsButNotUpdates) {
  auto rt = open_fixture("lifecycle.json");
  auto woke = std::make_shared<long long>(-1);
  const Clock* clock = &rt->clock();
  behaviour_on(*rt, "Root").on_create_fn = [=](CoreProbe& p) { p.start(wake_once(0.3, clock, woke)); };
  run_frames(*rt, 1);                                     // now 0.1: the wait ends at 0.4
  rt->scene()->remove(object_named(*rt, "Child"), 0.25);  // due at 0.35
  auto& root = behaviour_on(*rt, "Root");

  rt->clock().set_scale(0.0f);
  const double frozen = rt->clock().now();
  run_frames(*rt, 20);
  EXPECT_EQ(rt->clock().now(), frozen);
  EXPECT_EQ(rt->clock().delta(), 0.0f);
  EXPECT_FLOAT_EQ(rt->clock().unscaled_delta(), 0.1f);
  EXPECT_EQ(root.updates, 21);
  EXPECT_EQ(*woke, -1);
  EXPECT_TRUE(rt->scene()->find_by_name("Child").valid());

  rt->clock().set_scale(1.0f);
  run_frames(*rt, 2);  // now 0.3
  EXPECT_EQ(*woke, -1);
  EXPECT_TRUE(rt->scene()->find_by_name("Child").valid());
  run_frames(*rt, 1);  // now 0.4
  EXPECT_EQ(*woke, rt->clock().frame());
  EXPECT_FALSE(rt->scene()->find_by_name("Child").valid());
}

TEST(Routines, HalfTimeScaleStretchesWaits) {
  auto rt = open_fixture("lifecycle.json");
  rt->clock().set_scale(0.5f);
  auto woke = std::make_shared<long long>(-1);
  const Clock* clock = &rt->clock();
  behaviour_on(*rt, "Root").on_create_fn = [=](CoreProbe& p) { p.start(wake_once(0.2, clock, woke)); };
  run_frames(*rt, 8);
  EXPECT_EQ(*woke, 5);  // started at frame 1, 0.05 s of game time per frame
}

}  // namespace
}  // namespace horde::testing
