/*
 * Plays sounds for scene objects, with a pitch that differs from object to object. SoundClip makes
 * and keeps shifted copies of its samples, and SoundSource picks one, starts it on the scene's
 * audio device and holds the voice id. play() places the new voice at once, and late_update() then
 * moves it with its object and notices when a one-shot has run out. playing_ and elapsed_ are the
 * source's own bookkeeping, kept without asking the device.
 */
#include "platform/Audio.h"

#include <algorithm>
#include <cmath>

#include "audio/AudioDevice.h"
#include "audio/Placement.h"
#include "audio/SoundClip.h"
#include "hooks/SceneHooks.h"
#include "platform/SceneObject.h"

namespace horde {

namespace {

// From the object's id, not the game's generator: the game's draws stay the same, and one
// object keeps its voice for its whole life.
int pitch_step(std::uint32_t id) {
  std::uint32_t h = id * 2654435761u;
  // The multiplication mixes best into the high bits; folding them down lets them count in the
  // remainder.
  h ^= h >> 15;
  return static_cast<int>(h % SoundClip::kPitchSteps);
}

}  // namespace

// Resamples by linear interpolation on first request and keeps the result for that shift. Twelve
// semitones up give a ratio of 2, so output frame 3 reads input frame 6 and the copy has half the
// frames: higher also means shorter.
const audio::Clip& SoundClip::pitched(float semitones) const {
  auto& slot = pitched_[semitones];
  if (slot) return *slot;
  const double ratio = std::exp2(static_cast<double>(semitones) / 12.0);
  const audio::Clip& clip = samples();
  auto out = std::make_unique<audio::Clip>();
  out->channels = clip.channels;
  out->loop = clip.loop;
  const std::size_t channels = static_cast<std::size_t>(std::max(clip.channels, 1));
  const std::size_t in_frames = clip.frames();
  const auto out_frames = static_cast<std::size_t>(static_cast<double>(in_frames) / ratio);
  out->samples.resize(out_frames * channels);
  for (std::size_t f = 0; f < out_frames; ++f) {
    const double at = static_cast<double>(f) * ratio;
    const auto i = static_cast<std::size_t>(at);
    const double t = at - static_cast<double>(i);
    for (std::size_t c = 0; c < channels; ++c) {
      const double a = clip.samples[i * channels + c];
      // Past the last input frame the blend runs towards silence, which also keeps the read inside
      // the samples.
      const double b = i + 1 < in_frames ? clip.samples[(i + 1) * channels + c] : 0.0;
      out->samples[f * channels + c] = static_cast<std::int16_t>(std::lround(a + (b - a) * t));
    }
  }
  slot = std::move(out);
  return *slot;
}

float SoundSource::pitch_semitones() const {
  if (pitch_spread <= 0.0f || !clip_ || clip_->music) return 0.0f;
  const int step = pitch_step(object().id());
  // Step 0 gives the full spread downwards and the middle step gives 0, which plays the unshifted
  // samples.
  return pitch_spread * static_cast<float>(step - SoundClip::kPitchSteps / 2) / (SoundClip::kPitchSteps / 2);
}

const audio::Clip* SoundSource::voice_clip() const {
  if (!clip_) return nullptr;
  const float semitones = pitch_semitones();
  if (semitones == 0.0f) return &clip_->samples();
  return &clip_->pitched(semitones);
}

float SoundSource::clip_length() const {
  if (!clip_) return 0.0f;
  // The unshifted length is known before the samples are made: asking for it never waits.
  if (pitch_semitones() == 0.0f) return clip_->length;
  return clip_->pitched(pitch_semitones()).duration();
}

void SoundSource::play(float level) {
  ++play_count_;
  playing_ = true;
  elapsed_ = 0.0f;
  audio::AudioDevice& out = SceneHooks::of(object().scene()).audio();
  // A source holds one voice, so playing again cuts off its earlier sound.
  if (voice_ != audio::kNoVoice) out.stop(voice_);
  const audio::Clip* clip = voice_clip();
  voice_ = clip ? out.play(*clip, loop, volume * std::clamp(level, 0.0f, 1.0f), clip_->music ? audio::SoundGroup::Music : audio::SoundGroup::Effects)
                : audio::kNoVoice;
  place();
  SceneHooks::of(object().scene()).sound_played(*this);
}

void SoundSource::play_unrecorded() {
  audio::AudioDevice& out = SceneHooks::of(object().scene()).audio();
  // With no clip this leaves before the stop, so the voice already held plays on.
  const audio::Clip* clip = voice_clip();
  if (!clip) return;
  if (voice_ != audio::kNoVoice) out.stop(voice_);
  // Not playing_ either: the bookkeeping a dump shows stays as it was.
  voice_ = out.play(*clip, false, volume, clip_->music ? audio::SoundGroup::Music : audio::SoundGroup::Effects);
}

void SoundSource::place() {
  // Music and non-spatial sounds are left as they were started, wherever the object is.
  if (voice_ == audio::kNoVoice || !spatial || (clip_ && clip_->music)) return;
  SceneHooks& scene = SceneHooks::of(object().scene());
  const auto placement = audio::placement(scene.listener(), object().position());
  scene.audio().place(voice_, placement.gain, placement.pan);
}

void SoundSource::stop() {
  playing_ = false;
  if (voice_ != audio::kNoVoice) SceneHooks::of(object().scene()).audio().stop(voice_);
  voice_ = audio::kNoVoice;
}

void SoundSource::on_attach() {
  // A spawned copy is a new source: it must not hold (and later stop) the original's voice.
  voice_ = audio::kNoVoice;
  playing_ = false;
  started_once_ = false;
  play_count_ = 0;
  elapsed_ = 0.0f;
  SceneHooks::of(object().scene()).add_late_update(*this);
}

void SoundSource::on_active_changed(bool active) {
  // started_once_ keeps a source that is switched off and on again from repeating its start sound.
  if (active && play_on_start && !started_once_) {
    started_once_ = true;
    play();
  } else if (!active && playing_) {
    stop();
  }
}

void SoundSource::on_detach() {
  if (playing_) stop();
  SceneHooks::of(object().scene()).remove_late_update(*this);
}

void SoundSource::late_update(float, float real_dt) {
  if (!playing_) return;
  place();
  // A loop has no end to wait for: it counts as playing until stop().
  if (loop) return;
  // Sounds run in real time, so the playing state follows unscaled frame time.
  elapsed_ += real_dt;
  // The length is that of the shifted copy, so a raised sound ends sooner. Without a clip it is 0,
  // and the state clears on the first update.
  if (elapsed_ >= clip_length()) {
    playing_ = false;
    voice_ = audio::kNoVoice;
  }
}

}  // namespace horde
