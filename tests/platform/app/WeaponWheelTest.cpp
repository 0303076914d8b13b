// The mouse wheel steps through the level's weapon slots by pressing their slot keys, headless
// through the frame's input and through an input script; the window test turns a real wheel.

#include <gtest/gtest.h>

#include "app/Replay.h"
#include "level/kontrol.h"
#include "level/kontrol2.h"
#include "support/CoreRuntime.h"
#include "support/Play.h"
#include "support/Process.h"

namespace horde {
namespace {

using testing::PlaySession;

// The entry of `silahlar` the controller shows now, or -1.
template <class Controller>
int shown(PlaySession& s) {
  Controller& c = s.on<Controller>("Controller");
  int active = -1;
  for (std::size_t i = 0; i < c.kSlotKeys.size(); ++i) {
    if (c.silahlar.at(i)->active_self()) {
      EXPECT_EQ(active, -1) << "two weapons shown";
      active = static_cast<int>(i);
    }
  }
  return active;
}

void wheel(PlaySession& s, int steps) {
  FrameInput in{PlaySession::kDt};
  in.weapon_steps = steps;
  s.runtime.frame(in);
}

template <class Controller>
void steps_through_the_slot_table(int build_index) {
  SCOPED_TRACE(build_index);
  PlaySession s(HORDE_CONTENT_DIR);
  s.runtime.open_scene(build_index);
  s.frame();
  Controller& c = s.on<Controller>("Controller");
  const auto& keys = Controller::kSlotKeys;
  const int slots = static_cast<int>(keys.size());
  ASSERT_EQ(c.qor, keys[0]);
  // Forward through every slot and round to the first again, each step a slot key's press.
  for (int step = 1; step <= slots; ++step) {
    wheel(s, 1);
    EXPECT_EQ(c.qor, keys[static_cast<std::size_t>(step % slots)]) << "step " << step;
    EXPECT_EQ(shown<Controller>(s), step % slots);
  }
  wheel(s, -1);
  EXPECT_EQ(c.qor, keys.back()) << "back from the first slot is the last";
  wheel(s, -2);
  EXPECT_EQ(c.qor, keys[static_cast<std::size_t>(slots - 3)]);
  wheel(s, slots + 1);  // a whole turn and one more
  EXPECT_EQ(c.qor, keys[static_cast<std::size_t>(slots - 2)]);

  // A slot key the player holds is not released under them, and no other slot is taken.
  const Key held = keys[1];
  s.frame({held});
  c.qor = keys[0];
  wheel(s, 1);
  EXPECT_EQ(c.qor, keys[0]);
  EXPECT_TRUE(s.runtime.game_input().held(held));

  // With no slot chosen yet, forward is the first slot and back the last.
  s.frame({}, {held});
  c.qor = Key::None;
  wheel(s, 1);
  EXPECT_EQ(c.qor, keys.front());
  c.qor = Key::None;
  wheel(s, -1);
  EXPECT_EQ(c.qor, keys.back());
}

TEST(WeaponWheel, StepsThroughEachLevelsSlotTableAndWrapsRound) {
  steps_through_the_slot_table<kontrol>(1);   // six slots: 1 2 3 Q 4 5
  steps_through_the_slot_table<kontrol2>(2);  // five: 1 2 3 Q 4
}

TEST(WeaponWheel, AScriptAndAReplayTurnTheWheel) {
  const auto dir = testing::scratch_dir() / "wheel";
  std::filesystem::create_directories(dir);
  const auto script = testing::write_temp("wheel.txt", "at 3 wheel 1\nat 3 dump\nat 5 wheel -2\n");
  const auto dumps = dir / "dumps.jsonl";
  std::filesystem::remove(dumps);
  const auto run = testing::run_horde_with("run --scene 2 --frames 6 --script " + script.string() + " --dump " +
                                           dumps.string());
  ASSERT_EQ(run.status, 0) << run.output;
  const auto lines = testing::read_json_lines(dumps);
  ASSERT_EQ(lines.size(), 2u);
  const auto qor = [](const nlohmann::json& dump) {
    return (*testing::dumped_object(dump, "Controller"))["behaviours"][0]["fields"]["qor"];
  };
  EXPECT_EQ(qor(lines[0]), static_cast<int>(Key::Alpha2));
  EXPECT_EQ(qor(lines[1]), static_cast<int>(Key::Alpha4)) << "two back from 2 is the last slot, 4";

  // A replay carries the window's wheel in its frames, and holds it to a bound.
  ReplayFrame frame;
  frame.weapon_steps = -3;
  std::string why;
  const auto read = parse_replay_frame(format_replay_frame(frame), why);
  ASSERT_TRUE(read) << why;
  EXPECT_EQ(read->weapon_steps, -3);
  EXPECT_FALSE(parse_replay_frame(R"({"dt": 0.01, "weaponSteps": 300})", why));
  EXPECT_NE(why.find("weaponSteps"), std::string::npos) << why;
  // A dump taken on the controls page names the page and the action awaiting a key.
  ReplayFrame paused;
  paused.paused_dump = true;
  paused.screen = "controls";
  paused.awaiting = "scoreboard";
  const auto again = parse_replay_frame(format_replay_frame(paused), why);
  ASSERT_TRUE(again) << why;
  EXPECT_EQ(again->screen, "controls");
  EXPECT_EQ(again->awaiting, "scoreboard");
  for (const char* bad : {R"({"pausedDump": true, "screen": "shop"})", R"({"pausedDump": true, "awaiting": "fly"})",
                          R"({"pausedDump": true, "screen": 3})", R"({"pausedDump": true, "dt": 0.1})"})
    EXPECT_FALSE(parse_replay_frame(bad, why)) << bad;

  // Bad wheel lines are refused before the run, naming the line.
  for (const char* bad : {"at 1 wheel\n", "at 1 wheel 0\n", "at 1 wheel 257\n", "at 1 wheel up\n"}) {
    const auto file = testing::write_temp("bad_wheel.txt", bad);
    const auto refused = testing::run_horde_with("run --scene 2 --frames 2 --script " + file.string());
    EXPECT_EQ(refused.status, 2) << bad;
    EXPECT_NE(refused.output.find("line 1: wheel takes"), std::string::npos) << refused.output;
  }
}

}  // namespace
}  // namespace horde
