#include "app/KeyEdges.h"

#include <algorithm>

namespace horde {

void KeyEdges::edge(Key k, bool down, std::vector<KeyEvent>& out) {
  const int code = static_cast<int>(k);
  if (down == held_.contains(code)) return;  // the runtime already knows
  if (down)
    held_.insert(code);
  else
    held_.erase(code);
  out.push_back({k, down});
}

void KeyEdges::release_held(std::vector<KeyEvent>& out) {
  std::vector<int> held(held_.begin(), held_.end());
  std::sort(held.begin(), held.end());  // a stable order, for replays
  for (int code : held) edge(static_cast<Key>(code), false, out);
}

}  // namespace horde
