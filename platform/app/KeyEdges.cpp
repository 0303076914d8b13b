/*
 * Keeps a mask of sources for each key that is down, and emits an event only when a mask becomes
 * non-empty or empty again.
 */
#include "app/KeyEdges.h"

#include <algorithm>

namespace horde {

void KeyEdges::edge(Key k, bool down, std::vector<KeyEvent>& out, Source source) {
  const int code = static_cast<int>(k);
  const auto it = held_.find(code);
  if (down) {
    if (it != held_.end()) {
      it->second |= source;  // the runtime already knows
      return;
    }
    held_.emplace(code, source);
    out.push_back({k, true});
    return;
  }
  // With both sources holding a key the mask is 3; the pad's release leaves 1 and emits nothing,
  // the keyboard's then leaves 0 and emits the up.
  if (it == held_.end() || !(it->second & source)) return;
  it->second &= static_cast<std::uint8_t>(~source);
  if (it->second) return;  // still held by another hand
  held_.erase(it);
  out.push_back({k, false});
}

void KeyEdges::release_held(std::vector<KeyEvent>& out) {
  std::vector<int> held;
  for (const auto& [code, sources] : held_) held.push_back(code);
  std::sort(held.begin(), held.end());  // a stable order, for replays
  for (int code : held) {
    held_.erase(code);
    out.push_back({static_cast<Key>(code), false});
  }
}

void KeyEdges::release_held(Source source, std::vector<KeyEvent>& out) {
  // Codes are gathered first because edge() may erase from the map, which would break a loop over
  // it.
  std::vector<int> held;
  for (const auto& [code, sources] : held_) {
    if (sources & source) held.push_back(code);
  }
  std::sort(held.begin(), held.end());
  for (int code : held) edge(static_cast<Key>(code), false, out, source);
}

}  // namespace horde
