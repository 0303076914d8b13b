#include "audio/AudioDevice.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "audio/ClipDesc.h"
#include "support/WaitFor.h"

namespace horde::audio {
namespace {

ClipDesc effect(std::vector<Layer> layers) {
  ClipDesc d;
  d.layers = std::move(layers);
  return d;
}

Clip beep(float seconds) {
  Layer l;
  l.start_frequency = 660;
  l.duration = seconds;
  return synthesise(effect({l}));
}

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(SilentAudio, PlaysAndStopsWithoutAnything) {
  const auto device = AudioDevice::open(false);
  ASSERT_TRUE(device);
  EXPECT_TRUE(device->silent());
  EXPECT_EQ(device->driver(), "silent");
  const Clip clip = beep(0.1f);
  std::set<VoiceId> ids;
  for (int i = 0; i < 200; ++i) ids.insert(device->play(clip, i % 2 == 0, 0.5f));
  EXPECT_EQ(ids.size(), 200u);
  EXPECT_EQ(ids.count(kNoVoice), 0u);
  device->set_volume(*ids.begin(), 0.2f);
  device->stop(*ids.begin());
  device->stop(kNoVoice);
  device->release(clip);
  device->stop_all();
  EXPECT_EQ(device->play(Clip{}, false, 1.0f), kNoVoice);
}

TEST(MixerAudio, DummyDriverPlaysStealsAndStops) {
  ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
  const auto device = AudioDevice::open(true);
  ASSERT_TRUE(device);
  ASSERT_FALSE(device->silent());
  EXPECT_EQ(device->driver(), "dummy");

  const Clip loop = beep(0.2f);
  std::vector<VoiceId> voices;
  for (int i = 0; i < AudioDevice::kChannels; ++i) voices.push_back(device->play(loop, true, 0.3f));
  for (VoiceId v : voices) EXPECT_TRUE(device->voice_active(v));

  // All channels busy: the next sound takes the oldest one's channel.
  const VoiceId newcomer = device->play(loop, true, 1.0f);
  ASSERT_NE(newcomer, kNoVoice);
  EXPECT_TRUE(device->voice_active(newcomer));
  EXPECT_FALSE(device->voice_active(voices[0]));
  EXPECT_TRUE(device->voice_active(voices[1]));
  // The stale id must not reach the sound now on its old channel.
  device->stop(voices[0]);
  device->set_volume(voices[0], 0.0f);
  EXPECT_TRUE(device->voice_active(newcomer));

  device->stop(newcomer);
  EXPECT_FALSE(device->voice_active(newcomer));
  device->stop_all();
  EXPECT_FALSE(device->voice_active(voices[5]));

  // A short one-shot ends by itself (the dummy driver consumes in about real time).
  const Clip blip = beep(0.02f);
  const VoiceId once = device->play(blip, false, 1.0f);
  EXPECT_TRUE(device->voice_active(once));
  EXPECT_TRUE(horde::testing::wait_until([&] { return !device->voice_active(once); })) << "the one-shot never ended";

  // Releasing a clip stops its sounds; playing it again converts it afresh.
  const VoiceId again = device->play(loop, true, 1.0f);
  device->release(loop);
  EXPECT_FALSE(device->voice_active(again));
  EXPECT_TRUE(device->voice_active(device->play(loop, false, 1.0f)));
}

TEST(MixerAudio, StereoClipPlaysAsIs) {
  ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
  const auto device = AudioDevice::open(true);
  ASSERT_FALSE(device->silent());
  Clip stereo;
  stereo.channels = 2;
  stereo.samples.assign(2 * 4410, 1000);
  EXPECT_TRUE(device->voice_active(device->play(stereo, false, 1.0f)));
}

TEST(MixerAudio, WithoutADriverNamedItStillOpens) {
  // No SDL_AUDIODRIVER: a machine without sound hardware falls back to the dummy driver (or
  // silence) instead of failing.
  ScopedEnv driver("SDL_AUDIODRIVER", nullptr);
  const auto device = AudioDevice::open(true);
  ASSERT_TRUE(device);
  EXPECT_FALSE(device->driver().empty());
  const VoiceId v = device->play(beep(0.05f), false, 1.0f);
  EXPECT_NE(v, kNoVoice);
  device->stop(v);
}

}  // namespace
}  // namespace horde::audio
