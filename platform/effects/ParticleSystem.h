#pragma once
// CPU particle simulation of one emitter: spawn, integrate, age, kill. A renderer only reads
// particles(). Knows nothing of scene objects: the particle effect component passes its
// object's world pose to update() each frame. Particles live in world space, so moving the
// emitter leaves the ones already emitted where they are.

#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace horde::effects {

/// What an emitter emits. Times in seconds, speeds in m/s, sizes in metres, colours RGBA 0..1.
struct EmitterDesc {
  float duration = 1.0f;  // emission time of one cycle
  bool looping = false;   // looping: cycles repeat (with their burst) until stop()
  int burst = 0;          // particles emitted at once when a cycle starts
  float rate = 10.0f;     // particles per second during a cycle
  float lifetime_min = 1.0f, lifetime_max = 1.0f;
  float speed_min = 1.0f, speed_max = 1.0f;
  float cone_angle = 25.0f;   // degrees from the emitter's forward (+z) axis; 180: all round
  float spawn_radius = 0.0f;  // particles start in a ball of this radius around the emitter
  float start_size = 0.1f, end_size = 0.1f;
  glm::vec4 start_colour{1.0f};
  glm::vec4 end_colour{1.0f, 1.0f, 1.0f, 0.0f};
  float gravity_factor = 0.0f;  // times 9.81 m/s² downwards; negative rises (smoke)
  float drag = 0.0f;            // per second: speed falls by this fraction each second, about
  int max_particles = 100;      // live at once; emissions beyond it are dropped
};

/// Empty when the description can be simulated; otherwise its first problem.
std::string validate(const EmitterDesc& desc);

struct Particle {
  glm::vec3 position{0.0f};  // world
  glm::vec3 velocity{0.0f};
  float age = 0.0f;
  float lifetime = 1.0f;
  float size = 0.1f;       // interpolated from start to end size over the lifetime
  glm::vec4 colour{1.0f};  // interpolated from start to end colour over the lifetime
};

class ParticleSystem {
 public:
  /// Same description, seed and update calls give the same particles, bit for bit.
  explicit ParticleSystem(EmitterDesc desc = {}, std::uint64_t seed = 1);

  /// Starts (or restarts) emission from the start of a cycle; particles already alive go on.
  /// The start burst is emitted by the next update(), at the pose passed there.
  void play();
  /// Ends emission; live particles go on until their lifetime is over.
  void stop();
  /// Kills every live particle at once.
  void clear();

  /// Advances by `dt` seconds (negative counts as 0): ages, moves and kills live particles,
  /// then emits from the emitter at the given world pose.
  void update(float dt, glm::vec3 world_position, glm::quat world_rotation);

  /// Emitting now (played, not stopped, and for a one-shot emitter its duration not over).
  bool emitting() const { return emitting_; }
  /// Not emitting and no live particle: nothing left to draw. True before the first play();
  /// never true for a looping emitter between play() and stop().
  bool finished() const { return !emitting_ && particles_.empty(); }

  const std::vector<Particle>& particles() const { return particles_; }
  const EmitterDesc& desc() const { return desc_; }
  /// Particles emitted since construction (dropped ones not counted).
  std::uint64_t emitted() const { return emitted_; }

 private:
  float next_float();  // uniform in [0, 1)
  float between(float low, float high) { return low + (high - low) * next_float(); }
  void emit(int count, glm::vec3 position, glm::quat rotation);

  EmitterDesc desc_;
  std::uint64_t rng_;
  std::vector<Particle> particles_;
  bool emitting_ = false;
  bool burst_due_ = false;
  float cycle_time_ = 0.0f;
  float carry_ = 0.0f;  // fractional particles owed by the rate
  std::uint64_t emitted_ = 0;
};

}  // namespace horde::effects
