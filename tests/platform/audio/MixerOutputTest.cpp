// Sound reaches the mixer's output: SDL's disk driver writes what the mixer mixes to a file,
// and the first level, played in real time, is heard there: its music, a rifle shot, and the
// shot placed and weighed by the player's volumes.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "app/Runtime.h"
#include "audio/AudioDevice.h"
#include "audio/Clip.h"
#include "audio/ClipDesc.h"
#include "audio/Placement.h"
#include "platform/Audio.h"
#include "platform/Registry.h"
#include "platform/SceneObject.h"
#include "scene/RunningScene.h"
#include "support/CoreRuntime.h"
#include "support/WaitFor.h"

namespace horde {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t kFrameBytes = 4;  // 16-bit stereo

struct Recording {
  std::vector<std::int16_t> samples;  // interleaved left, right
  std::size_t shot_at = 0;            // stereo frame the file had reached when the shot was fired

  // Root mean square of both channels over [from, to) seconds after `start`.
  double rms(std::size_t start, double from, double to, int channel = -1) const {
    const auto at = [&](double seconds) {
      const double frame = static_cast<double>(start) + seconds * audio::kSampleRate;
      return static_cast<std::size_t>(std::clamp(frame, 0.0, static_cast<double>(samples.size() / 2)));
    };
    const std::size_t first = at(from), last = at(to);
    double sum = 0.0;
    std::size_t n = 0;
    for (std::size_t f = first; f < last; ++f) {
      for (int c = 0; c < 2; ++c) {
        if (channel >= 0 && c != channel) continue;
        const double v = samples[2 * f + static_cast<std::size_t>(c)];
        sum += v * v;
        ++n;
      }
    }
    return n ? std::sqrt(sum / static_cast<double>(n)) : 0.0;
  }
};

// The mixer's output while this lives: every audio device opened meanwhile gets SDL's disk
// driver, which writes what it mixes to NAME.raw in the scratch folder.
class DiskOutput {
 public:
  explicit DiskOutput(const std::string& name) : file_(testing::scratch_dir() / (name + ".raw")) {
    std::filesystem::remove(file_);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file_.c_str(), 1);
  }
  ~DiskOutput() {
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
  }
  DiskOutput(const DiskOutput&) = delete;
  DiskOutput& operator=(const DiskOutput&) = delete;

  /// Stereo frames the mixer has written so far.
  std::size_t written() const {
    std::error_code ec;
    const auto bytes = std::filesystem::file_size(file_, ec);
    return ec ? std::size_t{0} : static_cast<std::size_t>(bytes / kFrameBytes);
  }
  /// All it wrote, once the device has closed and the file is complete.
  Recording recording() const {
    Recording r;
    std::ifstream in(file_, std::ios::binary);
    r.samples.resize(std::filesystem::file_size(file_) / sizeof(std::int16_t));
    in.read(reinterpret_cast<char*>(r.samples.data()),
            static_cast<std::streamsize>(r.samples.size() * sizeof(std::int16_t)));
    return r;
  }

 private:
  std::filesystem::path file_;
};

// Frames at about 60 a second until the mixer has written `frames`, the first with `first_keys`:
// the file's length, not the wall clock, says when enough has been heard.
void play_until(Runtime& runtime, const DiskOutput& disk, std::size_t frames, std::vector<KeyEvent> first_keys = {}) {
  auto next = Clock::now();
  const bool heard = testing::wait_until([&] {
    FrameInput in(1.0f / 60.0f);
    in.keys = std::move(first_keys);
    first_keys.clear();
    runtime.frame(in);
    next += std::chrono::microseconds(16667);
    std::this_thread::sleep_until(next);
    return disk.written() >= frames;
  });
  EXPECT_TRUE(heard) << "the mixer wrote " << disk.written() << " of " << frames << " frames";
}

// Plays the first level until the mixer has written `before` seconds, fires once, and plays on
// until it has written `after` seconds more, with the mixer writing to a file.
Recording record_level(float music, float effects, double before, double after, const std::string& name) {
  const DiskOutput disk(name);
  std::size_t shot_at = 0;
  {
    Runtime runtime(RuntimeOptions{HORDE_CONTENT_DIR, 1, true});
    EXPECT_EQ(runtime.audio().driver(), "disk");
    runtime.audio().set_mix(1.0f, music, effects);
    runtime.open_scene(1);
    const auto seconds = [](double s) { return static_cast<std::size_t>(s * audio::kSampleRate); };
    // Opening the scene can take longer than `before` on a loaded machine, and the device
    // writes silence meanwhile: count from the first frame the scene played.
    play_until(runtime, disk, disk.written() + 1);
    play_until(runtime, disk, disk.written() + seconds(before));
    shot_at = disk.written();
    play_until(runtime, disk, shot_at + seconds(after), {{Key::Mouse0, true}, {Key::Mouse0, false}});
  }  // the device closes and the file is complete
  Recording out = disk.recording();
  out.shot_at = shot_at;
  return out;
}

TEST(MixerOutput, TheLevelsMusicAndAShotAreInTheMix) {
  const Recording r = record_level(1.0f, 1.0f, 0.8, 0.6, "level");
  ASSERT_GT(r.samples.size() / 2, r.shot_at + audio::kSampleRate / 4) << "the recording is too short";
  const double music = r.rms(r.shot_at, -0.4, -0.05);
  const double shot = r.rms(r.shot_at, 0.0, 0.25);
  EXPECT_GT(music, 200.0) << "the music is not heard";
  EXPECT_GT(shot, 2.0 * music) << "the shot is not heard over the music";
}

TEST(MixerOutput, ThePlayersVolumesTurnItAllDown) {
  const Recording r = record_level(0.0f, 0.0f, 0.4, 0.4, "muted");
  ASSERT_GT(r.samples.size() / 2, r.shot_at);
  EXPECT_LT(r.rms(0, 0.0, 10.0), 1.0) << "music and effects at volume 0 are still heard";
}

TEST(MixerOutput, APlacedSoundIsHeardOnItsSide) {
  const DiskOutput disk("sides");
  std::size_t switched = 0;
  {
    auto device = audio::AudioDevice::open(true);
    ASSERT_EQ(device->driver(), "disk");
    audio::ClipDesc d;
    audio::Layer tone;
    tone.start_frequency = 440.0f;
    tone.duration = 2.0f;
    d.layers = {tone};
    const audio::Clip clip = audio::synthesise(d);
    const auto voice = device->play(clip, true, 0.8f);
    // Each placement is held until the mixer has written 0.4 s of it.
    const std::size_t hold = static_cast<std::size_t>(0.4 * audio::kSampleRate);
    device->place(voice, 1.0f, 1.0f);  // hard right
    ASSERT_TRUE(testing::wait_until([&] { return disk.written() >= hold; }));
    switched = disk.written();
    device->place(voice, 0.5f, -1.0f);  // hard left, half as loud
    ASSERT_TRUE(testing::wait_until([&] { return disk.written() >= switched + hold; }));
  }
  const Recording r = disk.recording();
  const double right_then = r.rms(switched, -0.3, -0.05, 1), left_then = r.rms(switched, -0.3, -0.05, 0);
  const double right_now = r.rms(switched, 0.1, 0.3, 1), left_now = r.rms(switched, 0.1, 0.3, 0);
  EXPECT_GT(right_then, 1000.0);
  EXPECT_LT(left_then, right_then * 0.05);
  EXPECT_LT(right_now, left_now * 0.05);
  EXPECT_NEAR(left_now / right_then, 0.5, 0.1) << "the fall-off gain is not applied";
}

// Below 30 health the heartbeat is heard: with the music muted and no zombies the first level
// is near silent, and the beat's low thumps fill the mix once the player's health is low.
TEST(MixerOutput, LowHealthIsHeardAsAHeartbeat) {
  const DiskOutput disk("heartbeat");
  std::size_t low_at = 0;
  {
    Runtime runtime(RuntimeOptions{HORDE_CONTENT_DIR, 1, true});
    ASSERT_EQ(runtime.audio().driver(), "disk");
    runtime.audio().set_mix(1.0f, 0.0f, 1.0f);
    runtime.open_scene(1);
    Behaviour* controller = runtime.scene()->find_with_tag("Anakontrolcu")->behaviours().front().get();
    auto number = [&](const char* name) -> float& {
      return *static_cast<float*>(ClassRegistry::instance().info_of(*controller).field(name)->address(*controller));
    };
    runtime.scene()->find_by_name("Director")->set_active(false);
    number("Dusmancikmasuresi") = 1e6f;
    play_until(runtime, disk, disk.written() + 1);
    // Hush the level: the boss's voice and any zombie the first wave step brought.
    for (const auto& o : runtime.scene()->objects()) {
      if (o->has_tag("Dusman")) o->set_active(false);
      for (std::size_t i = 0; SoundSource* source = o->find<SoundSource>(i); ++i) source->stop();
    }
    play_until(runtime, disk, disk.written() + audio::kSampleRate);
    number("saglik") = 20.0f;
    low_at = disk.written();
    play_until(runtime, disk, low_at + audio::kSampleRate * 2);
  }
  const Recording r = disk.recording();
  const double calm = r.rms(low_at, -0.8, -0.05);
  const double beating = r.rms(low_at, 0.0, 1.6);
  std::printf("heartbeat: rms %.0f before low health, %.0f over the first 1.6 s of it\n", calm, beating);
  EXPECT_LT(calm, 100.0) << "the level is not quiet without music and zombies";
  EXPECT_GT(beating, 300.0) << "the heartbeat is not heard";
  EXPECT_GT(beating, 4.0 * std::max(calm, 1.0));
}

// A busy stretch of the first level, scripted as a player plays it (firing, reloading, every
// weapon slot, the door, pickups, grenades), recorded from the mixer: every sound a source
// played is heard in the output while it plays, and the mix never reaches full scale.
// HORDE_RECORD_SECONDS (default 8) sets the length; the closing figures use 60.
TEST(MixerOutput, ABusyStretchOfPlayIsHeardAndNeverClips) {
  const char* env = std::getenv("HORDE_RECORD_SECONDS");
  const double length = std::clamp(env ? std::atof(env) : 8.0, 2.0, 600.0);
  const DiskOutput disk("busy");
  struct Heard {
    std::string clip;
    std::size_t at;
    float length;
  };
  std::vector<Heard> played;
  {
    Runtime runtime(RuntimeOptions{HORDE_CONTENT_DIR, 1, true});
    ASSERT_EQ(runtime.audio().driver(), "disk");
    runtime.audio().set_mix(1.0f, 1.0f, 1.0f);
    runtime.open_scene(1);
    std::map<const SoundSource*, int> plays;
    const auto listen = [&] {
      std::vector<const SceneObject*> open;
      for (const auto& o : runtime.scene()->objects()) open.push_back(o.get());
      while (!open.empty()) {
        const SceneObject* o = open.back();
        open.pop_back();
        for (const SceneObject* c : o->children()) open.push_back(c);
        for (std::size_t i = 0; const SoundSource* source = o->find<SoundSource>(i); ++i) {
          int& seen = plays[source];
          if (source->play_count() > seen) played.push_back({source->clip_name, disk.written(), source->clip_length()});
          seen = source->play_count();
        }
      }
    };
    const Key slots[] = {Key::Alpha1, Key::Alpha2, Key::Alpha3, Key::Q, Key::Alpha4, Key::Alpha5};
    const std::size_t start = disk.written();
    const auto end = start + static_cast<std::size_t>(length * audio::kSampleRate);
    int frame = 0;
    auto next = Clock::now();
    const bool done = testing::wait_until(
        [&] {
          FrameInput in(1.0f / 60.0f);
          const int t = frame++;
          auto tap = [&](Key k) { in.keys.push_back({k, true}), in.keys.push_back({k, false}); };
          if (t % 12 == 0) tap(Key::Mouse0);
          if (t % 12 == 6) in.keys.push_back({Key::Mouse0, false});
          if (t % 150 == 100) in.keys.push_back({Key::R, true});
          if (t % 150 == 110) in.keys.push_back({Key::R, false});
          if (t % 180 == 0) tap(slots[(t / 180) % 6]);
          if (t % 240 == 60) tap(Key::F);
          if (t % 240 == 120) tap(Key::E);
          if (t % 240 == 200) tap(Key::G);
          runtime.frame(in);
          listen();
          next += std::chrono::microseconds(16667);
          std::this_thread::sleep_until(next);
          return disk.written() >= end;
        },
        std::chrono::seconds(static_cast<int>(length * 6 + 60)));
    EXPECT_TRUE(done) << "the mixer wrote " << disk.written() - start << " frames";
  }
  const Recording r = disk.recording();
  int peak = 0;
  double sum = 0.0;
  for (const std::int16_t v : r.samples) {
    peak = std::max(peak, std::abs(static_cast<int>(v)));
    sum += static_cast<double>(v) * v;
  }
  const double mean = r.samples.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(r.samples.size()));
  const auto dbfs = [](double v) { return 20.0 * std::log10(std::max(v, 1.0) / 32768.0); };
  std::map<std::string, int> by_clip;
  for (const Heard& h : played) {
    ++by_clip[h.clip];
    // Heard while it plays: energy in its first quarter second (its length when shorter).
    const double window = std::clamp(static_cast<double>(h.length), 0.02, 0.25);
    EXPECT_GT(r.rms(h.at, -0.02, window + 0.05), 30.0) << h.clip << " played but is not in the mix";
  }
  std::printf("recorded %.1f s: peak %.1f dBFS, mean (rms) %.1f dBFS; clips played:", length, dbfs(peak), dbfs(mean));
  for (const auto& [clip, n] : by_clip) std::printf(" %s x%d", clip.c_str(), n);
  std::printf("\n");
  EXPECT_LT(peak, 32767) << "the mix reached full scale";
  EXPECT_GT(mean, 100.0) << "the level is not heard";
  for (const char* clip : {"game_music", "rifle_shot"}) EXPECT_TRUE(by_clip.count(clip)) << clip << " never played";
}

TEST(SoundPlacement, SideAndDistanceFromTheListener) {
  audio::Listener ear{true, {0.0f, 1.5f, 0.0f}, identity_rotation()};
  struct Case {
    Vec3 source;
    float gain, pan;
  };
  for (const Case& c : {Case{{0, 1.5f, 1}, 1.0f, 0.0f},                  // close ahead: full and centred
                        Case{{10, 1.5f, 0}, 0.2f, 1.0f},                 // to the right, 10 m
                        Case{{-20, 1.5f, 0}, 0.1f, -1.0f},               // to the left, 20 m
                        Case{{0, 1.5f, 70}, 2.0f / 70.0f * 0.5f, 0.0f},  // fading out
                        Case{{0, 1.5f, 90}, 0.0f, 0.0f}}) {
    const auto p = audio::placement(ear, c.source);
    EXPECT_NEAR(p.gain, c.gain, 1e-4f) << c.source.x << "," << c.source.z;
    EXPECT_NEAR(p.pan, c.pan, 1e-4f) << c.source.x << "," << c.source.z;
  }
  // Turned right by 90 degrees, a source on the old right is now ahead.
  ear.rotation = glm::angleAxis(glm::radians(90.0f), kWorldUp);
  EXPECT_NEAR(audio::placement(ear, {10, 1.5f, 0}).pan, 0.0f, 1e-4f);
  EXPECT_NEAR(audio::placement(ear, {0, 1.5f, 10}).pan, -1.0f, 1e-4f);
}

}  // namespace
}  // namespace horde
