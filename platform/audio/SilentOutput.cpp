/*
 * Chooses the sound output: the device when one is wanted and opens, otherwise an output that
 * plays nothing, so open() does not return null and callers need no check.
 */
#include "audio/AudioOutput.h"

namespace horde {

namespace {
class SilentOutput final : public AudioOutput {
 public:
  int play(const SoundClip&, bool, float) override { return -1; }
  void stop(int) override {}
  bool silent() const override { return true; }
};
}  // namespace

std::unique_ptr<AudioOutput> make_device_output();  // audio/MixerOutput.cpp; nullptr when none opens

std::unique_ptr<AudioOutput> AudioOutput::open(bool want_device) {
  if (want_device) {
    if (auto device = make_device_output()) return device;
  }
  return std::make_unique<SilentOutput>();
}

}  // namespace horde
