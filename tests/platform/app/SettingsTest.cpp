// The player's settings file: where it lives, what a damaged one becomes.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include "app/Runtime.h"
#include "app/Settings.h"
#include "app/SharedSettings.h"
#include "platform/Ui.h"
#include "app/StateDump.h"
#include "support/CoreRuntime.h"
#include "support/Process.h"

namespace horde {
namespace {

std::filesystem::path fresh(const std::string& name) {
  const auto dir = testing::scratch_dir() / "settings" / name;
  std::filesystem::remove_all(dir);
  return dir / "horde" / "settings.json";
}

std::string contents(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Settings, LivesUnderXdgConfigHomeOrTheHomeConfigDirectory) {
  const char* old_xdg = std::getenv("XDG_CONFIG_HOME");
  const std::string keep = old_xdg ? old_xdg : "";
  const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
  setenv("XDG_CONFIG_HOME", "/cfg", 1);
  EXPECT_EQ(settings_path(), std::filesystem::path("/cfg/horde/settings.json"));
  setenv("XDG_CONFIG_HOME", "relative/is/ignored", 1);
  setenv("HOME", "/home/player", 1);
  EXPECT_EQ(settings_path(), std::filesystem::path("/home/player/.config/horde/settings.json"));
  if (old_xdg)
    setenv("XDG_CONFIG_HOME", keep.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
  setenv("HOME", home.c_str(), 1);
}

TEST(Settings, SavedSettingsReadBackAndAMissingFileGivesTheDefaults) {
  const auto file = fresh("round-trip");
  std::string report;
  EXPECT_EQ(load_settings(file, report), Settings{});
  EXPECT_TRUE(report.empty());

  Settings s;
  s.mouse_sensitivity = 0.3f;
  s.invert_look = true;
  s.field_of_view = 90.0f;
  s.master_volume = 0.5f;
  s.music_volume = 0.0f;
  s.effects_volume = 0.25f;
  s.fullscreen = true;
  s.vsync = false;
  s.gamepad_look_speed = 400.0f;
  s.gamepad_dead_zone = 0.35f;
  s.hint_shown = true;
  s.difficulty = 2;
  // Reload and Pick up swapped, the door moved to the middle button, Next weapon on a key.
  ASSERT_FALSE(s.keys.bind(Action::Reload, Key::None));
  ASSERT_FALSE(s.keys.bind(Action::PickUp, Key::R));
  ASSERT_FALSE(s.keys.bind(Action::Reload, Key::E));
  ASSERT_FALSE(s.keys.bind(Action::Door, Key::Mouse2));
  ASSERT_FALSE(s.keys.bind(Action::NextWeapon, Key::F));
  std::string error;
  ASSERT_TRUE(save_settings(file, s, error)) << error;
  EXPECT_EQ(load_settings(file, report), s);
  EXPECT_TRUE(report.empty()) << report;
  // Only the keys that differ from the defaults are written.
  EXPECT_EQ(nlohmann::json::parse(contents(file))["difficulty"], "hard");
  EXPECT_EQ(nlohmann::json::parse(contents(file))["keys"],
            nlohmann::json::parse(R"({"reload": "e", "pickUp": "r", "door": "Mouse2", "nextWeapon": "f"})"));
}

// A player's hand edit gone wrong is kept aside whole, never overwritten; a file that holds no
// settings at all is not ours, and neither read as settings nor written.
TEST(Settings, ADamagedFileIsKeptAsideAndAFileThatIsNotOursIsLeftAsItIs) {
  struct Case {
    const char* name;
    std::string text;
    const char* says;
    bool ours;  // a damaged settings file: kept aside, and the path is written again
  };
  const std::vector<Case> cases = {
      {"truncated", "{\"mouseSensitivity\": 0.2, \"invert", "not valid JSON", true},
      {"wrong-type", "{\"fullscreen\": \"yes\"}", "fullscreen", true},
      {"out-of-range", "{\"musicVolume\": 7}", "musicVolume", true},
      {"not-a-number", "{\"fieldOfView\": null}", "fieldOfView", true},
      {"dead-zone-out-of-range", "{\"gamepadDeadZone\": 0.95}", "gamepadDeadZone", true},
      {"keys-not-object", "{\"keys\": [\"r\"]}", "\"keys\" is not an object", true},
      {"unknown-action", "{\"keys\": {\"teleport\": \"t\"}}", "unknown action \"teleport\"", true},
      {"fixed-action", "{\"keys\": {\"pause\": \"p\"}}", "\"pause\" keeps its key", true},
      {"unknown-key", "{\"keys\": {\"reload\": \"Banana\"}}", "unknown key \"Banana\"", true},
      {"key-not-text", "{\"keys\": {\"reload\": 114}}", "\"reload\" is not a key name", true},
      {"difficulty-unknown", "{\"difficulty\": \"nightmare\"}", "\"difficulty\" is not", true},
      {"difficulty-number", "{\"difficulty\": 2}", "\"difficulty\" is not", true},
      {"key-twice", "{\"keys\": {\"reload\": \"t\", \"door\": \"t\"}}", "which door has", true},
      {"default-taken", "{\"keys\": {\"door\": \"g\"}}", "which grenade has", true},
      {"escape-taken", "{\"keys\": {\"jump\": \"Escape\"}}", "which pause has", true},
      {"binary", std::string("\x00\xff\x13 garbage", 11), "does not hold settings", false},
      {"notes", "buy milk\ncall the bank\n", "does not hold settings", false},
      {"array", "[1, 2]", "does not hold settings", false},
      {"huge", "{" + std::string(100000, ' ') + "}", "larger than a settings file", false},
  };
  for (const Case& c : cases) {
    const auto file = fresh(c.name);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << c.text;
    std::string report;
    EXPECT_EQ(load_settings(file, report), Settings{}) << c.name;
    EXPECT_NE(report.find(c.says), std::string::npos) << c.name << ": " << report;
    EXPECT_NE(report.find(file.string()), std::string::npos) << c.name << ": " << report;
    EXPECT_EQ(report.find('\n'), std::string::npos) << c.name;
    Settings changed;
    changed.brightness = 1.5f;
    std::string error;
    const auto aside = std::filesystem::path(file.string() + ".bad");
    if (c.ours) {
      EXPECT_EQ(contents(aside), c.text) << c.name << ": the hand edit was not kept whole";
      EXPECT_NE(report.find(aside.string()), std::string::npos) << c.name << ": " << report;
      EXPECT_TRUE(save_settings(file, changed, error)) << c.name << ": " << error;
      std::string again;
      EXPECT_EQ(load_settings(file, again), changed) << c.name;
      EXPECT_TRUE(again.empty()) << c.name << ": " << again;
    } else {
      EXPECT_FALSE(std::filesystem::exists(aside)) << c.name;
      EXPECT_FALSE(save_settings(file, changed, error)) << c.name;
      EXPECT_EQ(contents(file), c.text) << c.name << ": a file that is not ours was written";
    }
    EXPECT_FALSE(std::filesystem::exists(file.string() + ".new")) << c.name;
  }

  // A second damaged file does not replace the first one kept aside.
  const auto file = fresh("twice");
  std::filesystem::create_directories(file.parent_path());
  for (const char* text : {"{\"vsync\": 1}", "{\"vsync\": 2}"}) {
    std::ofstream(file, std::ios::binary) << text;
    std::string report;
    load_settings(file, report);
  }
  EXPECT_EQ(contents(file.string() + ".bad"), "{\"vsync\": 1}");
  EXPECT_EQ(contents(file.string() + ".bad.2"), "{\"vsync\": 2}");
}

TEST(Settings, APathThatIsNotARegularFileIsRefusedInOneLineAndNeverWritten) {
  const auto dir = testing::scratch_dir() / "settings" / "special";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "folder");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  struct Case {
    std::filesystem::path path;
    const char* says;
  };
  for (const Case& c : std::vector<Case>{{dir / "folder", "folder"},
                                         {dir / "fifo", "FIFO"},  // would block a reader forever
                                         {"/dev/null", "device"},
                                         {"/proc/self/status", "kernel entry"}}) {
    std::string report;
    EXPECT_EQ(load_settings(c.path, report), Settings{}) << c.path;
    EXPECT_NE(report.find(c.says), std::string::npos) << c.path << ": " << report;
    EXPECT_EQ(report.find('\n'), std::string::npos) << c.path;
    std::string error;
    EXPECT_FALSE(save_settings(c.path, Settings{}, error)) << c.path;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.path << ": " << error;
    EXPECT_FALSE(std::filesystem::exists(c.path.string() + ".new")) << c.path;
  }
  EXPECT_TRUE(std::filesystem::is_directory(dir / "folder"));
  EXPECT_TRUE(std::filesystem::is_fifo(dir / "fifo"));
  EXPECT_TRUE(std::filesystem::is_empty(dir / "folder"));

  // A link to a settings file kept elsewhere (not there yet) is followed, and stays a link.
  const auto real = dir / "dotfiles" / "settings.json";
  std::filesystem::create_directories(real.parent_path());
  std::filesystem::create_symlink(real, dir / "linked.json");
  Settings s;
  s.vsync = false;
  std::string error, report;
  ASSERT_TRUE(save_settings(dir / "linked.json", s, error)) << error;
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "linked.json"));
  EXPECT_EQ(load_settings(real, report), s);
}

double dumped_brightness(Runtime& runtime) {
  const nlohmann::json dump = nlohmann::json::parse(dump_state(runtime).dump());
  for (const auto& b : testing::dumped_object(dump, "PlayerCamera")->at("behaviours")) {
    if (b["class"] == "Brightness") return b["fields"]["brightness"].get<double>();
  }
  return -1.0;
}

// The quality panel's slider and the settings screen's brightness are one setting: moving the
// slider is taken into the settings (shown, saved and read back), and the settings move the
// slider and the effect, in this scene and the next.
TEST(Settings, ThePanelsBrightnessSliderAndTheSettingsAreOneSetting) {
  const auto file = fresh("one-brightness");
  Settings settings;
  {
    Runtime runtime(RuntimeOptions{HORDE_CONTENT_DIR, 1, false});
    runtime.open_scene(1);
    share_settings(runtime, settings);
    runtime.frame(FrameInput{});
    EXPECT_FALSE(take_shared_settings(runtime, settings)) << "nothing moved yet";
    // The player drags the panel's slider between frames, as the window's UI does.
    testing::object_named(runtime, "BrightnessSlider").find<Slider>()->move(1.6f);
    runtime.frame(FrameInput{});
    EXPECT_NEAR(dumped_brightness(runtime), 1.6, 1e-6) << "the slider drives the effect";
    ASSERT_TRUE(take_shared_settings(runtime, settings));
    EXPECT_FLOAT_EQ(settings.brightness, 1.6f) << "the settings screen shows what the slider set";
    std::string error;
    ASSERT_TRUE(save_settings(file, settings, error)) << error;
  }
  std::string report;
  const Settings read = load_settings(file, report);
  EXPECT_FLOAT_EQ(read.brightness, 1.6f) << report;

  // The next start: the saved value reaches the panel's slider and the effect.
  Runtime runtime(RuntimeOptions{HORDE_CONTENT_DIR, 1, false});
  share_settings(runtime, read);
  runtime.open_scene(1);
  runtime.frame(FrameInput{});
  EXPECT_FLOAT_EQ(testing::object_named(runtime, "BrightnessSlider").find<Slider>()->value, 1.6f);
  EXPECT_NEAR(dumped_brightness(runtime), 1.6, 1e-6);
  // The settings screen moves the slider too.
  Settings screen = read;
  screen.brightness = 0.7f;
  share_settings(runtime, screen);
  runtime.frame(FrameInput{});
  EXPECT_FLOAT_EQ(testing::object_named(runtime, "BrightnessSlider").find<Slider>()->value, 0.7f);
  EXPECT_NEAR(dumped_brightness(runtime), 0.7, 1e-6);
  EXPECT_FALSE(take_shared_settings(runtime, screen));
}

// The executable reads the settings before any window opens: a file that is not ours stays
// as it was, with one line, even when the game then finds no display.
TEST(Settings, TheGameLeavesAFileThatIsNotOursAsItIs) {
  const auto notes = testing::scratch_dir() / "settings" / "notes.txt";
  std::filesystem::create_directories(notes.parent_path());
  std::ofstream(notes) << "my notes\n";
  const testing::Outcome out = testing::run_command("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " +
                                                    std::string(HORDE_EXE) + " --settings " + notes.string());
  EXPECT_NE(out.output.find("does not hold settings"), std::string::npos) << out.output;
  EXPECT_EQ(contents(notes), "my notes\n");
}

}  // namespace
}  // namespace horde
