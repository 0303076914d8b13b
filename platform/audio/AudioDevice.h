#pragma once
// The sound output: SDL2_mixer on a real device, on SDL's "dummy" driver when no device
// opens, or silence. Game bookkeeping (play counts, playing state) lives with the sound
// sources and never asks the device, so a run is the same with or without one.
//
// Main thread only. Clips are converted to the mixer's format once, on first play, and the
// converted copy is kept until release() or the device closes.

#include <cstdint>
#include <memory>
#include <string>

#include "audio/Clip.h"

namespace horde::audio {

/// Names one playing sound. Stale ids (the sound ended, or its channel was taken by a newer
/// sound) are harmless: stop() and set_volume() on them do nothing.
using VoiceId = std::uint64_t;
inline constexpr VoiceId kNoVoice = 0;

/// Which volume of the player's settings a sound is heard on.
enum class SoundGroup { Effects, Music };

class AudioDevice {
 public:
  /// Simultaneous sounds; when all are busy a new sound takes the oldest one's channel.
  static constexpr int kChannels = 64;

  /// With `want_device`, tries the default audio driver, then SDL's "dummy" driver, then
  /// gives a silent device. Without it, a silent device that makes no SDL call at all.
  static std::unique_ptr<AudioDevice> open(bool want_device);

  virtual ~AudioDevice() = default;

  /// Starts `clip` at `volume` (0..1, clamped), centred and at full gain; `loop` repeats it
  /// until stopped. The clip must stay alive, unmodified, until release(clip) or the device
  /// closes. An empty clip gives kNoVoice.
  virtual VoiceId play(const Clip& clip, bool loop, float volume, SoundGroup group = SoundGroup::Effects) = 0;
  virtual void stop(VoiceId voice) = 0;
  virtual void set_volume(VoiceId voice, float volume) = 0;
  /// Where the sound is heard from: `gain` (0..1) is its distance fall-off, `pan` runs from -1
  /// (left) through 0 (centre) to 1 (right). Equal-power panning.
  virtual void place(VoiceId voice, float gain, float pan) = 0;
  /// The player's volumes (0..1 each): every sound is heard at master times its group's volume.
  virtual void set_mix(float master, float music, float effects) = 0;
  /// Stops every sound.
  virtual void stop_all() = 0;
  /// Drops the converted copy of `clip`, stopping its sounds; call before the clip goes away.
  virtual void release(const Clip& clip) = 0;

  /// True when nothing is heard (no driver opened, or opened without asking for one).
  virtual bool silent() const = 0;
  /// "silent", or the SDL audio driver in use ("pulseaudio", "alsa", "dummy", ...).
  virtual std::string driver() const = 0;
  /// Whether the mixer still plays `voice`. For diagnostics and tests only: the game's
  /// playing state must not come from here.
  virtual bool voice_active(VoiceId voice) const = 0;
};

}  // namespace horde::audio
