#pragma once
// Short descriptions of synthesised sounds and music, as scene files give them, and the
// synthesiser that turns one into a Clip. Plain data with defaults: the scene loader fills
// in what the file names and calls validate() before synthesise().
//
// A description holds sound-effect layers, music tracks, or both; all are mixed into one mono
// clip whose length is the end of the last layer or track. Times are in seconds, frequencies
// in Hz, volumes are linear gains (1 = full scale).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "audio/Clip.h"

namespace horde::audio {

enum class Waveform { Sine, Square, Saw, Triangle, Noise };

/// Attack, decay, sustain, release. Attack and decay run from the start of the sound, release
/// ends with it; where they do not fit in a short sound they are shortened in proportion.
struct Envelope {
  float attack = 0.005f;  // s from silence to full level
  float decay = 0.05f;    // s from full level down to the sustain level
  float sustain = 0.8f;   // level held between decay and release, 0..1
  float release = 0.05f;  // s from the sustain level to silence, at the end
};

/// A periodic wobble: vibrato on pitch (depth in semitones), tremolo on level (depth 0..1).
struct Modulation {
  float rate = 0.0f;  // Hz; 0 = off
  float depth = 0.0f;
};

/// One sound-effect layer: a waveform whose pitch sweeps exponentially from start to end
/// frequency over its duration. For noise the frequency is the rate at which new random
/// values are drawn (high: hiss; low: rumble).
struct Layer {
  Waveform waveform = Waveform::Sine;
  float start_frequency = 440.0f;
  std::optional<float> end_frequency;  // unset: no sweep
  float delay = 0.0f;                  // s after the clip starts
  float duration = 0.25f;
  float volume = 1.0f;
  float duty = 0.5f;  // square wave: fraction of the period that is high
  Envelope envelope;
  Modulation vibrato;
  Modulation tremolo;
  /// One-pole low-pass cutoff sweeping from start to end over the layer; 0 = no filter.
  float lowpass_start = 0.0f;
  std::optional<float> lowpass_end;  // unset: same as lowpass_start
};

/// One note of a music track. `pitch` is a note name ("A3", "C#4", "Bb2") or "rest"; when it
/// is empty, `frequency` gives the pitch in Hz.
struct Note {
  std::string pitch;
  float frequency = 0.0f;
  float beats = 1.0f;
};

/// One voice of music: its notes play one after another, each shaped by the envelope.
struct Track {
  Waveform waveform = Waveform::Square;
  float volume = 0.5f;
  float duty = 0.5f;
  float gate = 0.9f;     // sounding fraction of each note, 0..1 (1 = legato)
  int octave_shift = 0;  // added to every note: cheap bass and lead lines
  Envelope envelope{0.01f, 0.08f, 0.6f, 0.05f};
  Modulation vibrato;
  Modulation tremolo;
  float lowpass = 0.0f;  // Hz; 0 = no filter
  std::vector<Note> notes;
};

struct ClipDesc {
  std::vector<Layer> layers;
  std::vector<Track> tracks;
  float tempo = 120.0f;  // beats per minute, for the tracks
  float volume = 1.0f;   // gain over the whole mix
  bool loop = false;
  std::uint32_t seed = 1;  // for noise; same description, same samples
};

/// The frequency of a note name: letter A-G, optional '#' or 'b', octave -1..9 (A4 = 440 Hz).
/// "rest" gives 0. Nothing for a name that is not a note.
std::optional<float> note_frequency(std::string_view name);

/// Layers and tracks of one clip: each is a pass over the samples it sounds.
inline constexpr std::size_t kMaxLayers = 256;
inline constexpr std::size_t kMaxTracks = 64;

/// Empty when the description can be synthesised; otherwise the first problem found, naming
/// the layer, track or note (e.g. "layers[1].duration must be > 0").
std::string validate(const ClipDesc& desc);

/// What synthesising a valid description costs, known before a sample is made: the clip's
/// length, and its voices' sounding time (every layer and note; the work is per voice sample).
struct SynthesisCost {
  double length = 0.0;         // s
  double voice_seconds = 0.0;  // s
};
SynthesisCost synthesis_cost(const ClipDesc& desc);

/// The sample frames synthesise() makes of a valid description (0 for an invalid one), without
/// making them.
std::size_t synthesised_frames(const ClipDesc& desc);

/// The clip a valid description describes (mono, kSampleRate). Louder-than-full-scale mixes
/// are scaled down as a whole rather than clipped. An invalid description gives an empty clip.
Clip synthesise(const ClipDesc& desc);

}  // namespace horde::audio
