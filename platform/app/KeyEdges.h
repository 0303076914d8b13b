#pragma once
// The key edges the window hands the runtime: each key goes down once and comes up once, and
// every key still held comes up when the game stops listening (focus lost, the pause screen).

#include <unordered_set>
#include <vector>

#include "app/Runtime.h"

namespace horde {

class KeyEdges {
 public:
  /// Adds the edge to `out` unless the runtime already knows the key is in that state.
  void edge(Key key, bool down, std::vector<KeyEvent>& out);
  /// Adds a release to `out` for every key held, in a stable order (for replays).
  void release_held(std::vector<KeyEvent>& out);

 private:
  std::unordered_set<int> held_;  // keys the runtime has been told are down
};

}  // namespace horde
