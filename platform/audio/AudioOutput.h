#pragma once
// The application's sound output: a real device through SDL2_mixer when one can be opened,
// silence otherwise. Sound sources keep their own bookkeeping, so both behave the same.

#include <memory>

namespace horde {

struct SoundClip;

class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  /// A device when `want_device` and one can be opened, silence otherwise.
  static std::unique_ptr<AudioOutput> open(bool want_device);
  /// Starts a clip; returns a voice number, or -1 when silent.
  virtual int play(const SoundClip& clip, bool loop, float volume) = 0;
  virtual void stop(int voice) = 0;
  virtual bool silent() const = 0;
};

}  // namespace horde
