#include "audio/AudioOutput.h"

namespace horde {

// Replaced by the SDL2_mixer output.
std::unique_ptr<AudioOutput> make_device_output() { return nullptr; }

}  // namespace horde
