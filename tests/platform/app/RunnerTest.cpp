// The headless runner as a user starts it: the real executable on the shipped content.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/CoreRuntime.h"
#include "support/Process.h"
#include "support/TempDir.h"

namespace horde::testing {
namespace {

TEST(Runner, RunsTheMenuAndAppendsOneDumpPerRequestAndAtTheEnd) {
  const TempDir dir;
  const auto dump = dir.file("menu.jsonl");
  // The request at frame 4 and the dump at the end make the two lines expected below.
  const auto script = dir.write("menu-script.txt", "# a dump midway\nat 4 dump\n");
  const Outcome out =
      run_horde_with("run --scene 0 --frames 10 --script " + script.string() + " --dump " + dump.string());
  ASSERT_EQ(out.status, 0) << out.output;
  const auto dumps = read_json_lines(dump);
  ASSERT_EQ(dumps.size(), 2u);
  EXPECT_EQ(dumps[0]["frame"], 4);
  EXPECT_EQ(dumps[1]["frame"], 10);
  EXPECT_EQ(dumps[1]["scene"], 0);
  EXPECT_EQ(dumps[1]["timeScale"], 1.0);
  // No --dt is given, so this also pins the default step: ten frames of 1/60 second come to about
  // 0.167.
  EXPECT_NEAR(dumps[1]["time"].get<double>(), 10.0 / 60.0, 1e-6);
  // The menu's behaviour may sit on any object, so the whole dump is searched for its class.
  bool found_menu = false;
  for (const auto& o : dumps[1]["objects"]) {
    for (const auto& b : o["behaviours"]) found_menu |= b["class"] == "oyun";
  }
  EXPECT_TRUE(found_menu);
}

TEST(Runner, RefusesBadInputWithAMessageAndNoRun) {
  const TempDir dir;
  const auto dump = dir.file("never.jsonl");
  const auto bad_script = dir.write("bad-script.txt", "at 1 tap 1\nat 2 hop q\n");
  struct Case {
    std::string arguments;
    int status;
    std::string message;
  };
  // In these cases status 2 goes with arguments or scripts that are refused, and status 1 with a
  // scene that cannot be opened or a dump that cannot be written.
  const Case cases[] = {
      {"run --scene 0", 2, "--frames"},
      {"run --scene 0 --frames 10 --dt -1", 2, "--dt"},
      {"run --scene 0 --frames 10 --bogus 3", 2, "--bogus"},
      {"run --scene 1 --frames 10 --difficulty nightmare", 2, "bad value 'nightmare' for --difficulty"},
      {"run --scene 0 --frames 10 --script " + bad_script.string() + " --dump " + dump.string(), 2, "line 2"},
      {"run --scene 9 --frames 10 --dump " + dump.string(), 1, "9"},
      {"run --scene 0 --frames 2 --script " + dir.path().string(), 2, "is not a file"},
      // A full disk: the dump is lost, so the run must not report success.
      {"run --scene 0 --frames 2 --dump /dev/full", 1, "cannot write the dump file /dev/full"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const Outcome out = run_horde_with(c.arguments);
    EXPECT_EQ(out.status, c.status) << out.output;
    // The message is matched as a part of the output, so the wording around it may change freely.
    EXPECT_NE(out.output.find(c.message), std::string::npos) << out.output;
  }
  // Two cases name this dump, the bad script and scene 9. Checking once after the loop covers
  // both.
  EXPECT_FALSE(std::filesystem::exists(dump)) << "a refused run writes nothing";
}

}  // namespace
}  // namespace horde::testing
