/*
 * Synthesises small sound descriptions and measures the samples: length, peak level, and pitch by
 * counting zero crossings. The helpers build a ClipDesc whose unset fields keep their defaults,
 * and synthesise makes a Clip of it. No reference audio is stored, so expected values are worked
 * out from the description, mostly with a tolerance. A description that validate refuses must also
 * give no samples.
 */
#include "audio/ClipDesc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace horde::audio {
namespace {

ClipDesc effect(std::vector<Layer> layers) {
  ClipDesc d;
  d.layers = std::move(layers);
  return d;
}

Layer tone(Waveform w, float hz, float duration, float delay = 0.0f) {
  Layer l;
  l.waveform = w;
  l.start_frequency = hz;
  l.duration = duration;
  l.delay = delay;
  return l;
}

// Counts upward zero crossings: a cheap pitch estimate for clean waveforms.
int rising_crossings(const Clip& c, std::size_t from, std::size_t to) {
  int n = 0;
  // Starting at from + 1 keeps the look back inside the range even for from = 0; the caller must
  // keep `to` within the clip.
  for (std::size_t i = from + 1; i < to; ++i)
    if (c.samples[i - 1] < 0 && c.samples[i] >= 0) ++n;
  return n;
}

TEST(ClipSynthesis, LengthIsTheEndOfTheLastLayerOrTrack) {
  struct Case {
    const char* what;
    ClipDesc desc;
    float seconds;
  };
  ClipDesc delayed;
  delayed.layers = {tone(Waveform::Sine, 440, 0.2f), tone(Waveform::Noise, 3000, 0.3f, 0.4f)};
  ClipDesc music;  // 120 bpm: a beat is 0.5 s; the longest track sets the length
  music.tempo = 120;
  music.tracks.resize(2);
  // 1 + 1 + 2 = 4 beats of 0.5 s make 2 s; the other track's 2 beats end after 1 s.
  music.tracks[0].notes = {{"A3", 0, 1}, {"rest", 0, 1}, {"C#4", 0, 2}};
  music.tracks[1].notes = {{"", 110.0f, 2}};
  ClipDesc trailing_rest;
  trailing_rest.tempo = 60;
  trailing_rest.tracks.resize(1);
  trailing_rest.tracks[0].notes = {{"E2", 0, 1}, {"rest", 0, 3}};
  ClipDesc both = delayed;
  both.tracks = music.tracks;
  const Case cases[] = {
      {"one layer", effect({tone(Waveform::Square, 220, 0.25f)}), 0.25f},
      {"delayed layer", delayed, 0.7f},
      {"music", music, 2.0f},
      {"rest at the end keeps the bar", trailing_rest, 4.0f},
      {"layers and tracks", both, 2.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(validate(c.desc), "");
    const Clip clip = synthesise(c.desc);
    EXPECT_EQ(clip.channels, 1);
    EXPECT_NEAR(clip.duration(), c.seconds, 1.0f / kSampleRate * 2);
    EXPECT_EQ(synthesised_frames(c.desc), clip.frames()) << "the length a scene knows before the samples are made";
    EXPECT_GT(clip.peak(), 3000) << "should be clearly audible";
  }
}

TEST(ClipSynthesis, EveryWaveformSoundsAndPitchIsRight) {
  for (Waveform w : {Waveform::Sine, Waveform::Square, Waveform::Saw, Waveform::Triangle, Waveform::Noise}) {
    ClipDesc d = effect({tone(w, 441, 1.0f)});
    const Clip clip = synthesise(d);
    EXPECT_GT(clip.peak(), 10000) << static_cast<int>(w);
    // Noise has no steady period to count. For the others half a second holds 441 / 2 = 220.5
    // crossings, hence 220 give or take 2.
    if (w != Waveform::Noise) {
      // Skip the attack; 441 Hz gives 441 periods a second.
      EXPECT_NEAR(rising_crossings(clip, 4410, 4410 + kSampleRate / 2), 220, 2) << static_cast<int>(w);
    }
  }
}

TEST(ClipSynthesis, SweepEnvelopeAndDeterminism) {
  Layer l = tone(Waveform::Sine, 200, 1.0f);
  l.end_frequency = 800.0f;
  l.envelope = {0.1f, 0.1f, 0.5f, 0.2f};
  const Clip clip = synthesise(effect({l}));
  // A tenth of a second holds 20 crossings at 200 Hz and 80 at 800 Hz, so a factor of 2 leaves
  // room for the sweep inside each window.
  const std::size_t tenth = kSampleRate / 10;
  // Pitch rises: more crossings in the last tenth than in the first.
  EXPECT_GT(rising_crossings(clip, 9 * tenth, 10 * tenth), 2 * rising_crossings(clip, 0, tenth));
  // Starts and ends silent (attack from zero, release to zero): no click.
  EXPECT_EQ(clip.samples.front(), 0);
  EXPECT_LT(std::abs(clip.samples.back()), 200);

  ClipDesc noisy = effect({tone(Waveform::Noise, 8000, 0.2f)});
  EXPECT_EQ(synthesise(noisy).samples, synthesise(noisy).samples);
  // Noise follows the description's seed and nothing left over from an earlier call, so only a new
  // seed changes it here.
  ClipDesc other_seed = noisy;
  other_seed.seed = 7;
  EXPECT_NE(synthesise(noisy).samples, synthesise(other_seed).samples);
}

// Vibrato and tremolo keep their rate and depth to the end of a long clip: their phase must not
// drift however many samples they run.
TEST(ClipSynthesis, ModulationsKeepTheirRateToTheEnd) {
  const float seconds = 40.0f;
  auto window = [](double at) {
    const auto centre = static_cast<std::size_t>(at * kSampleRate);
    // 50 ms in all. The subtraction is unsigned, so `at` must be at least 0.025 s; the earliest
    // centre used is 0.625 s.
    return std::pair{centre - kSampleRate / 40, centre + kSampleRate / 40};
  };
  auto peak = [](const Clip& c, std::pair<std::size_t, std::size_t> w) {
    int best = 0;
    for (std::size_t i = w.first; i < w.second; ++i) best = std::max(best, std::abs(int(c.samples[i])));
    return best;
  };
  // Tremolo at 2 Hz, full depth: silent where its sine peaks (t = k / 2 + 1/8), full level half a
  // period later.
  Layer trem = tone(Waveform::Sine, 1000, seconds);
  trem.tremolo = {2.0f, 1.0f};
  const Clip level = synthesise(effect({trem}));
  for (double k : {1.0, 40.0, 78.0}) {
    SCOPED_TRACE(k);
    // The limit is not 0 because the window has width: 25 ms off its peak the 2 Hz sine is at
    // cos(0.31) = 0.95, which lets a little tone through.
    EXPECT_LT(peak(level, window(k / 2 + 0.125)), 2500);
    EXPECT_GT(peak(level, window(k / 2 + 0.375)), 20000);
  }
  // Vibrato at 1 Hz, 12 semitones deep: an octave up at t = k + 1/4, down at t = k + 3/4.
  Layer vib = tone(Waveform::Sine, 400, seconds);
  vib.vibrato = {1.0f, 12.0f};
  const Clip pitch = synthesise(effect({vib}));
  for (double k : {1.0, 20.0, 38.0}) {
    SCOPED_TRACE(k);
    const auto [up_from, up_to] = window(k + 0.25);
    const auto [down_from, down_to] = window(k + 0.75);
    // 50 ms windows: about 40 crossings at 800 Hz, 10 at 200 Hz.
    EXPECT_NEAR(rising_crossings(pitch, up_from, up_to), 39, 3);
    // Without vibrato either window would hold 400 * 0.05 = 20 crossings, outside both tolerances.
    EXPECT_NEAR(rising_crossings(pitch, down_from, down_to), 10, 2);
  }
}

TEST(ClipSynthesis, LoudMixIsScaledNotClipped) {
  ClipDesc d;
  // Identical layers rise and fall together, so their levels add up before the volume doubles
  // them. The lower bound below catches a mix scaled down too far.
  for (int i = 0; i < 6; ++i) d.layers.push_back(tone(Waveform::Square, 100, 0.3f));
  d.volume = 2.0f;
  const Clip clip = synthesise(d);
  EXPECT_LE(clip.peak(), 32767);
  EXPECT_GT(clip.peak(), 30000);
}

TEST(ClipSynthesis, LoopFlagIsCarried) {
  ClipDesc d = effect({tone(Waveform::Sine, 300, 0.1f)});
  d.loop = true;
  EXPECT_TRUE(synthesise(d).loop);
}

TEST(NoteNames, Frequencies) {
  // Equal temperament from A4: C4 is 9 semitones down, 440 * 2^(-9/12) = 261.63 Hz. A rest is a
  // known name at 0 Hz, so a caller must tell 0 from no result.
  const std::pair<const char*, float> known[] = {{"A4", 440.0f},   {"A3", 220.0f},   {"C4", 261.63f},
                                                 {"C#4", 277.18f}, {"Db4", 277.18f}, {"Bb2", 116.54f},
                                                 {"e5", 659.26f},  {"C-1", 8.18f},   {"rest", 0.0f}};
  for (auto [name, hz] : known) {
    ASSERT_TRUE(note_frequency(name)) << name;
    EXPECT_NEAR(*note_frequency(name), hz, 0.01f) << name;
  }
  // A refused name has a letter past G, no octave, a two-digit octave or stray characters; "rest"
  // is case-sensitive though note letters are not.
  for (const char* bad : {"", "H2", "A", "A#", "A10", "Ax4", "A4x", "Rest"}) EXPECT_FALSE(note_frequency(bad)) << bad;
}

TEST(ClipValidation, NamesTheProblem) {
  auto with_layer = [](auto change) {
    Layer l;
    change(l);
    return effect({l});
  };
  // `change` gets the whole description, since tempo lies outside the track, and runs after the
  // note is added so that it can index notes[0].
  auto with_track = [](auto change) {
    ClipDesc d;
    d.tracks.resize(1);
    d.tracks[0].notes = {{"A3", 0, 1}};
    change(d);
    return d;
  };
  struct Case {
    ClipDesc desc;
    const char* expected;  // substring of the message
  };
  const Case cases[] = {
      {ClipDesc{}, "no layers and no tracks"},
      {with_layer([](Layer& l) { l.duration = -1; }), "layers[0].duration"},
      {with_layer([](Layer& l) { l.duration = 0; }), "layers[0].duration"},
      {with_layer([](Layer& l) { l.start_frequency = 0; }), "start_frequency"},
      {with_layer([](Layer& l) { l.end_frequency = -5.0f; }), "end_frequency"},
      {with_layer([](Layer& l) { l.delay = -0.1f; }), "delay"},
      {with_layer([](Layer& l) { l.volume = -1; }), "volume"},
      {with_layer([](Layer& l) { l.envelope.sustain = 1.5f; }), "sustain"},
      {with_layer([](Layer& l) { l.envelope.release = -1; }), "envelope"},
      {with_layer([](Layer& l) {
         // The rate of 5 is fine; the depth is refused, as 1 already reaches silence.
         l.tremolo = {5, 2};
       }),
       "tremolo.depth"},
      {with_layer([](Layer& l) { l.duty = 1.0f; }), "duty"},
      {with_layer([](Layer& l) { l.lowpass_end = 300.0f; }), "lowpass_end"},
      {with_layer([](Layer& l) { l.duration = 1000; }), "ends after"},
      {with_track([](ClipDesc& d) { d.tracks[0].notes.clear(); }), "tracks[0] has no notes"},
      {with_track([](ClipDesc& d) { d.tempo = 0; }), "tempo"},
      {with_track([](ClipDesc& d) { d.tracks[0].notes[0].pitch = "Q3"; }), "notes[0]: unknown note name \"Q3\""},
      {with_track([](ClipDesc& d) {
         // With no name the pitch comes from the frequency, and 0 there does not count as a rest.
         d.tracks[0].notes[0] = {"", 0, 1};
       }),
       "notes[0].frequency"},
      {with_track([](ClipDesc& d) { d.tracks[0].notes[0].beats = 0; }), "beats"},
      {with_track([](ClipDesc& d) { d.tracks[0].gate = 0; }), "gate"},
  };
  for (const Case& c : cases) {
    const std::string error = validate(c.desc);
    EXPECT_NE(error.find(c.expected), std::string::npos) << "got: \"" << error << "\"";
    // A caller that skips validate still gets an empty clip for a bad description, not a partly
    // made one.
    EXPECT_TRUE(synthesise(c.desc).samples.empty()) << c.expected;
  }
}

}  // namespace
}  // namespace horde::audio
