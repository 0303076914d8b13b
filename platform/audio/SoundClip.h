#pragma once
#include <map>
#include <memory>
#include <string>

#include "audio/Clip.h"

namespace horde {

/// A named clip of a scene file, ready to play.
struct SoundClip {
  std::string name;
  audio::Clip clip;
  float length = 0.0f;  // seconds
  bool music = false;   // made of tracks of notes: heard on the music volume, everywhere alike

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
