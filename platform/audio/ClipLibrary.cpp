/*
 * Turns one JSON clip description into a SoundClip ready to play. A non-empty "wav" settles the
 * matter: the samples come from that file and no other key is read. Otherwise the keys fill a
 * ClipDesc, with a nested JsonReader for each layer and track, and the result is validated and
 * then synthesised. Problems go through fail(), and the helpers count on it not returning, since
 * they index the JSON right after their checks.
 */
#include "audio/ClipLibrary.h"

#include <sstream>

#include "audio/ClipDesc.h"
#include "scene/JsonReader.h"

namespace horde {

namespace {

// An empty name keeps the fallback, for which the callers pass the waveform the layer or track
// already has. Matching is exact, so "Sine" is refused.
audio::Waveform read_wave(JsonReader& r, const std::string& key, audio::Waveform fallback) {
  std::string name;
  r.read(key, name);
  if (name.empty()) return fallback;
  if (name == "sine") return audio::Waveform::sine;
  if (name == "square") return audio::Waveform::square;
  if (name == "saw") return audio::Waveform::saw;
  if (name == "triangle") return audio::Waveform::triangle;
  if (name == "noise") return audio::Waveform::noise;
  r.fail(key, "unknown waveform '" + name + "' (sine, square, saw, triangle, noise)");
}

// When raw() gives null, a and b keep what the caller had in them. Otherwise both numbers are
// required: [5, 0.3] sets a to 5 and b to 0.3, while [5] fails.
void read_pair(JsonReader& r, const std::string& key, float& a, float& b) {
  if (auto* j = r.raw(key)) {
    if (!j->is_array() || j->size() != 2 || !(*j)[0].is_number() || !(*j)[1].is_number()) {
      r.fail(key, "expected [rate, depth]");
    }
    a = (*j)[0].get<float>();
    b = (*j)[1].get<float>();
  }
}

// Takes all four numbers or none, so a shorter list cannot override the attack alone.
void read_envelope(JsonReader& r, audio::Envelope& e) {
  if (auto* j = r.raw("envelope")) {
    if (!j->is_array() || j->size() != 4) r.fail("envelope", "expected [attack, decay, sustain, release]");
    for (const auto& v : *j) {
      if (!v.is_number()) r.fail("envelope", "expected [attack, decay, sustain, release]");
    }
    e = {(*j)[0].get<float>(), (*j)[1].get<float>(), (*j)[2].get<float>(), (*j)[3].get<float>()};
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
    n.pitch = w.substr(0, colon);
    // Without a colon, substr() has taken the whole word and beats keeps its default of 1;
    // "E4:0.5" gives pitch E4 and 0.5 beats.
    if (colon != std::string::npos) {
      // stof() throws when there is no number, as in "C4:", or when it is out of range; both
      // become a failure that quotes the word.
      try {
        n.beats = std::stof(w.substr(colon + 1));
      } catch (const std::exception&) {
        r.fail("notes", "bad length in '" + w + "'");
      }
    }
    if (n.pitch != "rest" && !audio::note_frequency(n.pitch)) r.fail("notes", "unknown note '" + n.pitch + "'");
    notes.push_back(n);
  }
  return notes;
}

}  // namespace

std::shared_ptr<const SoundClip> load_clip(const std::string& name, const nlohmann::json& description,
                                           const LoadContext& context, const std::filesystem::path& directory) {
  JsonReader r(description, context, "clip");
  auto out = std::make_shared<SoundClip>();
  out->name = name;
  std::string wav;
  r.read("wav", wav);
  if (!wav.empty()) {
    r.finish();
    std::string error;
    auto clip = audio::load_wav(directory / wav, error);
    if (!clip) r.fail("wav", error);
    out->clip = std::move(*clip);
    out->length = out->clip.duration();
    return out;
  }
  audio::ClipDesc d;
  r.read("tempo", d.tempo);
  r.read("volume", d.volume);
  r.read("loop", d.loop);
  int seed = 1;
  r.read("seed", seed);
  // A negative seed wraps modulo 2^32, so -1 becomes 4294967295.
  d.seed = static_cast<std::uint32_t>(seed);
  if (auto* layers = r.raw("layers")) {
    if (!layers->is_array()) r.fail("layers", "expected a list");
    for (std::size_t i = 0; i < layers->size(); ++i) {
      JsonReader lr((*layers)[i], r.context_for("layers[" + std::to_string(i) + "]"), "layer");
      audio::Layer l;
      l.waveform = read_wave(lr, "wave", l.waveform);
      lr.read("freq", l.start_frequency);
      // Asked for with has() because an unset end frequency means no sweep, which a plain 0 could
      // not express.
      if (lr.has("endFreq")) {
        float f = 0;
        lr.read("endFreq", f);
        l.end_frequency = f;
      }
      lr.read("delay", l.delay);
      lr.read("duration", l.duration);
      lr.read("volume", l.volume);
      lr.read("duty", l.duty);
      read_envelope(lr, l.envelope);
      read_pair(lr, "vibrato", l.vibrato.rate, l.vibrato.depth);
      read_pair(lr, "tremolo", l.tremolo.rate, l.tremolo.depth);
      lr.read("lowpass", l.lowpass_start);
      if (lr.has("lowpassEnd")) {
        float f = 0;
        lr.read("lowpassEnd", f);
        l.lowpass_end = f;
      }
      lr.finish();
      d.layers.push_back(l);
    }
  }
  if (auto* tracks = r.raw("tracks")) {
    if (!tracks->is_array()) r.fail("tracks", "expected a list");
    for (std::size_t i = 0; i < tracks->size(); ++i) {
      JsonReader tr((*tracks)[i], r.context_for("tracks[" + std::to_string(i) + "]"), "track");
      audio::Track t;
      t.waveform = read_wave(tr, "wave", t.waveform);
      tr.read("volume", t.volume);
      tr.read("duty", t.duty);
      tr.read("gate", t.gate);
      tr.read("octave", t.octave_shift);
      read_envelope(tr, t.envelope);
      read_pair(tr, "vibrato", t.vibrato.rate, t.vibrato.depth);
      read_pair(tr, "tremolo", t.tremolo.rate, t.tremolo.depth);
      tr.read("lowpass", t.lowpass);
      t.notes = read_notes(tr);
      tr.finish();
      d.tracks.push_back(std::move(t));
    }
  }
  r.finish();
  // Must come before synthesise(), which answers an invalid description with an empty clip and no
  // message.
  if (std::string error = audio::validate(d); !error.empty()) r.context().fail(error);
  out->clip = audio::synthesise(d);
  out->length = out->clip.duration();
  return out;
}

}  // namespace horde
