#include "audio/AudioDevice.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <type_traits>
#include <unordered_map>
#include <vector>

#ifndef __EMSCRIPTEN__
#include <dlfcn.h>
#endif

namespace horde::audio {

namespace {

// Ids carry a serial so that a channel reused by a newer sound does not answer to an old id.
constexpr VoiceId make_id(int channel, std::uint64_t serial) {
  return (serial << 8) | static_cast<VoiceId>(channel + 1);
}
constexpr int channel_of(VoiceId id) { return static_cast<int>(id & 0xFF) - 1; }

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// ---------------------------------------------------------------------------------------------
// Silence: same interface, no SDL.

class SilentDevice final : public AudioDevice {
 public:
  VoiceId play(const Clip& clip, bool, float, SoundGroup) override {
    if (clip.samples.empty()) return kNoVoice;
    return make_id(0, ++serial_);
  }
  void stop(VoiceId) override {}
  void set_volume(VoiceId, float) override {}
  void place(VoiceId, float, float) override {}
  void set_mix(float, float, float) override {}
  void stop_all() override {}
  void release(const Clip&) override {}
  bool silent() const override { return true; }
  std::string driver() const override { return "silent"; }
  bool voice_active(VoiceId) const override { return false; }

 private:
  std::uint64_t serial_ = 0;
};

// ---------------------------------------------------------------------------------------------
// SDL2_mixer.

// The mixer library is opened when a device is first wanted, not at program start: it brings
// in the decoders of every music format it knows and their own libraries (some forty), whose
// loading and symbol binding were a quarter of a headless run's start, and a run with no
// device never uses them. The browser build links it in whole.
struct MixerCalls {
  decltype(&Mix_OpenAudioDevice) open_audio_device;
  decltype(&Mix_CloseAudio) close_audio;
  decltype(&Mix_AllocateChannels) allocate_channels;
  decltype(&Mix_QuickLoad_RAW) quick_load_raw;
  decltype(&Mix_FreeChunk) free_chunk;
  decltype(&Mix_PlayChannel) play_channel;
  decltype(&Mix_HaltChannel) halt_channel;
  decltype(&Mix_Playing) playing;
  decltype(&Mix_Volume) volume;
  decltype(&Mix_SetPanning) set_panning;
};

#ifdef __EMSCRIPTEN__
const MixerCalls* mixer_calls(std::string&) {
  static const MixerCalls calls{&Mix_OpenAudioDevice, &Mix_CloseAudio, &Mix_AllocateChannels, &Mix_QuickLoad_RAW,
                                &Mix_FreeChunk,       &Mix_PlayChannel, &Mix_HaltChannel, &Mix_Playing,
                                &Mix_Volume,          &Mix_SetPanning};
  return &calls;
}
#else
// Looked up once; a library that cannot be opened, or lacks a call, gives a silent device.
const MixerCalls* mixer_calls(std::string& error) {
  static std::string failure;
  static const MixerCalls* const calls = []() -> const MixerCalls* {
    // Kept open to the end of the process: its audio thread and chunks live as long as the device.
    void* library = dlopen(HORDE_MIXER_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
      const char* why = dlerror();
      failure = why ? why : "cannot open " HORDE_MIXER_LIBRARY;
      return nullptr;
    }
    static MixerCalls table;
    bool complete = true;
    const auto find = [&](auto& call, const char* name) {
      call = reinterpret_cast<std::remove_reference_t<decltype(call)>>(dlsym(library, name));
      if (!call && complete) {
        complete = false;
        failure = std::string(HORDE_MIXER_LIBRARY ": no ") + name;
      }
    };
    find(table.open_audio_device, "Mix_OpenAudioDevice");
    find(table.close_audio, "Mix_CloseAudio");
    find(table.allocate_channels, "Mix_AllocateChannels");
    find(table.quick_load_raw, "Mix_QuickLoad_RAW");
    find(table.free_chunk, "Mix_FreeChunk");
    find(table.play_channel, "Mix_PlayChannel");
    find(table.halt_channel, "Mix_HaltChannel");
    find(table.playing, "Mix_Playing");
    find(table.volume, "Mix_Volume");
    find(table.set_panning, "Mix_SetPanning");
    return complete ? &table : nullptr;
  }();
  if (!calls) error = failure;
  return calls;
}
#endif

constexpr int kMixerChannels = 2;  // the mixer runs stereo; mono clips are doubled

struct CachedChunk {
  const std::int16_t* source_data = nullptr;  // identity check: a new clip at an old address
  std::size_t source_size = 0;
  std::vector<std::int16_t> pcm;  // owned here; the chunk only points at it
  Mix_Chunk* chunk = nullptr;
};

class MixerDevice final : public AudioDevice {
 public:
  MixerDevice(const MixerCalls& mix, std::string driver) : mix_(mix), driver_(std::move(driver)) {
    mix_.allocate_channels(kChannels);
  }

  ~MixerDevice() override {
    mix_.halt_channel(-1);
    for (auto& [clip, cached] : cache_) mix_.free_chunk(cached.chunk);
    mix_.close_audio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  VoiceId play(const Clip& clip, bool loop, float volume, SoundGroup group) override {
    if (clip.samples.empty()) return kNoVoice;
    Mix_Chunk* chunk = chunk_for(clip);
    if (!chunk) return kNoVoice;
    int channel = mix_.play_channel(-1, chunk, loop ? -1 : 0);
    if (channel < 0) {
      // Every channel busy: the oldest sound is the least missed.
      const auto oldest = std::min_element(started_.begin(), started_.end());
      channel = static_cast<int>(oldest - started_.begin());
      mix_.halt_channel(channel);
      channel = mix_.play_channel(channel, chunk, loop ? -1 : 0);
      if (channel < 0) return kNoVoice;
    }
    const std::uint64_t serial = ++serial_;
    started_[channel] = serial;
    voices_[channel] = Voice{clamp01(volume), 1.0f, 0.0f, group};
    apply(channel);
    return make_id(channel, serial);
  }

  void stop(VoiceId voice) override {
    if (owns(voice)) mix_.halt_channel(channel_of(voice));
  }

  void set_volume(VoiceId voice, float volume) override {
    if (!owns(voice)) return;
    voices_[channel_of(voice)].volume = clamp01(volume);
    apply(channel_of(voice));
  }

  void place(VoiceId voice, float gain, float pan) override {
    if (!owns(voice)) return;
    Voice& v = voices_[channel_of(voice)];
    gain = clamp01(gain);
    pan = std::clamp(pan, -1.0f, 1.0f);
    // Placement moves every frame; the mixer is only told when it can be heard to differ.
    if (std::abs(v.gain - gain) < 0.004f && std::abs(v.pan - pan) < 0.004f) return;
    v.gain = gain;
    v.pan = pan;
    apply(channel_of(voice));
  }

  void set_mix(float master, float music, float effects) override {
    master_ = clamp01(master);
    music_ = clamp01(music);
    effects_ = clamp01(effects);
    for (int channel = 0; channel < kChannels; ++channel) {
      if (started_[channel] != 0) apply(channel);
    }
  }

  void stop_all() override { mix_.halt_channel(-1); }

  void release(const Clip& clip) override {
    const auto it = cache_.find(&clip);
    if (it == cache_.end()) return;
    mix_.free_chunk(it->second.chunk);  // halts the channels that play it
    cache_.erase(it);
  }

  bool silent() const override { return false; }
  std::string driver() const override { return driver_; }

  bool voice_active(VoiceId voice) const override { return owns(voice) && mix_.playing(channel_of(voice)) != 0; }

 private:
  bool owns(VoiceId voice) const {
    const int channel = channel_of(voice);
    return voice != kNoVoice && channel >= 0 && channel < kChannels && started_[channel] == (voice >> 8);
  }

  Mix_Chunk* chunk_for(const Clip& clip) {
    CachedChunk& cached = cache_[&clip];
    if (cached.chunk && cached.source_data == clip.samples.data() && cached.source_size == clip.samples.size())
      return cached.chunk;
    if (cached.chunk) mix_.free_chunk(cached.chunk);
    cached.source_data = clip.samples.data();
    cached.source_size = clip.samples.size();
    if (clip.channels == kMixerChannels) {
      cached.pcm = clip.samples;
    } else {
      cached.pcm.resize(clip.frames() * kMixerChannels);
      for (std::size_t i = 0; i < clip.frames(); ++i)
        cached.pcm[2 * i] = cached.pcm[2 * i + 1] = clip.samples[i * clip.channels];
    }
    cached.chunk = mix_.quick_load_raw(reinterpret_cast<Uint8*>(cached.pcm.data()),
                                     static_cast<Uint32>(cached.pcm.size() * sizeof(std::int16_t)));
    if (!cached.chunk) {
      std::fprintf(stderr, "audio: cannot make a mixer chunk: %s\n", Mix_GetError());
      cache_.erase(&clip);
      return nullptr;
    }
    return cached.chunk;
  }

  struct Voice {
    float volume = 1.0f;
    float gain = 1.0f;
    float pan = 0.0f;
    SoundGroup group = SoundGroup::Effects;
  };

  // The channel's volume carries the source, the fall-off and the player's volumes; its
  // panning effect carries the side (equal power, so a sound keeps its loudness as it moves).
  // Every channel is turned down by the same headroom: the mixer sums channels and clips the
  // sum, and a busy minute (music, a crowd of groans, shots, a blast) reached full scale; at 0.6
  // it still did where the boss's fanfare met a door and a hurt.
  static constexpr float kHeadroom = 0.45f;
  void apply(int channel) {
    const Voice& v = voices_[channel];
    const float group = v.group == SoundGroup::Music ? music_ : effects_;
    mix_.volume(channel,
               static_cast<int>(clamp01(v.volume * v.gain * group * master_) * kHeadroom * MIX_MAX_VOLUME + 0.5f));
    // Scaled so that the centre is both sides at full: 255/255 takes the effect off the channel.
    const float angle = (v.pan + 1.0f) * 0.25f * 3.14159265f;
    auto side = [](float f) { return static_cast<Uint8>(std::lround(std::min(f * 1.41421356f, 1.0f) * 255.0f)); };
    mix_.set_panning(channel, side(std::cos(angle)), side(std::sin(angle)));
  }

  const MixerCalls& mix_;
  std::string driver_;
  std::array<Voice, kChannels> voices_{};
  float master_ = 1.0f, music_ = 1.0f, effects_ = 1.0f;
  std::unordered_map<const Clip*, CachedChunk> cache_;
  std::array<std::uint64_t, kChannels> started_{};  // serial of the sound on each channel
  std::uint64_t serial_ = 0;
};

// Opens SDL audio and the mixer on `driver` (nullptr: SDL's own choice). The mixer is asked
// for exactly our format (no allowed changes) so that clips need no per-device conversion.
bool open_mixer(const MixerCalls& mix, const char* driver, std::string& error) {
  // Override priority: an SDL_AUDIODRIVER variable naming a driver that failed must not win.
  if (driver) SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, driver, SDL_HINT_OVERRIDE);
  const bool ok_sdl = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  if (driver) SDL_ResetHint(SDL_HINT_AUDIODRIVER);
  if (!ok_sdl) {
    error = SDL_GetError();
    return false;
  }
  if (mix.open_audio_device(kSampleRate, AUDIO_S16SYS, kMixerChannels, 1024, nullptr, 0) != 0) {
    error = Mix_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  return true;
}

}  // namespace

std::unique_ptr<AudioDevice> AudioDevice::open(bool want_device) {
  if (!want_device) return std::make_unique<SilentDevice>();
  std::string error;
  const MixerCalls* mix = mixer_calls(error);
  if (mix && (open_mixer(*mix, nullptr, error) || open_mixer(*mix, "dummy", error))) {
    const char* name = SDL_GetCurrentAudioDriver();
    return std::make_unique<MixerDevice>(*mix, name ? name : "unknown");
  }
  std::fprintf(stderr, "audio: no sound device (%s); playing silently\n", error.c_str());
  return std::make_unique<SilentDevice>();
}

}  // namespace horde::audio
