#include "audio/Placement.h"

#include <algorithm>

namespace horde::audio {

Placement placement(const Listener& listener, Vec3 source) {
  Placement out;
  if (!listener.present) return out;
  const Vec3 to = source - listener.position;
  const float distance = glm::length(to);
  // Inverse distance past the full-gain radius, as rooms and open yards sound, with a fade to
  // nothing at the far end so that distant sounds end rather than linger faintly.
  out.gain = kFullGainDistance / std::max(distance, kFullGainDistance);
  out.gain *= std::clamp((kSilentDistance - distance) / kFadeLength, 0.0f, 1.0f);
  if (distance > 1e-3f) {
    const Vec3 right = listener.rotation * kRightAxis;
    out.pan = std::clamp(glm::dot(to / distance, right), -1.0f, 1.0f);
  }
  return out;
}

}  // namespace horde::audio
