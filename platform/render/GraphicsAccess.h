#pragma once
// The runtime's side of the graphics settings: what the renderer, the app and tests use and a
// behaviour never calls.

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/Graphics.h"

namespace horde {

struct QualityAccess {
  /// Grows on every change, so that a renderer can tell when to look again.
  static std::uint64_t version(const QualitySettings& q) { return q.version_; }
  /// Replaces the levels (at least one) and chooses the last; for tests and tools.
  static void set_levels(QualitySettings& q, std::vector<QualityLevel> levels) { q.set_levels(std::move(levels)); }
  /// Applies pending costly changes; the runtime calls it when a scene opens.
  static void apply_pending(QualitySettings& q) { q.apply_pending(); }
};

struct TerrainAccess {
  /// Flushes so far: how often the drawn values were replaced.
  static std::uint64_t flushes(const Terrain& t) { return t.flushes_; }
  /// A number no other terrain of the process has, for the renderer's caches.
  static std::uint64_t serial(const Terrain& t) { return t.serial_; }
};

}  // namespace horde
