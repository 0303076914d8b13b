/*
 * Turns records JSON into a map from build index to LevelRecord and back, and keeps that map in
 * step with one file. open reads the file and decides whether its path may be written; writable_
 * carries that decision to later calls of enter. enter updates the map first, then merges what the
 * file holds by now and writes the whole map back. The helpers throw Damaged, which parse turns
 * into its `why` text.
 */
#include "app/Records.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "app/PlayerFile.h"

namespace horde {

namespace {

using nlohmann::json;

struct Damaged {
  std::string why;
};

// Takes one to three digits, which keeps std::stoi from overflowing: the largest value it can see
// is 999, which the bound then refuses, while 255 passes.
int level_index(const std::string& key) {
  if (key.empty() || key.size() > 3 || key.find_first_not_of("0123456789") != std::string::npos)
    throw Damaged{"level \"" + key + "\" is not a build index"};
  const int index = std::stoi(key);
  if (index >= RecordsBook::kMaxLevels) throw Damaged{"level \"" + key + "\" is past the last build index, 255"};
  return index;
}

LevelRecord read_level(const std::string& key, const json& j) {
  if (!j.is_object()) throw Damaged{"level \"" + key + "\" is not an object"};
  LevelRecord r;
  r.held = true;
  for (const auto& [name, value] : j.items()) {
    if (name == "bestScore") {
      if (!value.is_number_integer()) throw Damaged{"level \"" + key + "\": \"bestScore\" is not a whole number"};
      // Fetched as 64 bits so that 3000000000 is seen as too large before the cast could change
      // it.
      const auto v = value.get<long long>();
      if (v < INT32_MIN || v > INT32_MAX) throw Damaged{"level \"" + key + "\": \"bestScore\" is out of range"};
      r.best_score = static_cast<std::int32_t>(v);
    } else if (name == "bestTime") {
      if (!value.is_number()) throw Damaged{"level \"" + key + "\": \"bestTime\" is not a number"};
      const double v = value.get<double>();
      // Written as a negated range, so that a NaN would be refused too.
      if (!(v >= 0.0 && v <= RecordsBook::kMaxTime))
        throw Damaged{"level \"" + key + "\": \"bestTime\" is outside 0 to 10000000 seconds"};
      r.best_time = static_cast<float>(v);
    } else {
      // An unknown record refuses the file instead of being skipped, since the next save writes
      // only the two known ones and would drop it.
      throw Damaged{"level \"" + key + "\": unknown record \"" + name + "\" (bestScore, bestTime)"};
    }
  }
  return r;
}

}  // namespace

// All or nothing: one bad value discards the whole map, so callers never take over part of a
// damaged file. Both members may be absent, so {} gives an empty map.
std::optional<std::map<int, LevelRecord>> RecordsBook::parse(const std::string& text, std::string& why) {
  try {
    json j;
    try {
      j = json::parse(text);
    } catch (const json::exception&) {
      throw Damaged{"is not valid JSON"};
    }
    if (!j.is_object()) throw Damaged{"is not a JSON object"};
    std::map<int, LevelRecord> levels;
    for (const auto& [key, value] : j.items()) {
      if (key == "version") {
        if (!value.is_number_integer() || value.get<long long>() != 1) throw Damaged{"\"version\" is not 1"};
      } else if (key == "levels") {
        if (!value.is_object()) throw Damaged{"\"levels\" is not an object"};
        if (value.size() > static_cast<std::size_t>(kMaxLevels)) throw Damaged{"\"levels\" lists more than 256 levels"};
        for (const auto& [level, record] : value.items()) levels[level_index(level)] = read_level(level, record);
      } else {
        throw Damaged{"unknown member \"" + key + "\" (version, levels)"};
      }
    }
    return levels;
  } catch (const Damaged& d) {
    why = d.why;
    return std::nullopt;
  }
}

std::string RecordsBook::to_text(const std::map<int, LevelRecord>& levels) {
  json out{{"version", 1}, {"levels", json::object()}};
  // Entries without held have no run behind them and are left out. json sorts its keys as text, so
  // level 10 is written before level 2.
  for (const auto& [index, r] : levels) {
    if (r.held) out["levels"][std::to_string(index)] = {{"bestScore", r.best_score}, {"bestTime", r.best_time}};
  }
  return out.dump(2) + "\n";
}

RecordsBook RecordsBook::open(const std::filesystem::path& file, std::string& report) {
  report.clear();
  RecordsBook book;
  book.file_ = file;
  // Memory only: writable_ stays true here, and enter tests file_ as well before it saves.
  if (file.empty()) return book;
  const PlayerFile found = read_player_file(file, kMaxFileSize);
  const std::string name = "horde: records file " + file.string() + " ";
  switch (found.kind) {
    case PlayerFile::Kind::Missing:
      break;
    case PlayerFile::Kind::NotAFile:
    case PlayerFile::Kind::TooLarge:
    case PlayerFile::Kind::Unreadable:
      report = name + found.why + "; left as it is: no records are kept there";
      book.writable_ = false;
      break;
    case PlayerFile::Kind::Text: {
      const auto first = found.text.find_first_not_of(" \t\r\n");
      // An empty file holds nothing to lose: the next run fills it.
      if (first == std::string::npos) break;
      std::string why;
      if (auto levels = parse(found.text, why)) {
        book.levels_ = std::move(*levels);
        break;
      }
      // Text that begins as a JSON object is records, damaged: kept aside. Anything else (a
      // file named by --records by mistake) is not ours to move or overwrite.
      if (found.text[first] != '{') {
        report = name + "does not hold records (" + why + "); left as it is: no records are kept there";
        book.writable_ = false;
        break;
      }
      const auto aside = keep_aside(found.path);
      if (aside.empty()) {
        report = name + why + "; left as it is (it cannot be moved aside): no records are kept there";
        book.writable_ = false;
      } else {
        report = name + why + "; kept as " + aside.string() + ": starting new records";
      }
      break;
    }
  }
  // Keeps the path with links followed, so that a later save renames over the target and the
  // player's link stays a link.
  if (book.writable_) book.file_ = found.path;
  return book;
}

LevelRecord RecordsBook::of(int build_index) const {
  // find, not [], so that asking about a level without records adds no entry.
  const auto it = levels_.find(build_index);
  return it == levels_.end() ? LevelRecord{} : it->second;
}

LevelRecord RecordsBook::enter(int build_index, std::int32_t score, float seconds, std::string& error) {
  error.clear();
  // A copy, taken before the update: r below refers into the map, and the caller gets the old
  // records back.
  const LevelRecord before = of(build_index);
  if (build_index < 0 || build_index >= kMaxLevels) return before;
  LevelRecord& r = levels_[build_index];
  // clamp lets NaN through, hence the isfinite test: NaN and infinity count as 0 seconds, and -3
  // is raised to 0.
  const float time = std::isfinite(seconds) ? std::clamp(seconds, 0.0f, static_cast<float>(kMaxTime)) : 0.0f;
  // A first run is taken as it is: a score of -5 must not be compared with a field that was never
  // set.
  r.best_score = r.held ? std::max(r.best_score, score) : score;
  r.best_time = r.held ? std::max(r.best_time, time) : time;
  r.held = true;
  if (file_.empty() || !writable_) return before;
  // Read afresh first: another copy of the game may have saved meanwhile (its records are kept
  // too), and a file damaged meanwhile is kept aside, never overwritten.
  const PlayerFile now = read_player_file(file_, kMaxFileSize);
  if (now.kind == PlayerFile::Kind::Text) {
    const auto first = now.text.find_first_not_of(" \t\r\n");
    std::string why;
    if (first == std::string::npos) {
    } else if (auto theirs = parse(now.text, why)) {
      // The better value wins on each side: 12 here and 20 in the file give 20. A level found only
      // in the file is taken over as it stands.
      for (const auto& [index, t] : *theirs) {
        LevelRecord& mine = levels_[index];
        mine.best_score = mine.held ? std::max(mine.best_score, t.best_score) : t.best_score;
        mine.best_time = mine.held ? std::max(mine.best_time, t.best_time) : t.best_time;
        mine.held = true;
      }
    } else if (now.text[first] != '{' || keep_aside(now.path).empty()) {
      error = file_.string() + " " + why + "; left as it is";
      return before;
    }
  } else if (now.kind != PlayerFile::Kind::Missing) {
    error = file_.string() + " " + now.why + "; left as it is";
    return before;
  }
  // A failure shows only in `error`. The map still has the run, so the next save that works writes
  // it too.
  write_player_file(file_, to_text(levels_), error);
  return before;
}

std::filesystem::path records_path() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && *xdg && std::filesystem::path(xdg).is_absolute())
    return std::filesystem::path(xdg) / "horde" / "records.json";
  const char* home = std::getenv("HOME");
  if (home && *home) return std::filesystem::path(home) / ".local" / "share" / "horde" / "records.json";
  return {};
}

}  // namespace horde
