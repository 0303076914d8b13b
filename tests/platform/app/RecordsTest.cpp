// The player's records file: written safely, read back, beaten, and a damaged or foreign file
// never lost. Then the same through the game: headless runs that end in game over with
// --records, the summary reading the file.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "app/Records.h"
#include "support/TempDir.h"

namespace horde {
namespace {

// A file that cannot be opened reads as an empty string, so a missing file shows up as a failed
// comparison, or as a parse exception where the text goes to nlohmann::json.
std::string read(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(Records, ASavedRecordReadsBackAndOnlyABetterRunBeatsIt) {
  const testing::TempDir dir;
  const auto file = dir.file("data/horde/records.json");  // the folders are made on the first save
  std::string report, error;
  RecordsBook book = RecordsBook::open(file, report);
  // Opening a path that has no file yet is a normal start, not something to report.
  EXPECT_EQ(report, "");
  EXPECT_FALSE(book.of(1).held);

  // enter returns the level's record as it stood before this run. That is why first.held is false
  // although the run has just been stored.
  const LevelRecord first = book.enter(1, 10, 100.5f, error);
  EXPECT_EQ(error, "");
  EXPECT_FALSE(first.held);
  EXPECT_FALSE(std::filesystem::exists(file.string() + ".new"));

  // A second book on the same path sees only what reached the disk, so this shows that enter saves
  // by itself, with no separate call.
  RecordsBook again = RecordsBook::open(file, report);
  EXPECT_EQ(report, "");
  EXPECT_TRUE(again.of(1).held);
  EXPECT_EQ(again.of(1).best_score, 10);
  EXPECT_FLOAT_EQ(again.of(1).best_time, 100.5f);
  EXPECT_FALSE(again.of(2).held) << "records are per level";

  // A better score with a shorter time: each record keeps its own best.
  const LevelRecord before = again.enter(1, 12, 90.0f, error);
  // The returned record is still 10 and 100.5. After the merge the level holds the larger of each
  // pair: score 12 from this run, time 100.5 from the one before.
  EXPECT_EQ(before.best_score, 10);
  EXPECT_FLOAT_EQ(before.best_time, 100.5f);
  again.enter(2, 3, 40.0f, error);
  const RecordsBook third = RecordsBook::open(file, report);
  EXPECT_EQ(third.of(1).best_score, 12);
  EXPECT_FLOAT_EQ(third.of(1).best_time, 100.5f);
  EXPECT_EQ(third.of(2).best_score, 3);

  // Another copy of the game that saved meanwhile: its records are kept when this one saves.
  std::string other_error;
  // The order matters here: the book in again still remembers a score of 3 for level 2 when other
  // stores 9. Entering a weak run for level 1 through again must not put that 3 back over the 9,
  // nor lower level 1's own 12.
  RecordsBook other = RecordsBook::open(file, report);
  other.enter(2, 9, 10.0f, other_error);
  again.enter(1, 1, 1.0f, error);
  EXPECT_EQ(RecordsBook::open(file, report).of(2).best_score, 9);
  EXPECT_EQ(RecordsBook::open(file, report).of(1).best_score, 12);
}

TEST(Records, ADamagedFileIsKeptAsideInOneLineAndNeverReplacesOne) {
  const struct {
    const char* what;
    const char* text;
    const char* says;
  } cases[] = {
      {"cut short", R"({"version": 1, "levels": {"1": {"bestScore": 3)", "not valid JSON"},
      {"a word for a score", R"({"version": 1, "levels": {"1": {"bestScore": "many"}}})", "\"bestScore\" is not a whole number"},
      {"a negative time", R"({"levels": {"2": {"bestTime": -4}}})", "\"bestTime\" is outside"},
      {"a level that is no build index", R"({"levels": {"first": {"bestScore": 1}}})", "not a build index"},
      {"a build index past the last", R"({"levels": {"300": {"bestScore": 1}}})", "past the last build index"},
      {"another version", R"({"version": 2, "levels": {}})", "\"version\" is not 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const testing::TempDir dir;
    const auto file = dir.write("records.json", c.text);
    // With records.json.bad already taken, the damaged file has to go to the next free name,
    // records.json.bad.2, and both must keep their text.
    dir.write("records.json.bad", "an older damaged file");
    std::string report, error;
    RecordsBook book = RecordsBook::open(file, report);
    EXPECT_EQ(report.find('\n'), std::string::npos) << report;
    EXPECT_NE(report.find(file.string()), std::string::npos) << report;
    EXPECT_NE(report.find(c.says), std::string::npos) << report;
    EXPECT_NE(report.find("records.json.bad.2"), std::string::npos) << report;
    EXPECT_EQ(read(dir.file("records.json.bad.2")), c.text);
    EXPECT_EQ(read(dir.file("records.json.bad")), "an older damaged file");
    // Nothing is salvaged from a damaged file: the book starts empty even where a score could be
    // made out before the fault.
    EXPECT_FALSE(book.of(1).held);
    // New records start beside it.
    book.enter(1, 5, 20.0f, error);
    EXPECT_EQ(error, "");
    // Until this open, report still holds the message about the damage. The check after it passes
    // only if open clears the string when it finds a good file.
    EXPECT_EQ(RecordsBook::open(file, report).of(1).best_score, 5);
    EXPECT_EQ(report, "");
  }
}

TEST(Records, WhatIsNotARecordsFileIsLeftAsItIs) {
  const testing::TempDir dir;
  const auto notes = dir.write("notes.txt", "my notes, named by mistake");
  std::filesystem::create_directory(dir.file("folder"));
  // One byte over the limit is the smallest size that must be refused. The temporary stream closes
  // at the end of the statement, so the whole file is on disk before the loop opens it.
  std::ofstream(dir.file("huge.json")) << std::string(RecordsBook::kMaxFileSize + 1, ' ');
  for (const auto& path : {notes, dir.file("folder"), dir.file("huge.json"), std::filesystem::path("/proc/self/status")}) {
    SCOPED_TRACE(path.string());
    std::string report, error;
    RecordsBook book = RecordsBook::open(path, report);
    EXPECT_NE(report, "");
    EXPECT_EQ(report.find('\n'), std::string::npos) << report;
    EXPECT_NE(report.find("left as it is"), std::string::npos) << report;
    // A run entered after the refusal must not write over the path either. The checks after the
    // loop look for that, so error is not examined here.
    book.enter(1, 5, 20.0f, error);
  }
  EXPECT_EQ(read(notes), "my notes, named by mistake");
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("folder")));
  EXPECT_EQ(std::filesystem::file_size(dir.file("huge.json")), RecordsBook::kMaxFileSize + 1);
  EXPECT_FALSE(std::filesystem::exists(dir.file("notes.txt.bad")));
}

// --- Through the game -------------------------------------------------------------------------

nlohmann::json last_dump(const std::filesystem::path& file) {
  // The dump holds one JSON object per line, and the last line is the state at the end of the run.
  // An empty or missing file leaves nothing to parse, and parse throws.
  std::ifstream in(file);
  std::string line, last;
  while (std::getline(in, line)) last = line;
  return nlohmann::json::parse(last);
}

// Reads the first component of the first object with this name, so the text must be that
// component. A missing object gives "(no SummaryRecord)" and not an empty string, otherwise it
// would pass for a label that is there but blank.
std::string text_of(const nlohmann::json& dump, const std::string& name) {
  for (const auto& o : dump["objects"]) {
    if (o["name"] == name) return o["components"][0]["text"];
  }
  return "(no " + name + ")";
}

// A player who stands still in the first level until the zombies end it.
nlohmann::json play_to_game_over(const testing::TempDir& dir, const std::filesystem::path& records, int run) {
  // Each run gets its own dump file, so the last line read back belongs to that run.
  const auto out = dir.file("run" + std::to_string(run) + ".jsonl");
  const std::string command = std::string("\"") + HORDE_EXE + "\" run --scene 1 --frames 9000 --records \"" +
                              records.string() + "\" --dump \"" + out.string() + "\"";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  return last_dump(out);
}

TEST(Records, ARunThatEndsInGameOverSavesItAndTheSummaryShowsWhenItIsBeaten) {
  const testing::TempDir dir;
  const auto records = dir.file("records.json");
  const auto first = play_to_game_over(dir, records, 1);
  // Stopped time is the sign that the game ended within the 9000 frames, which are 150 seconds at
  // 60 a second. Without it the checks below would say nothing about game over.
  ASSERT_EQ(first["timeScale"], 0.0);
  EXPECT_EQ(text_of(first, "SummaryRecord"), "New record") << "the first run sets the level's records";
  const auto saved = nlohmann::json::parse(read(records));
  const double time = saved["levels"]["1"]["bestTime"].get<double>();
  EXPECT_NEAR(time, first["time"].get<double>(), 1e-3);

  // The same run again only equals them.
  const auto second = play_to_game_over(dir, records, 2);
  // Equalling a record is not beating it. This relies on two runs with the same arguments coming
  // out the same.
  EXPECT_EQ(text_of(second, "SummaryRecord"), "");
  EXPECT_EQ(text_of(second, "SummaryBest"), text_of(first, "SummaryBest"));

  // Records below what the run does: it beats them, and the file takes the new best.
  std::ofstream(records) << R"({"version": 1, "levels": {"1": {"bestScore": 0, "bestTime": 30}}})";
  // The planted time of 30 seconds must be shorter than the run lasts, so that the file ends up
  // with the first run's time again.
  const auto third = play_to_game_over(dir, records, 3);
  EXPECT_EQ(text_of(third, "SummaryRecord"), "New record");
  EXPECT_NEAR(nlohmann::json::parse(read(records))["levels"]["1"]["bestTime"].get<double>(), time, 1e-3);
}

}  // namespace
}  // namespace horde
