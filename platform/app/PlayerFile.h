#pragma once
// Files that hold what a player made (records, settings): found and read without changing them,
// kept aside when damaged (never over another file), and written so that a crash at any moment
// leaves either the old file or the new one whole.

#include <cstdint>
#include <filesystem>
#include <string>

namespace horde {

struct PlayerFile {
  enum class Kind { Missing, Text, NotAFile, TooLarge, Unreadable };
  Kind kind = Kind::Missing;
  std::filesystem::path path;  // the file itself, a symbolic link followed
  std::string text;            // when kind is Text
  std::string why;             // what is wrong, for NotAFile, TooLarge and Unreadable
};

/// Looks at `file` (following symbolic links) and reads it when it is a regular file of at
/// most `max_bytes`; folders, devices, FIFOs and kernel entries are never opened.
PlayerFile read_player_file(const std::filesystem::path& file, std::uintmax_t max_bytes);

/// Renames a damaged file to the first free FILE.bad, FILE.bad.2, ... (never replacing one);
/// empty when it cannot.
std::filesystem::path keep_aside(const std::filesystem::path& file);

/// Writes `text` to FILE.new (created afresh, never through a link), flushes it to disk,
/// renames it over `file` and flushes the folder; creates the folder first. False with `error`
/// set, and nothing left behind, when any step fails.
bool write_player_file(const std::filesystem::path& file, const std::string& text, std::string& error);

}  // namespace horde
