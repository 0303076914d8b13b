#include "audio/ClipDesc.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

namespace horde::audio {

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr float kMaxLength = kMaxClipSeconds;

// A small private generator: noise must be the same on every run and must not draw from the
// game's shared random generator.
class NoiseSource {
 public:
  explicit NoiseSource(std::uint32_t seed) : state_(seed ? seed : 0x9E3779B9u) {}
  float next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<float>(state_) / 2147483648.0f - 1.0f;
  }

 private:
  std::uint32_t state_;
};

// Everything needed to render one sounding tone: a layer, or one note of a track.
struct Tone {
  Waveform waveform = Waveform::Sine;
  double start = 0.0;   // s
  double length = 0.0;  // s
  double f0 = 440.0, f1 = 440.0;
  double volume = 1.0;
  double duty = 0.5;
  Envelope envelope;
  Modulation vibrato, tremolo;
  double lowpass0 = 0.0, lowpass1 = 0.0;
};

// An envelope fitted to one tone: when attack, decay and release together outlast the tone they
// shrink in proportion. Fitted once per tone, read per sample.
struct FittedEnvelope {
  double a, d, r, sustain, length;
  FittedEnvelope(const Envelope& e, double tone_length)
      : a(e.attack), d(e.decay), r(e.release), sustain(e.sustain), length(tone_length) {
    const double total = a + d + r;
    if (total > length && total > 0.0) {
      const double k = length / total;
      a *= k, d *= k, r *= k;
    }
  }
  double level(double t) const {
    double level;
    if (t < a)
      level = t / a;
    else if (t < a + d)
      level = 1.0 - (1.0 - sustain) * (t - a) / d;
    else
      level = sustain;
    if (r > 0.0 && t > length - r) level *= std::max(0.0, (length - t) / r);
    return level;
  }
};

double wave(Waveform w, double phase, double duty) {
  switch (w) {
    case Waveform::Sine:
      return std::sin(kTwoPi * phase);
    case Waveform::Square:
      return phase < duty ? 1.0 : -1.0;
    case Waveform::Saw:
      return 2.0 * phase - 1.0;
    case Waveform::Triangle:
      return 4.0 * std::abs(phase - 0.5) - 1.0;
    case Waveform::Noise:
      break;  // handled by the caller
  }
  return 0.0;
}

// Exponential interpolation: sweeps in pitch and cutoff sound even across octaves.
double sweep(double from, double to, double u) {
  if (from <= 0.0 || to <= 0.0) return from + (to - from) * u;
  return from * std::pow(to / from, u);
}

// A value that sweeps as sweep() does over a tone of `samples` samples (u = i / samples), one
// multiply per sample where sweep() takes a pow. A constant one (the usual case) costs nothing.
class Sweep {
 public:
  Sweep(double from, double to, double samples) : value_(from), from_(from), to_(to), samples_(samples) {
    if (from == to || !(samples > 0.0)) return;
    moving_ = true;
    exponential_ = from > 0.0 && to > 0.0;
    step_ = exponential_ ? std::pow(to / from, 1.0 / samples) : (to - from) / samples;
  }
  double value() const { return value_; }
  bool constant() const { return !moving_; }
  // On to sample i + 1. Every 1024 samples the value is put back on the exact curve, so the
  // product's rounding never adds up.
  void advance(std::size_t i) {
    if (!moving_) return;
    if ((i + 1) % 1024 == 0)
      value_ = sweep(from_, to_, double(i + 1) / samples_);
    else if (exponential_)
      value_ *= step_;
    else
      value_ += step_;
  }

 private:
  double value_, from_, to_, samples_;
  double step_ = 0.0;
  bool moving_ = false;
  bool exponential_ = false;
};

// A sine of a fixed rate, sin(2 pi rate t) at t = i / kSampleRate, stepped by a rotation: a few
// multiplies per sample where std::sin takes a library call. Every 1024 samples it is put back on
// the exact value, so the rotation's rounding never adds up.
class SineOscillator {
 public:
  explicit SineOscillator(double rate) : rate_(rate) {
    const double step = kTwoPi * rate / kSampleRate;
    step_cos_ = std::cos(step);
    step_sin_ = std::sin(step);
  }
  double value() const { return sin_; }
  void advance(std::size_t i) {
    if ((i + 1) % 1024 == 0) {
      const double angle = kTwoPi * rate_ * (static_cast<double>(i + 1) / kSampleRate);
      sin_ = std::sin(angle);
      cos_ = std::cos(angle);
      return;
    }
    const double s = sin_ * step_cos_ + cos_ * step_sin_;
    cos_ = cos_ * step_cos_ - sin_ * step_sin_;
    sin_ = s;
  }

 private:
  double rate_;
  double step_cos_, step_sin_;
  double sin_ = 0.0, cos_ = 1.0;
};

// The first sample of a tone and how many it sounds.
std::pair<std::size_t, std::size_t> tone_samples(const Tone& tone) {
  return {static_cast<std::size_t>(std::llround(tone.start * kSampleRate)),
          static_cast<std::size_t>(std::llround(tone.length * kSampleRate))};
}

void render(const Tone& tone, std::vector<float>& mix, NoiseSource& noise) {
  const auto [first, count] = tone_samples(tone);
  if (count == 0) return;
  if (mix.size() < first + count) mix.resize(first + count, 0.0f);

  // u = t / length runs over the tone's exact length, which the rounded count only nears.
  const double samples = tone.length * kSampleRate;
  Sweep pitch(tone.f0, tone.f1, samples);
  Sweep cutoff(tone.lowpass0, tone.lowpass1, samples);
  const FittedEnvelope envelope(tone.envelope, tone.length);
  const bool filter = tone.lowpass0 > 0.0;
  // The filter's coefficient takes an exp: once for a fixed cutoff, per sample for a sweep.
  const double fixed_alpha = filter ? 1.0 - std::exp(-kTwoPi * tone.lowpass0 / kSampleRate) : 0.0;
  const bool vibrato = tone.vibrato.rate > 0.0f, tremolo = tone.tremolo.rate > 0.0f;
  SineOscillator vibrato_wave(tone.vibrato.rate), tremolo_wave(tone.tremolo.rate);
  const double vibrato_depth = tone.vibrato.depth, tremolo_depth = tone.tremolo.depth;

  double phase = 0.0;
  double held = noise.next();
  double filtered = 0.0;
  float* out = mix.data() + first;
  for (std::size_t i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / kSampleRate;
    double f = pitch.value();
    if (vibrato) {
      f *= std::exp2(vibrato_depth * vibrato_wave.value() / 12.0);
      vibrato_wave.advance(i);
    }

    double x;
    if (tone.waveform == Waveform::Noise) {
      x = held;
      phase += f / kSampleRate;
      if (phase >= 1.0) {
        phase -= std::floor(phase);
        held = noise.next();
      }
    } else {
      x = wave(tone.waveform, phase, tone.duty);
      phase += f / kSampleRate;
      phase -= std::floor(phase);
    }
    if (filter) {
      const double alpha = cutoff.constant() ? fixed_alpha : 1.0 - std::exp(-kTwoPi * cutoff.value() / kSampleRate);
      filtered += alpha * (x - filtered);
      x = filtered;
    }
    double gain = tone.volume * envelope.level(t);
    if (tremolo) {
      gain *= 1.0 - tremolo_depth * (0.5 + 0.5 * tremolo_wave.value());
      tremolo_wave.advance(i);
    }
    out[i] += static_cast<float>(x * gain);
    pitch.advance(i);
    cutoff.advance(i);
  }
}

std::string check_envelope(const Envelope& e, const std::string& where) {
  if (e.attack < 0.0f || e.decay < 0.0f || e.release < 0.0f) return where + ".envelope times must be >= 0";
  if (e.sustain < 0.0f || e.sustain > 1.0f) return where + ".envelope.sustain must be in 0..1";
  return {};
}

std::string check_modulation(const Modulation& vibrato, const Modulation& tremolo, const std::string& where) {
  if (vibrato.rate < 0.0f || tremolo.rate < 0.0f) return where + " modulation rate must be >= 0";
  if (vibrato.depth < 0.0f) return where + ".vibrato.depth must be >= 0";
  if (tremolo.depth < 0.0f || tremolo.depth > 1.0f) return where + ".tremolo.depth must be in 0..1";
  return {};
}

std::string check_waveform_shape(float volume, float duty, const std::string& where) {
  if (volume < 0.0f) return where + ".volume must be >= 0";
  if (duty <= 0.0f || duty >= 1.0f) return where + ".duty must be between 0 and 1";
  return {};
}

// The frequency of a note of a track, or 0 for a rest; assumes the note has been validated.
double note_hz(const Note& note, int octave_shift) {
  const double base = note.pitch.empty() ? note.frequency : note_frequency(note.pitch).value_or(0.0f);
  return base * std::exp2(octave_shift);
}

double track_length(const Track& track, double beat) {
  double beats = 0.0;
  for (const Note& n : track.notes) beats += n.beats;
  return beats * beat;
}

}  // namespace

std::optional<float> note_frequency(std::string_view name) {
  if (name == "rest") return 0.0f;
  if (name.size() < 2) return std::nullopt;
  static constexpr int kSemitone[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  const char letter = name[0];
  int semitone;
  if (letter >= 'A' && letter <= 'G')
    semitone = kSemitone[letter - 'A'];
  else if (letter >= 'a' && letter <= 'g')
    semitone = kSemitone[letter - 'a'];
  else
    return std::nullopt;
  std::size_t at = 1;
  if (name[at] == '#')
    ++semitone, ++at;
  else if (name[at] == 'b')
    --semitone, ++at;
  int octave = 0;
  const char* begin = name.data() + at;
  const char* end = name.data() + name.size();
  const auto [rest, ec] = std::from_chars(begin, end, octave);
  if (ec != std::errc{} || rest != end || begin == end || octave < -1 || octave > 9) return std::nullopt;
  const int midi = (octave + 1) * 12 + semitone;
  return static_cast<float>(440.0 * std::exp2((midi - 69) / 12.0));
}

std::string validate(const ClipDesc& desc) {
  if (desc.layers.empty() && desc.tracks.empty()) return "clip has no layers and no tracks";
  if (desc.volume < 0.0f) return "volume must be >= 0";
  if (desc.layers.size() > kMaxLayers)
    return std::to_string(desc.layers.size()) + " layers; a clip may have " + std::to_string(kMaxLayers) + " at most";
  if (desc.tracks.size() > kMaxTracks)
    return std::to_string(desc.tracks.size()) + " tracks; a clip may have " + std::to_string(kMaxTracks) + " at most";
  for (std::size_t i = 0; i < desc.layers.size(); ++i) {
    const Layer& l = desc.layers[i];
    const std::string where = "layers[" + std::to_string(i) + "]";
    if (l.duration <= 0.0f) return where + ".duration must be > 0";
    if (l.delay < 0.0f) return where + ".delay must be >= 0";
    if (l.delay + l.duration > kMaxLength) return where + " ends after " + std::to_string(int(kMaxLength)) + " s";
    if (l.start_frequency <= 0.0f) return where + ".start_frequency must be > 0";
    if (l.end_frequency && *l.end_frequency <= 0.0f) return where + ".end_frequency must be > 0";
    if (l.lowpass_start < 0.0f) return where + ".lowpass_start must be >= 0";
    if (l.lowpass_end && (*l.lowpass_end <= 0.0f || l.lowpass_start <= 0.0f))
      return where + ".lowpass_end needs lowpass_start > 0 and must be > 0";
    if (auto e = check_waveform_shape(l.volume, l.duty, where); !e.empty()) return e;
    if (auto e = check_envelope(l.envelope, where); !e.empty()) return e;
    if (auto e = check_modulation(l.vibrato, l.tremolo, where); !e.empty()) return e;
  }
  if (!desc.tracks.empty() && desc.tempo <= 0.0f) return "tempo must be > 0";
  for (std::size_t i = 0; i < desc.tracks.size(); ++i) {
    const Track& t = desc.tracks[i];
    const std::string where = "tracks[" + std::to_string(i) + "]";
    if (t.notes.empty()) return where + " has no notes";
    if (t.gate <= 0.0f || t.gate > 1.0f) return where + ".gate must be in (0, 1]";
    if (t.lowpass < 0.0f) return where + ".lowpass must be >= 0";
    if (t.octave_shift < -4 || t.octave_shift > 4) return where + ".octave_shift must be in -4..4";
    if (auto e = check_waveform_shape(t.volume, t.duty, where); !e.empty()) return e;
    if (auto e = check_envelope(t.envelope, where); !e.empty()) return e;
    if (auto e = check_modulation(t.vibrato, t.tremolo, where); !e.empty()) return e;
    for (std::size_t j = 0; j < t.notes.size(); ++j) {
      const Note& n = t.notes[j];
      const std::string note = where + ".notes[" + std::to_string(j) + "]";
      if (n.beats <= 0.0f) return note + ".beats must be > 0";
      if (!n.pitch.empty() && !note_frequency(n.pitch))
        return note + ": unknown note name \"" + n.pitch + "\" (use e.g. A3, C#4, Bb2 or rest)";
      if (n.pitch.empty() && n.frequency <= 0.0f) return note + ".frequency must be > 0";
    }
    if (track_length(t, 60.0 / desc.tempo) > kMaxLength)
      return where + " is longer than " + std::to_string(int(kMaxLength)) + " s";
  }
  return {};
}

SynthesisCost synthesis_cost(const ClipDesc& desc) {
  SynthesisCost cost;
  for (const Layer& l : desc.layers) {
    cost.length = std::max(cost.length, static_cast<double>(l.delay) + l.duration);
    cost.voice_seconds += l.duration;
  }
  const double beat = desc.tracks.empty() || !(desc.tempo > 0.0f) ? 0.0 : 60.0 / desc.tempo;
  for (const Track& t : desc.tracks) {
    cost.length = std::max(cost.length, track_length(t, beat));
    for (const Note& n : t.notes) {
      if (note_hz(n, t.octave_shift) > 0.0) cost.voice_seconds += n.beats * beat * t.gate;
    }
  }
  return cost;
}

namespace {

// Every sounding tone of a valid description in the order they are mixed, with the index of the
// voice (layer or track) each belongs to: a voice's noise runs on across its notes. Returns where
// the music ends, rests included.
template <class F>
std::size_t for_each_tone(const ClipDesc& desc, F&& use) {
  std::uint32_t voice = 0;
  for (const Layer& l : desc.layers) {
    Tone tone;
    tone.waveform = l.waveform;
    tone.start = l.delay;
    tone.length = l.duration;
    tone.f0 = l.start_frequency;
    tone.f1 = l.end_frequency.value_or(l.start_frequency);
    tone.volume = l.volume;
    tone.duty = l.duty;
    tone.envelope = l.envelope;
    tone.vibrato = l.vibrato;
    tone.tremolo = l.tremolo;
    tone.lowpass0 = l.lowpass_start;
    tone.lowpass1 = l.lowpass_end.value_or(l.lowpass_start);
    use(tone, voice++);
  }

  const double beat = desc.tracks.empty() ? 0.0 : 60.0 / desc.tempo;
  std::size_t music_end = 0;
  for (const Track& t : desc.tracks) {
    const std::uint32_t track_voice = voice++;
    double at = 0.0;
    for (const Note& n : t.notes) {
      const double length = n.beats * beat;
      const double hz = note_hz(n, t.octave_shift);
      if (hz > 0.0) {
        Tone tone;
        tone.waveform = t.waveform;
        tone.start = at;
        tone.length = length * t.gate;
        tone.f0 = tone.f1 = hz;
        tone.volume = t.volume;
        tone.duty = t.duty;
        tone.envelope = t.envelope;
        tone.vibrato = t.vibrato;
        tone.tremolo = t.tremolo;
        tone.lowpass0 = tone.lowpass1 = t.lowpass;
        use(tone, track_voice);
      }
      at += length;
    }
    // Rests and gaps at the end still count: a loop must keep its bar length.
    music_end = std::max(music_end, static_cast<std::size_t>(std::llround(at * kSampleRate)));
  }
  return music_end;
}

std::size_t frames_of(const ClipDesc& desc) {
  std::size_t frames = 0;
  const std::size_t music_end = for_each_tone(desc, [&](const Tone& tone, std::uint32_t) {
    const auto [first, count] = tone_samples(tone);
    if (count > 0) frames = std::max(frames, first + count);
  });
  return std::max(frames, music_end);
}

}  // namespace

std::size_t synthesised_frames(const ClipDesc& desc) { return validate(desc).empty() ? frames_of(desc) : 0; }

Clip synthesise(const ClipDesc& desc) {
  Clip clip;
  clip.loop = desc.loop;
  if (!validate(desc).empty()) return clip;

  // Sized once: a long clip grown tone by tone would be copied each time it grows.
  std::vector<float> mix(frames_of(desc), 0.0f);
  std::uint32_t current = 0;
  NoiseSource noise(0);
  auto noise_for = [&](std::uint32_t index) { return NoiseSource(desc.seed * 0x9E3779B1u + index * 0x85EBCA77u + 1u); };
  bool started = false;
  for_each_tone(desc, [&](const Tone& tone, std::uint32_t voice) {
    if (!started || voice != current) noise = noise_for(voice);
    started = true;
    current = voice;
    render(tone, mix, noise);
  });

  float peak = 0.0f;
  for (float& s : mix) {
    s *= desc.volume;
    peak = std::max(peak, std::abs(s));
  }
  const float scale = peak > 1.0f ? 1.0f / peak : 1.0f;
  clip.samples.resize(mix.size());
  // Rounds half away from zero as lround does (exactly: a float's half step is exact in double),
  // without its library call per sample.
  for (std::size_t i = 0; i < mix.size(); ++i) {
    const double v = static_cast<double>(mix[i] * scale * 32767.0f);
    clip.samples[i] = static_cast<std::int16_t>(v >= 0.0 ? static_cast<long>(v + 0.5) : -static_cast<long>(0.5 - v));
  }
  return clip;
}

}  // namespace horde::audio
