#include "platform/Audio.h"

#include "audio/AudioDevice.h"
#include "audio/Placement.h"
#include "audio/SoundClip.h"
#include "hooks/SceneHooks.h"
#include "platform/SceneObject.h"

namespace horde {

float SoundSource::clip_length() const { return clip_ ? clip_->length : 0.0f; }

void SoundSource::play() {
  ++play_count_;
  playing_ = true;
  elapsed_ = 0.0f;
  audio::AudioDevice& out = SceneHooks::of(object().scene()).audio();
  if (voice_ != audio::kNoVoice) out.stop(voice_);
  voice_ =
      clip_ ? out.play(clip_->clip, loop, volume, clip_->music ? audio::SoundGroup::Music : audio::SoundGroup::Effects)
            : audio::kNoVoice;
  place();
  SceneHooks::of(object().scene()).sound_played(*this);
}

void SoundSource::place() {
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
  if (loop) return;
  // Sounds run in real time, so the playing state follows unscaled frame time.
  elapsed_ += real_dt;
  if (elapsed_ >= clip_length()) {
    playing_ = false;
    voice_ = audio::kNoVoice;
  }
}

}  // namespace horde
