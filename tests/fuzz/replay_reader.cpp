// libFuzzer target: bytes as a replay file, read by the replay reader as the headless runner
// reads `--replay`: the header, then every frame to the end or to the first bad line. Every
// input must end in frames or a refusal naming FILE:LINE; each frame read must come back from
// the writer's own line unchanged in what it says (a file the game writes, the game reads).

#include <cstdint>
#include <string>

#include "app/Replay.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string kName = "fuzz.jsonl";
  std::string error;
  auto reader = horde::ReplayReader::from_bytes(std::string(reinterpret_cast<const char*>(data), size), kName, error);
  if (!reader) {
    if (error.rfind(kName + ":", 0) != 0) __builtin_trap();  // a refusal names the file and line
    return 0;
  }
  horde::ReplayFrame frame;
  while (reader->next(frame, error)) {
    std::string why;
    const auto again = horde::parse_replay_frame(horde::format_replay_frame(frame), why);
    if (!again || again->keys.size() != frame.keys.size() || again->ui.size() != frame.ui.size() ||
        again->dump != frame.dump || again->touch != frame.touch || again->settings.size() != frame.settings.size())
      __builtin_trap();
    std::string warning;
    (void)horde::replay_frame_input(frame, warning);
    frame = {};
  }
  if (!error.empty() && error.rfind(kName + ":", 0) != 0) __builtin_trap();
  return 0;
}
