#pragma once
// The key edges the window hands the runtime: each key goes down once and comes up once, and
// every key still held comes up when the game stops listening (focus lost, the pause screen).
// The keyboard and mouse and a gamepad may hold the same key: it goes down with the first of
// them and comes up with the last.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "app/Runtime.h"

namespace horde {

class KeyEdges {
 public:
  /// Who holds a key.
  enum Source : std::uint8_t { KeysAndMouse = 1, Pad = 2 };

  /// Adds the edge to `out` unless the runtime already knows the key is in that state.
  void edge(Key key, bool down, std::vector<KeyEvent>& out, Source source = KeysAndMouse);
  /// Adds a release to `out` for every key held, in a stable order (for replays).
  void release_held(std::vector<KeyEvent>& out);
  /// The same for the keys `source` holds; a key another source still holds stays down.
  void release_held(Source source, std::vector<KeyEvent>& out);
  bool held(Key key) const { return held_.contains(static_cast<int>(key)); }

 private:
  std::unordered_map<int, std::uint8_t> held_;  // keys the runtime has been told are down, by whom
};

}  // namespace horde
