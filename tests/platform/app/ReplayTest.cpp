// Replays: a game recorded through the window's recorder, fed by the same frame loop, comes to
// the same final dump when the runner plays it back headless; malformed files are refused
// with the file and line named.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "app/Replay.h"
#include "app/Runtime.h"
#include "platform/Graphics.h"
#include "platform/Ui.h"
#include "render/GraphicsAccess.h"
#include "render/ImageEffectBackend.h"
#include "app/StateDump.h"
#include "scene/RunningScene.h"
#include "support/CoreRuntime.h"
#include "support/Process.h"

namespace horde::testing {
namespace {

// Plays as the window does: input gathered between frames, a button clicked between frames,
// each frame written to the replay with the UI actions taken before it.
TEST(Replay, ARecordedGamePlayedBackHeadlessEndsInTheSameDump) {
  const auto file = scratch_dir() / "game.jsonl";
  std::string error;
  auto writer = ReplayWriter::open(file, {0, 7}, error);
  ASSERT_TRUE(writer) << error;

  Runtime runtime(RuntimeOptions{HORDE_CONTENT_DIR, 7, false});
  runtime.open_scene(0);
  std::vector<UiAction> pending;
  runtime.set_ui_listener([&](const UiAction& a) { pending.push_back(a); });

  for (int i = 1; i <= 420; ++i) {
    ReplayFrame f;
    // Uneven frame times, as a real display gives them.
    f.dt = (i % 3 == 0 ? 1.0f / 30.0f : 1.0f / 60.0f) + 0.0001f * static_cast<float>(i % 7);
    if (i == 90) f.keys = {{Key::W, true}};
    if (i >= 90 && i < 200) f.look = {std::sin(static_cast<float>(i) * 0.1f) * 3.0f, 0.4f};
    if (i == 150) f.keys = {{Key::Mouse0, true}, {Key::Space, true}};
    if (i == 151) f.keys = {{Key::Mouse0, false}, {Key::Space, false}};
    if (i == 200) f.keys = {{Key::W, false}, {Key::D, true}, {Key::Mouse0, true}};
    if (i == 260) f.keys = {{Key::D, false}, {Key::Mouse0, false}, {Key::R, true}};
    if (i == 300) f.keys = {{Key::R, false}};
    f.dump = i == 250;
    f.ui = std::move(pending);
    pending.clear();
    FrameInput in(f.dt);
    in.keys = f.keys;
    in.look = f.look;
    runtime.frame(in);
    writer->write(f);
    // After frame 5, the player clicks Start on the main menu.
    if (i == 5) object_named(runtime, "StartButton").find<Button>()->click();
  }
  ASSERT_TRUE(writer->finish());
  const nlohmann::json expected = dump_state(runtime);
  ASSERT_EQ(expected["scene"], 1) << "the click did not start the level";

  const auto dumps_file = scratch_dir() / "game-replayed.jsonl";
  std::filesystem::remove(dumps_file);
  const Outcome out = run_horde_with("run --replay " + file.string() + " --dump " + dumps_file.string());
  ASSERT_EQ(out.status, 0) << out.output;
  const auto dumps = read_json_lines(dumps_file);
  ASSERT_EQ(dumps.size(), 2u);  // the one asked for at frame 250, and the final one
  EXPECT_EQ(dumps[0]["frame"], 250);
  EXPECT_EQ(dumps[1], expected);
  // The player did walk and turn, so the replay had something to reproduce.
  const auto* player = dumped_object(expected, "Player");
  ASSERT_NE(player, nullptr);
  EXPECT_GT(player->at("position")[2].get<double>(), -8.0);
}

TEST(Replay, MalformedFilesAreRefusedWithFileAndLine) {
  const std::string header = "{\"replay\": \"horde\", \"version\": 1, \"scene\": 0, \"seed\": 1}\n";
  const std::string ok = "{\"dt\": 0.016}\n";
  struct Case {
    const char* name;
    std::string text;
    int line;
    const char* says;
  };
  const std::vector<Case> cases = {
      {"empty", "", 1, "empty file"},
      {"not-json", "hello\n", 1, "not a horde replay"},
      {"other-version", "{\"replay\": \"horde\", \"version\": 9, \"scene\": 0}\n", 1, "version 9"},
      {"no-scene", "{\"replay\": \"horde\", \"version\": 1}\n", 1, "scene"},
      {"bad-dt", header + ok + "{\"dt\": 0}\n", 3, "dt"},
      {"long-dt", header + "{\"dt\": 5}\n", 2, "dt"},
      {"unknown-key", header + "{\"dt\": 0.01, \"keys\": [[\"Banana\", true]]}\n", 2, "unknown key"},
      {"bad-edge", header + "{\"dt\": 0.01, \"keys\": [[\"w\"]]}\n", 2, "key edge"},
      {"bad-look", header + "{\"dt\": 0.01, \"look\": [1e9, 0]}\n", 2, "look"},
      {"bad-walk", header + ok + "{\"dt\": 0.01, \"walk\": [0, 1.5]}\n", 3, "walk"},
      {"bad-action", header + ok + ok + "{\"dt\": 0.01, \"ui\": [{\"kind\": \"click\", \"object\": 3}]}\n", 4, "name"},
      {"unknown-member", header + "{\"dt\": 0.01, \"jump\": true}\n", 2, "unknown member"},
      {"bad-touch", header + "{\"dt\": 0.01, \"touch\": 1}\n", 2, "touch"},
      {"bad-setting", header + "{\"dt\": 0.01, \"settings\": {\"brightness\": \"high\"}}\n", 2, "setting"},
      {"long-line", header + "{\"dt\": 0.01, \"look\": [0, 0" + std::string(70000, ' ') + "]}\n", 2, "64 KiB"},
      {"duplicate-key", header + ok + "{\"dt\": 0.01, \"dt\": 0.5}\n", 3, "appears twice"},
      {"duplicate-in-action",
       header + "{\"dt\": 0.01, \"ui\": [{\"kind\": \"click\", \"kind\": \"press\", \"object\": 1, \"name\": \"B\"}]}\n", 2,
       "appears twice"},
      {"duplicate-in-header", "{\"replay\": \"horde\", \"version\": 1, \"scene\": 0, \"scene\": 1}\n", 1,
       "appears twice"},
      {"too-dim", header + "{\"dt\": 0.01, \"settings\": {\"brightness\": 0.1}}\n", 2, "outside 0.5 to 2"},
      {"scene-outside-the-build", "{\"replay\": \"horde\", \"version\": 1, \"scene\": 7}\n" + ok, 1,
       "the build has scenes 0 to 2"},
      {"folder", "", 1, "folder"},
      {"setting-names-without-end", [&] {
         // Sixteen new names a frame: the fifth frame passes the file's bound of 64.
         std::string text = header;
         for (int frame = 0; frame < 6; ++frame) {
           std::string names;
           for (int n = 0; n < 16; ++n) names += (n ? ", " : "") + ("\"s" + std::to_string(frame * 16 + n) + "\": 1");
           text += "{\"dt\": 0.01, \"settings\": {" + names + "}}\n";
         }
         return text;
       }(), 6, "more than 64 different setting names"},
  };
  for (const Case& c : cases) {
    auto file = write_temp(std::string("bad-") + c.name + ".jsonl", c.text);
    if (std::string(c.name) == "folder") {
      std::filesystem::remove(file);
      std::filesystem::create_directories(file);
    }
    const auto dump = scratch_dir() / "bad.jsonl";
    std::filesystem::remove(dump);
    const Outcome out = run_horde_with("run --replay " + file.string() + " --dump " + dump.string());
    EXPECT_EQ(out.status, 2) << c.name << ": " << out.output;
    EXPECT_NE(out.output.find(file.string() + ":" + std::to_string(c.line) + ":"), std::string::npos)
        << c.name << ": " << out.output;
    EXPECT_NE(out.output.find(c.says), std::string::npos) << c.name << ": " << out.output;
    EXPECT_FALSE(std::filesystem::exists(dump)) << c.name << ": a refused replay wrote a dump";
  }
  // The replay brings its own scene and frames.
  const auto file = write_temp("fine.jsonl", header + ok);
  for (const char* other : {" --scene 1", " --frames 5", " --seed 3", " --dt 0.1", " --script x"}) {
    const Outcome mixed = run_horde_with("run --replay " + file.string() + other);
    EXPECT_EQ(mixed.status, 2) << other << ": " << mixed.output;
  }
}

// Read once: a replay through a pipe plays as the file does. A dump that cannot be written is
// an error, with a message, as in a scripted run.
TEST(Replay, AReplayFromAPipePlaysAndAnUnwritableDumpFailsTheRun) {
  const std::string text = "{\"replay\": \"horde\", \"version\": 1, \"scene\": 0, \"seed\": 1}\n" +
                           std::string("{\"dt\": 0.02, \"dump\": true}\n{\"dt\": 0.02}\n");
  const auto file = write_temp("piped.jsonl", text);
  const auto from_file = scratch_dir() / "piped-file-dumps.jsonl";
  const auto from_pipe = scratch_dir() / "piped-pipe-dumps.jsonl";
  std::filesystem::remove(from_file);
  std::filesystem::remove(from_pipe);
  ASSERT_EQ(run_horde_with("run --replay " + file.string() + " --dump " + from_file.string()).status, 0);
  const Outcome piped = run_command("bash -c '" + std::string(HORDE_EXE) + " run --replay <(cat " + file.string() +
                                    ") --dump " + from_pipe.string() + "'");
  ASSERT_EQ(piped.status, 0) << piped.output;
  EXPECT_EQ(read_json_lines(from_pipe), read_json_lines(from_file));
  EXPECT_EQ(read_json_lines(from_pipe).size(), 2u);

  const Outcome full = run_horde_with("run --replay " + file.string() + " --dump /dev/full");
  EXPECT_EQ(full.status, 1) << full.output;
  EXPECT_NE(full.output.find("cannot write the dump file /dev/full"), std::string::npos) << full.output;
}

// A replay does what the window did. A dropdown's entry chosen again calls nothing, as in the
// window; a choice of an entry the list does not have is reported, not made.
TEST(Replay, AReplayedChoiceOfTheSelectedEntryCallsNothing) {
  Runtime runtime(RuntimeOptions{HORDE_CONTENT_DIR, 1, false});
  runtime.open_scene(1);
  runtime.frame(FrameInput{});
  runtime.frame(FrameInput{});
  const SceneObject& list = object_named(runtime, "DetailList");
  const Terrain& hills = *object_named(runtime, "Hills").find<Terrain>();
  const auto play = [&](int entry) {
    ReplayFrame f;
    UiAction choose;
    choose.kind = UiAction::Kind::Choose;
    choose.object = list.id();
    choose.name = "DetailList";
    choose.value = entry;
    f.ui = {choose};
    std::string warning;
    runtime.frame(replay_frame_input(f, warning));
    runtime.frame(FrameInput{});
    return warning;
  };
  const auto flushes = TerrainAccess::flushes(hills);
  EXPECT_EQ(play(0), "");
  EXPECT_EQ(TerrainAccess::flushes(hills), flushes) << "entry 0 was already selected: SetDetailDensity must not run";
  EXPECT_EQ(play(2), "");
  EXPECT_EQ(TerrainAccess::flushes(hills), flushes + 1);
  EXPECT_NE(play(9).find("no entry 9"), std::string::npos);
  EXPECT_EQ(TerrainAccess::flushes(hills), flushes + 1);
}

// The window's graphics refuse the brightness shader: the effect turns itself off there, and
// the recording says so, so that the headless replay (which has no graphics to ask) turns it
// off too and comes to the same dump.
TEST(Replay, ShadersTheWindowsGraphicsRefusedAreRefusedInTheReplay) {
  Runtime window(RuntimeOptions{HORDE_CONTENT_DIR, 1, false});
  window.open_scene(1);  // as the window does, before its renderer asks anything
  std::vector<std::string> refused;
  render::set_shader_check([](const std::string&) { return false; });
  render::set_shader_refusal_listener([&](const std::string& file) { refused.push_back(file); });
  std::vector<ReplayFrame> recording;
  for (int i = 0; i < 30; ++i) {
    ReplayFrame f;
    window.frame(FrameInput(f.dt));
    f.refused_shaders = std::move(refused);
    refused.clear();
    std::string why;
    recording.push_back(*parse_replay_frame(format_replay_frame(f), why));
  }
  render::set_shader_check({});
  render::set_shader_refusal_listener({});
  ASSERT_FALSE(recording[0].refused_shaders.empty()) << "the brightness effect asked at its creation";

  const auto replay = [&](bool with_refusals) {
    Runtime headless(RuntimeOptions{HORDE_CONTENT_DIR, 1, false});
    headless.open_scene(1);
    for (ReplayFrame f : recording) {
      if (!with_refusals) f.refused_shaders.clear();
      std::string warning;
      headless.frame(replay_frame_input(f, warning));
    }
    render::clear_refused_shaders();
    return dump_state(headless);
  };
  const nlohmann::json expected = dump_state(window);
  const nlohmann::json same = nlohmann::json::diff(expected, replay(true));
  EXPECT_TRUE(same.empty()) << same.dump().substr(0, 600);
  EXPECT_FALSE(nlohmann::json::diff(expected, replay(false)).empty())
      << "the effect's state must show in the dump, or this test shows nothing";
}

TEST(Replay, FramesSurviveTheirTextExactly) {
  ReplayFrame f;
  f.dt = 1.0f / 144.0f + 1e-7f;
  f.keys = {{Key::W, true}, {Key::Mouse1, false}, {Key::Alpha1, true}};
  f.look = {0.1f * 3.0f, -1.0f / 3.0f};
  f.walk = {-0.6f, 1.0f / 3.0f};
  UiAction call;
  call.kind = UiAction::Kind::Call;
  call.object = 42;
  call.name = "Controller";
  call.class_name = "kontrol";
  call.operation = "Restartla";
  call.value = -3;
  call.use_value = true;
  UiAction choose;
  choose.kind = UiAction::Kind::Choose;
  choose.object = 9;
  choose.name = "Quality";
  choose.component = 1;
  choose.value = 2;
  f.ui = {call, choose};
  f.dump = true;
  std::string why;
  const auto back = parse_replay_frame(format_replay_frame(f), why);
  ASSERT_TRUE(back) << why;
  EXPECT_EQ(back->dt, f.dt);
  EXPECT_EQ(back->look, f.look);
  EXPECT_EQ(back->walk, f.walk);
  ASSERT_EQ(back->keys.size(), 3u);
  EXPECT_EQ(back->keys[1].key, Key::Mouse1);
  EXPECT_FALSE(back->keys[1].down);
  ASSERT_EQ(back->ui.size(), 2u);
  EXPECT_EQ(back->ui[0].operation, "Restartla");
  EXPECT_EQ(back->ui[0].value, -3);
  EXPECT_EQ(back->ui[1].component, 1);
  EXPECT_TRUE(back->dump);
}

}  // namespace
}  // namespace horde::testing
