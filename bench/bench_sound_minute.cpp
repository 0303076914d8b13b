// A recorded stretch of play, heard as a player hears it: SDL's disk audio driver writes the
// mixer's output to a file while the autopilot plays in real time from the main menu (it points
// at Start and clicks it), through the first level and, for the last part, the second. Every
// sound that plays is noted with where the file had got to; afterwards each is looked for in the
// recording, and the mix's peak and mean levels are measured.
//
//   bench_sound_minute                  60 s, autopilot seed 1, the second level from 60 % on
//   bench_sound_minute --seconds S      S seconds of sound (2 to 600)
//   bench_sound_minute --seed K         the autopilot's and the game's seed
//   bench_sound_minute --second-level P percent of the run after which the second level starts
//                                       (100: never)
//   bench_sound_minute --out FILE       keep the recording (16-bit stereo at 44100 Hz, raw)
//   bench_sound_minute --switch-every S a person trying every weapon: a slot key tapped every S
//                                       seconds of a level, in turn, beside the autopilot (0: never;
//                                       default 3)
//   bench_sound_minute --difficulty D   easy, normal or hard (default hard: hurts come sooner)
//   bench_sound_minute --no-tour        the autopilot from the first frame of each level, without
//                                       a new player's first try of every weapon (below)
//
// By default each level starts as a new player starts it: every slot in turn, fired until its
// magazine clicks empty (or the blade swings), reloaded, and aimed with the right button, before
// the autopilot plays on. The autopilot keeps its magazines topped up and never scopes, so
// without it the empty clicks, most reloads and the scope are never heard.
//
// Lines:
//   recorded S s: peak P dBFS, mean (rms) M dBFS, full-scale samples N
//   heard H of T sounds: CLIP xN ...
//   not heard: CLIP ...                 (the game's sounds, from every scene file's clips)
//   silent plays: N                     plays with no energy in the mix while they sounded
// It fails (status 1) when the mix reaches full scale or a play is silent.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "BenchSupport.h"
#include "app/Autopilot.h"
#include "app/Runtime.h"
#include "audio/AudioDevice.h"
#include "audio/Clip.h"
#include "platform/Audio.h"
#include "platform/SceneObject.h"
#include "scene/InterfaceSounds.h"
#include "scene/RunningScene.h"

namespace horde {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t kFrameBytes = 4;  // 16-bit stereo

struct Play {
  std::string clip;
  std::size_t at;  // stereo frames the file held when it started
  float length;
};

// Every clip a scene file of the game names: the game's sounds.
std::set<std::string> game_sounds(const std::filesystem::path& content) {
  std::set<std::string> out;
  for (const auto& entry : std::filesystem::directory_iterator(content / "scenes")) {
    if (entry.path().extension() != ".json") continue;
    std::ifstream in(entry.path());
    const auto j = nlohmann::json::parse(in, nullptr, false);
    if (j.is_discarded()) throw bench::Failure("cannot read " + entry.path().string());
    if (j.contains("clips") && j["clips"].is_object()) {
      for (const auto& [name, clip] : j["clips"].items()) out.insert(name);
    }
  }
  return out;
}

// How many plays of clips whose names end so have been heard.
int heard_ending(const std::map<std::string, int>& heard, std::string_view suffix) {
  int n = 0;
  for (const auto& [clip, count] : heard) {
    if (clip.size() >= suffix.size() && clip.compare(clip.size() - suffix.size(), suffix.size(), suffix) == 0) n += count;
  }
  return n;
}

// The slot keys in the order the levels list them: the first level has all six, the second the
// first five.
constexpr Key kSlotKeys[] = {Key::Alpha1, Key::Alpha2, Key::Alpha3, Key::Q, Key::Alpha4, Key::Alpha5};

// A new player's first try of every weapon at a level's start. Each step ends on the sound it
// waits for being heard, or after a bound, so a weapon without that sound holds it up briefly.
class WeaponTour {
 public:
  // Input for this frame; false once the tour of this level is over.
  bool drive(int slots, const std::map<std::string, int>& heard, FrameInput& in) {
    if (slot_ >= slots) return false;
    const int f = frames_++;
    // Every sound a step waits on, so a step ends once the count passes its mark.
    const int now = heard_ending(heard, "_empty") + heard_ending(heard, "_swing") + heard_ending(heard, "_reload");
    auto next_step = [&](int step) {
      step_ = step;
      frames_ = 0;
      mark_ = now;
    };
    switch (step_) {
      case 0:  // take the weapon out
        in.keys.push_back({kSlotKeys[slot_], true});
        in.keys.push_back({kSlotKeys[slot_], false});
        next_step(1);
        break;
      case 1:  // fire, the button let up briefly so single-shot guns fire again, until empty
        if (f > 30 && (now > mark_ || f > 12 * 60)) {
          in.keys.push_back({Key::Mouse0, false});
          next_step(2);
        } else if (f % 21 == 0) {
          in.keys.push_back({Key::Mouse0, true});
        } else if (f % 21 == 20) {
          in.keys.push_back({Key::Mouse0, false});
        }
        break;
      case 2:  // reload
        // Held a few frames: a gun reloads while the key is down.
        if (f == 0) in.keys.push_back({Key::R, true});
        if (f == 10) in.keys.push_back({Key::R, false});
        if (f > 10 && (now > mark_ || f > 3 * 60)) next_step(3);
        break;
      default:  // aim
        if (f == 0) in.keys.push_back({Key::Mouse1, true});
        if (f == 20) in.keys.push_back({Key::Mouse1, false});
        if (f == 40) {
          ++slot_;
          next_step(0);
        }
        break;
    }
    return true;
  }

 private:
  int slot_ = 0, step_ = 0, frames_ = 0, mark_ = 0;
};

double dbfs(double v) { return 20.0 * std::log10(std::max(v, 1.0) / 32768.0); }

int run(int argc, char** argv) {
  const int seconds = bench::positive_option(bench::take_option(argc, argv, "--seconds").value_or("60"), "--seconds", 2);
  if (seconds > 600) throw bench::Usage("--seconds must be at most 600");
  const int seed = bench::positive_option(bench::take_option(argc, argv, "--seed").value_or("1"), "--seed");
  const int second_level =
      bench::positive_option(bench::take_option(argc, argv, "--second-level").value_or("60"), "--second-level", 0);
  if (second_level > 100) throw bench::Usage("--second-level must be a percentage, 0 to 100");
  const auto out = bench::take_option(argc, argv, "--out");
  const int switch_every =
      bench::positive_option(bench::take_option(argc, argv, "--switch-every").value_or("3"), "--switch-every", 0);
  const std::string difficulty = bench::take_option(argc, argv, "--difficulty").value_or("hard");
  const std::map<std::string, float> difficulties{{"easy", 0.0f}, {"normal", 1.0f}, {"hard", 2.0f}};
  if (!difficulties.count(difficulty)) throw bench::Usage("--difficulty must be easy, normal or hard");
  bool tour = true;
  if (argc > 1 && std::string_view(argv[1]) == "--no-tour") {
    tour = false;
    for (int i = 1; i + 1 < argc; ++i) argv[i] = argv[i + 1];
    --argc;
  }
  if (argc > 1) throw bench::Usage(std::string("unknown argument '") + argv[1] + "'");

  const bench::ScratchDir scratch("bench_sound_minute");
  const std::filesystem::path file = out ? std::filesystem::path(*out) : scratch.path() / "mix.raw";
  std::filesystem::remove(file);
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);

  std::vector<Play> plays;
  std::map<std::string, int> heard;
  {
    Runtime runtime(RuntimeOptions{HORDE_CONTENT_DIR, static_cast<std::uint64_t>(seed), true});
    if (runtime.audio().driver() != "disk") throw bench::Failure("SDL's disk audio driver did not open");
    runtime.audio().set_mix(1.0f, 1.0f, 1.0f);
    runtime.set_setting("difficulty", difficulties.at(difficulty));
    runtime.open_scene(0);
    Autopilot pilot(Autopilot::Options{static_cast<std::uint64_t>(seed), true});
    auto written = [&] {
      std::error_code ec;
      const auto bytes = std::filesystem::file_size(file, ec);
      return ec ? std::size_t{0} : static_cast<std::size_t>(bytes / kFrameBytes);
    };
    std::map<const SoundSource*, int> counts;
    const SceneObject* counted_scene = nullptr;
    int hovers = 0;
    auto listen = [&] {
      RunningScene& scene = *runtime.scene();
      const std::size_t now = written();
      if (scene.objects().empty() || scene.objects().front().get() != counted_scene) {
        // A new scene: its sources are new, whatever their addresses.
        counts.clear();
        hovers = 0;
        counted_scene = scene.objects().empty() ? nullptr : scene.objects().front().get();
      }
      std::vector<const SceneObject*> open;
      for (const auto& o : scene.objects()) open.push_back(o.get());
      while (!open.empty()) {
        const SceneObject* o = open.back();
        open.pop_back();
        for (const SceneObject* c : o->children()) open.push_back(c);
        for (std::size_t i = 0; const SoundSource* s = o->find<SoundSource>(i); ++i) {
          auto [it, fresh] = counts.try_emplace(s, 0);
          if (s->play_count() > it->second && !s->clip_name.empty()) {
            plays.push_back({s->clip_name, now, s->clip_length()});
            ++heard[s->clip_name];
          }
          it->second = s->play_count();
        }
      }
      // Hovers are heard but not counted by their source: the screens' sounds count them.
      if (InterfaceSounds* ui = scene.interface_sounds(); ui && ui->hovers() > hovers) {
        hovers = ui->hovers();
        const SceneObject* holder = ui->object().find_in_subtree(ui->hover);
        if (const SoundSource* s = holder ? holder->find<SoundSource>() : nullptr) {
          plays.push_back({s->clip_name, now, s->clip_length()});
          ++heard[s->clip_name];
        }
      }
    };
    const std::size_t start = written();
    const std::size_t end = start + static_cast<std::size_t>(seconds) * audio::kSampleRate;
    const std::size_t handover = start + static_cast<std::size_t>(seconds) * audio::kSampleRate * second_level / 100;
    bool second = second_level >= 100;
    long long level_frames = 0;
    int toured_level = -1;
    bool touring = false;
    WeaponTour weapons;
    const auto deadline = Clock::now() + std::chrono::seconds(seconds * 6 + 60);
    auto next = Clock::now();
    while (written() < end) {
      if (Clock::now() > deadline) throw bench::Failure("the mixer wrote too little in time");
      if (!second && written() >= handover && runtime.active_scene_index() == 1) {
        second = true;
        runtime.load_scene(2);
      }
      FrameInput in(1.0f / 60.0f);
      const int level = runtime.active_scene_index();
      if (level != toured_level) {
        toured_level = level;
        weapons = WeaponTour();
        touring = tour && level != 0;
      }
      const int slots = level == 1 ? 6 : 5;
      if (touring) touring = weapons.drive(slots, heard, in);
      if (!touring) pilot.drive(runtime, in);
      if (!touring && switch_every > 0 && level != 0) {
        if (++level_frames % (switch_every * 60) == 0) {
          const Key k = kSlotKeys[(level_frames / (switch_every * 60)) % slots];
          in.keys.push_back({k, true});
          in.keys.push_back({k, false});
        }
      }
      runtime.frame(in);
      listen();
      next += std::chrono::microseconds(16667);
      std::this_thread::sleep_until(next);
    }
  }
  unsetenv("SDL_AUDIODRIVER");
  unsetenv("SDL_DISKAUDIOFILE");

  std::vector<std::int16_t> samples(std::filesystem::file_size(file) / sizeof(std::int16_t));
  std::ifstream in(file, std::ios::binary);
  in.read(reinterpret_cast<char*>(samples.data()), static_cast<std::streamsize>(samples.size() * sizeof(std::int16_t)));
  int peak = 0;
  long long full_scale = 0;
  std::size_t first_full = 0;
  double sum = 0.0;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const int a = std::abs(static_cast<int>(samples[i]));
    peak = std::max(peak, a);
    if (a >= 32767 && full_scale++ == 0) first_full = i / 2;
    sum += static_cast<double>(samples[i]) * samples[i];
  }
  const double mean = samples.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(samples.size()));
  // Energy in the mix while a play sounded: its first quarter second (its length when shorter).
  const auto rms = [&](std::size_t from_frame, double length) {
    const std::size_t frames = samples.size() / 2;
    const std::size_t first = std::min(from_frame > 882 ? from_frame - 882 : 0, frames);
    const std::size_t last =
        std::min(from_frame + static_cast<std::size_t>((length + 0.05) * audio::kSampleRate), frames);
    double s = 0.0;
    for (std::size_t f = first; f < last; ++f) s += static_cast<double>(samples[2 * f]) * samples[2 * f] +
                                                    static_cast<double>(samples[2 * f + 1]) * samples[2 * f + 1];
    return last > first ? std::sqrt(s / static_cast<double>(2 * (last - first))) : 0.0;
  };
  int silent = 0;
  for (const Play& p : plays) {
    if (rms(p.at, std::clamp(static_cast<double>(p.length), 0.02, 0.25)) <= 30.0) ++silent;
  }

  const std::set<std::string> all = game_sounds(HORDE_CONTENT_DIR);
  std::printf("recorded %d.0 s: peak %.1f dBFS, mean (rms) %.1f dBFS, full-scale samples %lld\n", seconds, dbfs(peak),
              dbfs(mean), full_scale);
  std::printf("heard %zu of %zu sounds:", heard.size(), all.size());
  for (const auto& [clip, n] : heard) std::printf(" %s x%d", clip.c_str(), n);
  std::printf("\nnot heard:");
  for (const std::string& clip : all) {
    if (!heard.count(clip)) std::printf(" %s", clip.c_str());
  }
  std::printf("\nsilent plays: %d\n", silent);
  if (full_scale > 0) {
    // What was sounding when it first did: the sounds to balance.
    std::printf("full scale first at %.2f s, sounding:", static_cast<double>(first_full) / audio::kSampleRate);
    for (const Play& p : plays) {
      if (p.at <= first_full && first_full < p.at + static_cast<std::size_t>(p.length * audio::kSampleRate))
        std::printf(" %s", p.clip.c_str());
    }
    std::printf("\n");
  }
  if (full_scale > 0) throw bench::Failure("the mix reached full scale " + std::to_string(full_scale) + " times");
  if (silent > 0) throw bench::Failure(std::to_string(silent) + " plays were not in the mix");
  return 0;
}

}  // namespace
}  // namespace horde

int main(int argc, char** argv) {
  return horde::bench::guarded_main("bench_sound_minute", [&] { return horde::run(argc, argv); });
}
