// The player's settings file: where it lives, what a damaged one becomes.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "app/Settings.h"
#include "support/CoreRuntime.h"

namespace horde {
namespace {

std::filesystem::path fresh(const std::string& name) {
  const auto dir = testing::scratch_dir() / "settings" / name;
  std::filesystem::remove_all(dir);
  return dir / "horde" / "settings.json";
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
  std::string error;
  ASSERT_TRUE(save_settings(file, s, error)) << error;
  EXPECT_EQ(load_settings(file, report), s);
  EXPECT_TRUE(report.empty()) << report;
}

TEST(Settings, ADamagedFileIsReportedInOneLineAndReplacedByTheDefaults) {
  struct Case {
    const char* name;
    std::string text;
    const char* says;
  };
  const std::vector<Case> cases = {
      {"truncated", "{\"mouseSensitivity\": 0.2, \"invert", "not valid JSON"},
      {"binary", std::string("\x00\xff\x13 garbage", 11), "not valid JSON"},
      {"array", "[1, 2]", "not a JSON object"},
      {"wrong-type", "{\"fullscreen\": \"yes\"}", "fullscreen"},
      {"out-of-range", "{\"musicVolume\": 7}", "musicVolume"},
      {"not-a-number", "{\"fieldOfView\": null}", "fieldOfView"},
      {"huge", std::string(100000, ' '), "too large"},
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
    // Replaced on disk: the next start reads it cleanly.
    std::string again;
    EXPECT_EQ(load_settings(file, again), Settings{}) << c.name;
    EXPECT_TRUE(again.empty()) << c.name << ": " << again;
  }
}

}  // namespace
}  // namespace horde
