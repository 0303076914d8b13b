#pragma once
// The player's records: per level (by build index) the best score and the longest time
// survived. Kept in one JSON file in the user's data directory, read at start and written after
// every run that ends in game over:
//
//   {"version": 1, "levels": {"1": {"bestScore": 12, "bestTime": 183.5}}}

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "platform/Records.h"

namespace horde {

class RecordsBook {
 public:
  static constexpr std::uintmax_t kMaxFileSize = 64 * 1024;
  static constexpr int kMaxLevels = 256;  // build indices 0 to 255
  static constexpr double kMaxTime = 1e7;  // seconds, far past any run

  /// Records kept in memory only (the headless runner without --records).
  RecordsBook() = default;
  /// Reads the records file; the file is the player's, so nothing in it is ever lost:
  ///  - missing: no records yet, silently;
  ///  - not a regular file, too large, or text that is not a JSON object: no records, `report`
  ///    gets one line, and nothing will be written there;
  ///  - a JSON object with damage (cut short, a bad value): kept aside as FILE.bad (.bad.2, ...),
  ///    no records, one line.
  static RecordsBook open(const std::filesystem::path& file, std::string& report);

  LevelRecord of(int build_index) const;
  /// Enters a run: returns the level's records before it, and saves when there is a file.
  /// A failed save sets `error` and keeps the records in memory.
  LevelRecord enter(int build_index, std::int32_t score, float seconds, std::string& error);

  /// Reads the text of a records file; nothing, with `why` set, when it holds no records.
  static std::optional<std::map<int, LevelRecord>> parse(const std::string& text, std::string& why);
  static std::string to_text(const std::map<int, LevelRecord>& levels);

 private:
  std::map<int, LevelRecord> levels_;
  std::filesystem::path file_;  // empty: memory only
  bool writable_ = true;        // false: the path holds something that is not ours
};

/// $XDG_DATA_HOME/horde/records.json, or ~/.local/share/horde/records.json when the variable is
/// unset or not absolute; empty when neither names a directory.
std::filesystem::path records_path();

}  // namespace horde
