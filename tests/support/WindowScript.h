#pragma once
// The window tests' two halves: a driving script of tests/e2e played against the real game in a
// real window under an X server of its own, and the recording it left played back headless.
// Each step of a script waits on the game's own dumps or files, with a generous bound.

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/Process.h"

namespace horde::testing {

/// tests/e2e/`script` HORDE `out`, on a 1280x720 X server of its own, with silent sound.
/// `environment` is more NAME=value words for `env` (quoted as a shell reads them).
inline Outcome run_window_script(const std::string& script, const std::filesystem::path& out,
                                 const std::string& environment = "") {
  const std::string e2e = std::string(HORDE_SOURCE_DIR) + "/tests/e2e/";
  return run_command("env SDL_AUDIODRIVER=dummy " + environment + " " + e2e + "with_xvfb.sh 1280x720x24 " + e2e +
                     script + " " + HORDE_EXE + " " + out.string());
}

/// The recording played back headless by the runner, its dumps written to `again` (replaced).
inline Outcome replay_recording(const std::filesystem::path& recording, const std::filesystem::path& again) {
  std::filesystem::remove(again);
  return run_horde_with("run --replay " + recording.string() + " --dump " + again.string());
}

/// The recording played back headless writes `dumps` again, line by line. Its dumps go to
/// replayed.jsonl beside it.
inline void expect_replay_repeats(const std::filesystem::path& recording, const std::vector<nlohmann::json>& dumps) {
  SCOPED_TRACE("replaying " + recording.string());
  const auto again = recording.parent_path() / "replayed.jsonl";
  const Outcome replayed = replay_recording(recording, again);
  ASSERT_EQ(replayed.status, 0) << replayed.output;
  const auto replayed_dumps = read_json_lines(again);
  ASSERT_EQ(replayed_dumps.size(), dumps.size());
  for (std::size_t i = 0; i < dumps.size(); ++i) EXPECT_EQ(replayed_dumps[i], dumps[i]) << "dump " << i;
}

}  // namespace horde::testing
