#pragma once
// Sound sources. A clip is synthesised from a short description in the scene file or read
// from a WAV file. Playing a sound that is playing restarts it from its beginning. Sounds run
// in real time (they go on at time scale 0). With no sound device the bookkeeping is the same.
//
// A sound is heard where its object is, from the player's camera: panned to its side and
// fainter with distance (full up to 2 m, then falling as 2 / distance, silent from 80 m).
// Music (a clip made of tracks of notes) and sources marked not spatial are heard evenly.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/Component.h"

namespace horde {

struct SoundClip;  // samples and length; platform-internal
namespace audio {
struct Clip;
}

class SoundSource : public Component {
  HORDE_COMPONENT(SoundSource)
 public:
  std::string clip_name;
  float volume = 1.0f;
  bool loop = false;
  bool play_on_start = false;  // plays when its object first becomes active
  bool spatial = true;         // false: heard evenly wherever the player is (interface sounds)
  /// Semitones (0..12) by which copies of one object differ: each object picks one of five
  /// pitches up to this far below or above the clip's, by its id, and keeps it. A higher
  /// voice is also shorter, so looped voices drift apart in time too. Music is never shifted.
  float pitch_spread = 0.0f;

  /// Plays the clip from its beginning.
  void play() { play(1.0f); }
  /// The same, this once at `level` (0..1) times `volume`: a landing after a short fall, a
  /// footstep a little softer than the last.
  void play(float level);
  /// Plays the clip from its beginning without counting it, nor telling the scene: for what no
  /// replay holds (the pointer's hover), so a replay's dump is the same as the window's.
  void play_unrecorded();
  void stop();
  bool is_playing() const { return playing_; }
  /// Plays so far.
  int play_count() const { return play_count_; }
  /// Length in seconds of the clip as this source plays it (0 without a clip).
  float clip_length() const;
  /// The pitch shift this source plays at, in semitones.
  float pitch_semitones() const;

 private:
  // Runtime hooks.
  void on_attach() override;
  void on_active_changed(bool active) override;
  void on_detach() override;
  void late_update(float game_dt, float real_dt) override;
  void place();
  const audio::Clip* voice_clip() const;

  std::shared_ptr<const SoundClip> clip_;
  bool playing_ = false;
  bool started_once_ = false;
  int play_count_ = 0;
  float elapsed_ = 0.0f;
  std::uint64_t voice_ = 0;
};

}  // namespace horde
