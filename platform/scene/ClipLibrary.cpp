/*
 * Reads one clip of a scene from JSON, either by decoding a WAV file on the spot or by building a
 * synthesiser description whose samples are made in the background. Small readers fill in the
 * parts of a description and leave defaults alone where a key is absent. load_clip() then checks
 * the whole, adds its cost to the totals in ClipLoading, and only after that hands out work. Clips
 * with equal descriptions share one task through the by_description map.
 */
#include "scene/ClipLibrary.h"

#include <cmath>
#include <optional>
#include <sstream>

#include "audio/ClipDesc.h"
#include "scene/JsonFile.h"
#include "scene/JsonReader.h"
#include "text/NumberText.h"

namespace horde {

namespace {

// No name, or an empty one, keeps the fallback. There is no value to return for an unknown name,
// so this relies on fail() not returning.
audio::Waveform read_wave(JsonReader& r, const std::string& key, audio::Waveform fallback) {
  std::string name;
  r.read(key, name);
  if (name.empty()) return fallback;
  if (name == "sine") return audio::Waveform::Sine;
  if (name == "square") return audio::Waveform::Square;
  if (name == "saw") return audio::Waveform::Saw;
  if (name == "triangle") return audio::Waveform::Triangle;
  if (name == "noise") return audio::Waveform::Noise;
  r.fail(key, "unknown waveform '" + name + "' (sine, square, saw, triangle, noise)");
}

// Both numbers are checked before either is stored, and an absent key leaves a and b as they were.
void read_pair(JsonReader& r, const std::string& key, float& a, float& b) {
  if (auto* j = r.raw(key)) {
    const bool pair = j->is_array() && j->size() == 2;
    const auto first = pair ? detail::float_of((*j)[0]) : std::nullopt;
    const auto second = pair ? detail::float_of((*j)[1]) : std::nullopt;
    if (!first || !second) r.fail(key, "expected [rate, depth], two numbers");
    a = *first;
    b = *second;
  }
}

void read_envelope(JsonReader& r, audio::Envelope& e) {
  if (auto* j = r.raw("envelope")) {
    if (!j->is_array() || j->size() != 4) r.fail("envelope", "expected [attack, decay, sustain, release]");
    float v[4];
    for (int i = 0; i < 4; ++i) {
      const auto f = detail::float_of((*j)[i]);
      if (!f) r.fail("envelope", "expected [attack, decay, sustain, release], four numbers");
      v[i] = *f;
    }
    e = {v[0], v[1], v[2], v[3]};
  }
}

// What layers and tracks share: how the voice sounds.
void read_voice(JsonReader& r, audio::Waveform& wave, float& duty, audio::Envelope& envelope,
                audio::Modulation& vibrato, audio::Modulation& tremolo) {
  wave = read_wave(r, "wave", wave);
  r.read("duty", duty);
  read_envelope(r, envelope);
  read_pair(r, "vibrato", vibrato.rate, vibrato.depth);
  read_pair(r, "tremolo", tremolo.rate, tremolo.depth);
}

// A key that is set only when the file names it.
void read_optional(JsonReader& r, const std::string& key, std::optional<float>& out) {
  // Leaving `out` empty keeps "no endFreq" apart from an endFreq that is written out, even as 0.
  if (!r.has(key)) return;
  float f = 0.0f;
  r.read(key, f);
  out = f;
}

// Each entry of the list under `key`, read with its own reader that names "key[i]" in messages
// and refuses keys left unread.
template <class F>
void for_each_entry(JsonReader& r, const std::string& key, const char* what, F&& read_entry) {
  const auto* list = r.raw(key);
  if (!list) return;
  if (!list->is_array()) r.fail(key, "expected a list");
  for (std::size_t i = 0; i < list->size(); ++i) {
    JsonReader entry((*list)[i], r.context_for(key + "[" + std::to_string(i) + "]"), what);
    read_entry(entry);
    entry.finish();
  }
}

// "C4:1 E4:0.5 rest:1": pitch and length in beats.
std::vector<audio::Note> read_notes(JsonReader& r) {
  std::string text;
  r.read("notes", text);
  std::vector<audio::Note> notes;
  std::istringstream words(text);
  for (std::string w; words >> w;) {
    audio::Note n;
    const auto colon = w.find(':');
    // "E4:0.5" gives pitch E4 and 0.5 beats. Without a colon, find() returns npos, so substr()
    // takes the whole word and the length stays at Note's default.
    n.pitch = w.substr(0, colon);
    if (colon != std::string::npos) {
      // "nan" and "inf" read as numbers: a length must be a finite number of beats.
      const std::string length = w.substr(colon + 1);
      if (!text::parse_float(length, n.beats) || !std::isfinite(n.beats) || n.beats <= 0.0f) {
        r.fail("notes", "bad length in '" + w + "': expected a number of beats greater than 0");
      }
    }
    // A rest has no frequency to look up, so it is let through by name.
    if (n.pitch != "rest" && !audio::note_frequency(n.pitch)) r.fail("notes", "unknown note '" + n.pitch + "'");
    notes.push_back(n);
  }
  return notes;
}

// Drops the fraction so that messages say "1200" and not "1200.000000".
std::string seconds_text(double s) { return std::to_string(static_cast<long long>(s)); }

// Reaching the limit exactly is allowed: 1190 s so far and a clip of 10 s pass, one of 11 s does
// not.
void add_length(const LoadContext& context, ClipTotals& totals, double seconds) {
  totals.seconds += seconds;
  if (totals.seconds > kMaxSceneClipSeconds) {
    context.fail("the scene's clips come to more than " + seconds_text(kMaxSceneClipSeconds) +
                 " s of sound together (each copy an include brings in counts), the most a scene may have");
  }
}

}  // namespace

std::shared_ptr<const SoundClip> load_clip(const std::string& name, const nlohmann::json& description,
                                           const LoadContext& context, const std::filesystem::path& directory,
                                           ClipLoading& loading) {
  ClipTotals& totals = loading.totals;
  JsonReader r(description, context, "clip");
  auto out = std::make_shared<SoundClip>();
  out->name = name;
  std::string wav;
  r.read("wav", wav);
  if (!wav.empty()) {
    // Finishing here, with only "wav" read, refuses synthesiser keys such as "layers" beside a WAV
    // file.
    r.finish();
    const LoadContext wav_context = r.context_for("wav");
    const std::string bytes = read_content_file(directory / wav, kMaxSoundFileBytes, wav_context, wav);
    std::string error;
    const auto format = audio::read_wav_format(bytes, error);
    if (!format) r.fail("wav", "'" + wav + "': " + error);
    // The length comes from the format alone, so a clip too long for the scene is refused before
    // its samples are decoded.
    add_length(context, totals, format->seconds());
    out->clip = audio::decode_wav(bytes, *format);
    out->length = out->clip.duration();
    return out;
  }
  audio::ClipDesc d;
  r.read("tempo", d.tempo);
  r.read("volume", d.volume);
  r.read("loop", d.loop);
  int seed = 1;
  r.read("seed", seed);
  d.seed = static_cast<std::uint32_t>(seed);
  for_each_entry(r, "layers", "layer", [&](JsonReader& lr) {
    audio::Layer l;
    read_voice(lr, l.waveform, l.duty, l.envelope, l.vibrato, l.tremolo);
    lr.read("freq", l.start_frequency);
    read_optional(lr, "endFreq", l.end_frequency);
    lr.read("delay", l.delay);
    lr.read("duration", l.duration);
    lr.read("volume", l.volume);
    lr.read("lowpass", l.lowpass_start);
    read_optional(lr, "lowpassEnd", l.lowpass_end);
    d.layers.push_back(l);
  });
  for_each_entry(r, "tracks", "track", [&](JsonReader& tr) {
    audio::Track t;
    read_voice(tr, t.waveform, t.duty, t.envelope, t.vibrato, t.tremolo);
    tr.read("volume", t.volume);
    tr.read("gate", t.gate);
    tr.read("octave", t.octave_shift);
    tr.read("lowpass", t.lowpass);
    t.notes = read_notes(tr);
    d.tracks.push_back(std::move(t));
  });
  r.finish();
  // The cost and frame count below are worked out only for a description that validate() accepts.
  if (std::string error = audio::validate(d); !error.empty()) r.context().fail(error);
  const audio::SynthesisCost cost = audio::synthesis_cost(d);
  add_length(context, totals, cost.length);
  // Length and voice time are bounded separately because sounds overlap: two layers of 3 s playing
  // together can make a clip of 3 s that takes 6 s of voice time.
  totals.voice_seconds += cost.voice_seconds;
  if (totals.voice_seconds > kMaxSceneVoiceSeconds) {
    context.fail("the scene's clips sound more than " + seconds_text(kMaxSceneVoiceSeconds) +
                 " s of layers and notes together (each copy an include brings in counts), the most a scene "
                 "may synthesise");
  }
  // Worked out from the description, so the length is known without waiting for the samples.
  out->length = static_cast<float>(audio::synthesised_frames(d)) / audio::kSampleRate;
  out->music = !d.tracks.empty();
  // The description alone decides the samples (its keys come sorted), whatever file it is in.
  std::shared_ptr<ClipTask>& making = loading.by_description[description.dump()];
  // `making` refers to the map's own entry, so filling it here is what lets a later clip with the
  // same description find the task. That later clip still has its own name and still counts
  // towards the totals. `d` is moved away here, so anything needed from it, such as whether it has
  // tracks, must be read before.
  if (!making) {
    making = std::make_shared<ClipTask>(std::move(d));
    loading.work->add(making->task());
  }
  out->making = making;
  return out;
}

}  // namespace horde
