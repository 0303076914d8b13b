#pragma once
// What a scene asks of the program that runs it. The scene layer declares it and the app
// implements it, so the platform points one way: the app stands on the scene, never the reverse.

#include <cstdint>
#include <string>

#include "platform/Keys.h"
#include "platform/Math.h"
#include "platform/Records.h"

namespace horde {

class Clock;
class Input;
class QualitySettings;
class Random;
class SceneObject;
struct OperationBinding;
struct UiAction;
namespace audio {
class AudioDevice;
struct Listener;
}  // namespace audio

/// Numbers that stay unique, or follow from the seed, across the scenes of one program, so that
/// two programs in one process agree on what a seed gives.
class SceneNumbering {
 public:
  explicit SceneNumbering(std::uint64_t seed)
      // Seed 1 keeps the stream the effects have always had; other seeds move it.
      : effect_seed_(0x9e3779b97f4a7c15ull ^ ((seed - 1) * 0xbf58476d1ce4e5b9ull)) {}

  /// A fresh scene-object id.
  std::uint32_t next_object_id() { return next_object_id_++; }
  /// A fresh seed for a particle effect's own random stream, so that spawned effects differ.
  std::uint64_t next_effect_seed() {
    effect_seed_ = effect_seed_ * 6364136223846793005ull + 1442695040888963407ull;
    return effect_seed_;
  }

 private:
  std::uint32_t next_object_id_ = 1;
  std::uint64_t effect_seed_;
};

class SceneHost {
 public:
  virtual ~SceneHost() = default;

  // What behaviours reach through their scene.
  virtual Clock& clock() = 0;
  virtual const Input& game_input() const = 0;
  virtual Random& random() = 0;
  virtual QualitySettings& quality() = 0;
  virtual void load_scene(int build_index) = 0;
  virtual void reload_scene() = 0;
  virtual int active_scene_index() const = 0;
  virtual void quit() = 0;
  virtual void set_pointer_visible(bool visible) = 0;
  /// See Behaviour::record_run and Behaviour::difficulty.
  virtual LevelRecord record_run(int build_index, std::int32_t score, float seconds) = 0;
  virtual Difficulty difficulty() const = 0;
  /// See Behaviour::walk.
  virtual Vec3 walk(SceneObject& body, Vec3 displacement) = 0;

  // What components reach through their scene.
  virtual audio::AudioDevice& audio() = 0;
  virtual const audio::Listener& listener() const = 0;
  virtual void queue_call(const OperationBinding& binding, int argument, bool use_argument, bool record = true) = 0;
  virtual void note_ui_action(const UiAction& action) = 0;
  virtual void queue_key(Key key, bool down) = 0;
  /// A slider moved: its shared setting changes (moving its twins) and its field is written
  /// at the start of the next frame.
  virtual void slider_moved(const class Slider& slider) = 0;
  virtual SceneNumbering& numbering() = 0;
};

}  // namespace horde
