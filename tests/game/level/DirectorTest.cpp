// The director sets each level's pace from the player's difficulty: the spawn interval and the
// player's health as the level starts, then an interval that falls by the minute to a floor,
// which the spawning routine follows zombie by zombie.

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "app/Runtime.h"
#include "app/StateDump.h"
#include "enemies/dusman.h"
#include "level/Director.h"
#include "level/kontrol.h"
#include "level/kontrol2.h"
#include "scene/RunningScene.h"

namespace horde {
namespace {

constexpr float kDt = 0.05f;

struct Row {
  Difficulty difficulty;
  float start, at_two_minutes, floor, health;
};
// The values the README states, per difficulty.
constexpr Row kRows[] = {
    {Difficulty::Easy, 7.0f, 6.0f, 2.5f, 150.0f},
    {Difficulty::Normal, 5.0f, 3.5f, 1.5f, 100.0f},
    {Difficulty::Hard, 4.0f, 2.0f, 1.0f, 80.0f},
};

struct Level {
  explicit Level(Difficulty d, int scene = 1) : runtime(RuntimeOptions{HORDE_CONTENT_DIR, 3, false}) {
    runtime.set_setting("difficulty", static_cast<float>(d));
    runtime.open_scene(scene);
    // Out of the zombies' reach, so the run goes on as long as the test wants.
    runtime.scene()->find_with_tag("Player")->set_position(Vec3(0.0f, 100.0f, 0.0f));
  }
  float interval() {
    SceneObject& c = *runtime.scene()->find_with_tag("Anakontrolcu");
    if (auto* k = c.find<kontrol>()) return k->Dusmancikmasuresi;
    return c.find<kontrol2>()->Dusmancikmasuresi;
  }
  float health() {
    SceneObject& c = *runtime.scene()->find_with_tag("Anakontrolcu");
    if (auto* k = c.find<kontrol>()) return k->saglik;
    return c.find<kontrol2>()->saglik;
  }
  /// Frames until `seconds` of game time have passed since the start, noting each zombie's spawn.
  void run_until(double seconds) {
    while (runtime.clock().now() < seconds - 1e-6) {
      runtime.frame(FrameInput(kDt));
      for (const auto& o : runtime.scene()->objects()) {
        if (o->find<dusman>() && !o->parent() && seen.insert(o->id()).second) spawned.push_back(runtime.clock().now());
      }
    }
  }
  Runtime runtime;
  std::set<std::uint32_t> seen;
  std::vector<double> spawned;
};

TEST(Director, EachDifficultySetsTheStartAndLowersTheIntervalByTheMinuteToItsFloor) {
  for (const Row& row : kRows) {
    for (int scene : {1, 2}) {
      SCOPED_TRACE("difficulty " + std::to_string(static_cast<int>(row.difficulty)) + ", scene " + std::to_string(scene));
      Level level(row.difficulty, scene);
      level.run_until(kDt);
      EXPECT_NEAR(level.interval(), row.start, 1e-3);
      EXPECT_FLOAT_EQ(level.health(), row.health);
      EXPECT_EQ(level.runtime.scene()->find_by_name("HealthLabel")->find<HudLabel>()->text,
                std::to_string(static_cast<int>(row.health)));
      if (scene == 2) continue;
      // The first zombie comes one start interval in: the routine's first wait read it.
      level.run_until(120.0);
      ASSERT_FALSE(level.spawned.empty());
      EXPECT_NEAR(level.spawned.front(), row.start, 2 * kDt);
      EXPECT_NEAR(level.interval(), row.at_two_minutes, 1e-3);
      // The gap before the last zombie is the interval the routine read when it began to wait.
      const auto n = level.spawned.size();
      ASSERT_GE(n, 3u);
      const double gap = level.spawned[n - 1] - level.spawned[n - 2];
      const Director& d = *level.runtime.scene()->find_by_name("Director")->find<Director>();
      const Pace& pace = row.difficulty == Difficulty::Easy ? d.easy : row.difficulty == Difficulty::Normal ? d.normal : d.hard;
      EXPECT_NEAR(gap, Director::interval_at(pace, static_cast<float>(level.spawned[n - 2] / 60.0)), 2 * kDt);
      EXPECT_FLOAT_EQ(Director::interval_at(pace, 60.0f), row.floor);
    }
  }
}

TEST(Director, TheClockOfTheRampStandsStillAtTimeScaleZero) {
  Level level(Difficulty::Normal);
  level.run_until(60.0);
  const float at_one_minute = level.interval();
  level.runtime.clock().set_scale(0.0f);
  for (int i = 0; i < 600; ++i) level.runtime.frame(FrameInput(kDt));
  EXPECT_FLOAT_EQ(level.interval(), at_one_minute);
  EXPECT_NEAR(at_one_minute, 4.25f, 1e-3);
}

}  // namespace
}  // namespace horde
