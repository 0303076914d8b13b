#pragma once
#include <string>

#include "audio/Clip.h"

namespace horde {

/// A named clip of a scene file, ready to play.
struct SoundClip {
  std::string name;
  audio::Clip clip;
  float length = 0.0f;  // seconds
  bool music = false;   // made of tracks of notes: heard on the music volume, everywhere alike
};

}  // namespace horde
