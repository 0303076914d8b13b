#pragma once
// Temporary files of the tests. Each TempDir is a fresh directory under the system's temporary
// directory, removed with everything in it when the TempDir goes, so a run leaves nothing behind.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

namespace horde::testing {

class TempDir {
 public:
  explicit TempDir(std::string_view prefix = "horde-test") {
    std::string pattern = (std::filesystem::temp_directory_path() / prefix).string() + "-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
      ADD_FAILURE() << "cannot make a temporary directory from " << pattern;
      return;
    }
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  /// The path of `name` inside the directory (nothing is created).
  std::filesystem::path file(std::string_view name) const { return path_ / name; }
  /// Writes `text` to `name` inside the directory and returns its path.
  std::filesystem::path write(std::string_view name, std::string_view text) const {
    const auto out = file(name);
    std::ofstream(out) << text;
    return out;
  }

 private:
  std::filesystem::path path_;
};

/// One directory for the whole test process, removed when the process exits normally.
inline const TempDir& process_temp_dir() {
  static const TempDir dir("horde-tests");
  return dir;
}

}  // namespace horde::testing
