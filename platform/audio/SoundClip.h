#pragma once
#include <map>
#include <memory>
#include <string>

#include "audio/Clip.h"

namespace horde {

/// Samples still being made elsewhere (a synthesised clip's, made by the scene load's workers
/// beside the load and the first frames). Clips of a load with the same description share one.
class ClipMaking {
 public:
  virtual ~ClipMaking() = default;
  /// The samples, once made: waits for them, or makes them here if no one has begun.
  /// Rethrows a failure to make them.
  virtual const audio::Clip& made() = 0;
};

/// A named clip of a scene file, ready to play.
struct SoundClip {
  std::string name;
  audio::Clip clip;  // a WAV file's samples; empty while `making` is set
  std::shared_ptr<ClipMaking> making;
  float length = 0.0f;  // seconds
  bool music = false;   // made of tracks of notes: heard on the music volume, everywhere alike

  /// The samples. Where they are still being made, waits for them (or makes them here, if no
  /// worker has begun), so a clip is never heard unmade; rethrows a failure to make them.
  const audio::Clip& samples() const {
    if (!making) return clip;
    return making->made();
  }

  /// Pitch steps a source with a pitch spread picks from: -1, -1/2, 0, +1/2, +1 of the spread.
  static constexpr int kPitchSteps = 5;
  /// The clip shifted `semitones` (by resampling, so faster and shorter when higher), made on
  /// first use and kept as long as this clip: the device caches converted copies by address,
  /// so a variant must not be freed and another made in its place. There are at most five per
  /// distinct spread the scene file gives this clip's sources.
  const audio::Clip& pitched(float semitones) const;

 private:
  mutable std::map<float, std::unique_ptr<audio::Clip>> pitched_;
};

}  // namespace horde
