/*
 * Simulates one emitter's particles on the CPU. play() and stop() only set flags and timers;
 * update() does the work, first ageing, culling and moving the live particles, then emitting new
 * ones through emit(). Newcomers therefore start at age 0 and first move in the next update. All
 * randomness comes from next_float(), so the order and number of draws decide the result for a
 * given seed.
 */
#include "effects/ParticleSystem.h"

#include <algorithm>
#include <cmath>

namespace horde::effects {

namespace {

constexpr float kGravity = 9.81f;
constexpr float kPi = 3.14159265358979f;
// A frame hitch must not spin here for ever on a very short looping cycle.
constexpr int kMaxCyclesPerUpdate = 64;

}  // namespace

std::string validate(const EmitterDesc& d) {
  if (d.duration < 0.0f) return "duration must be >= 0";
  if (d.looping && d.duration <= 0.0f) return "a looping emitter needs duration > 0";
  if (d.burst < 0) return "burst must be >= 0";
  if (d.rate < 0.0f) return "rate must be >= 0";
  // The minimum must be above zero because update() divides age by lifetime.
  if (d.lifetime_min <= 0.0f || d.lifetime_max < d.lifetime_min)
    return "lifetime must satisfy 0 < lifetime_min <= lifetime_max";
  if (d.speed_min < 0.0f || d.speed_max < d.speed_min) return "speed must satisfy 0 <= speed_min <= speed_max";
  if (d.cone_angle < 0.0f || d.cone_angle > 180.0f) return "cone_angle must be in 0..180 degrees";
  if (d.spawn_radius < 0.0f) return "spawn_radius must be >= 0";
  if (d.start_size < 0.0f || d.end_size < 0.0f) return "sizes must be >= 0";
  if (d.drag < 0.0f) return "drag must be >= 0";
  if (d.max_particles < 0) return "max_particles must be >= 0";
  return {};
}

ParticleSystem::ParticleSystem(EmitterDesc desc, std::uint64_t seed) : desc_(desc), rng_(seed) {
  // A negative max_particles would turn into a huge size_t here, so it is raised to 0 first.
  particles_.reserve(static_cast<std::size_t>(std::max(0, desc_.max_particles)));
}

float ParticleSystem::next_float() {
  // splitmix64: small, fast, and ours alone.
  std::uint64_t z = (rng_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  // The top 24 bits fit a float exactly, and dividing by 2^24 keeps the largest value,
  // 16777215/16777216, below 1.
  return static_cast<float>(z >> 40) * (1.0f / 16777216.0f);
}

void ParticleSystem::play() {
  emitting_ = true;
  burst_due_ = true;
  cycle_time_ = 0.0f;
  carry_ = 0.0f;
}

void ParticleSystem::stop() {
  emitting_ = false;
  burst_due_ = false;
}

void ParticleSystem::clear() { particles_.clear(); }

void ParticleSystem::emit(int count, glm::vec3 position, glm::quat rotation) {
  // With max_particles 100 and 95 alive, a request for 10 emits 5; the other 5 are dropped, not
  // owed.
  const int room = std::max(0, desc_.max_particles - static_cast<int>(particles_.size()));
  count = std::min(count, room);
  // A cone of 0 gives cosine 1 and every direction is +z; 180 gives -1, so cos_theta spans 1 to
  // -1, the whole sphere.
  const float cos_cone = std::cos(glm::radians(desc_.cone_angle));
  for (int i = 0; i < count; ++i) {
    // Uniform over the spherical cap around +z.
    const float cos_theta = 1.0f - next_float() * (1.0f - cos_cone);
    const float sin_theta = std::sqrt(std::max(0.0f, 1.0f - cos_theta * cos_theta));
    const float phi = 2.0f * kPi * next_float();
    const glm::vec3 local{sin_theta * std::cos(phi), sin_theta * std::sin(phi), cos_theta};

    Particle p;
    p.position = position;
    if (desc_.spawn_radius > 0.0f) {
      const float z = 2.0f * next_float() - 1.0f;
      const float a = 2.0f * kPi * next_float();
      // The cube root spreads points evenly through the ball's volume; a plain uniform radius
      // would crowd them at the centre.
      const float r = desc_.spawn_radius * std::cbrt(next_float());
      const float s = std::sqrt(std::max(0.0f, 1.0f - z * z));
      p.position += r * glm::vec3(s * std::cos(a), s * std::sin(a), z);
    }
    p.velocity = (rotation * local) * between(desc_.speed_min, desc_.speed_max);
    p.lifetime = between(desc_.lifetime_min, desc_.lifetime_max);
    p.size = desc_.start_size;
    p.colour = desc_.start_colour;
    particles_.push_back(p);
  }
  emitted_ += static_cast<std::uint64_t>(count);
}

void ParticleSystem::update(float dt, glm::vec3 world_position, glm::quat world_rotation) {
  dt = std::max(dt, 0.0f);

  for (Particle& p : particles_) p.age += dt;
  particles_.erase(
      std::remove_if(particles_.begin(), particles_.end(), [](const Particle& p) { return p.age >= p.lifetime; }),
      particles_.end());
  const glm::vec3 gravity{0.0f, -kGravity * desc_.gravity_factor, 0.0f};
  // Clamped so that strong drag stops a particle instead of reversing it: drag 5 with dt 0.3 would
  // give -0.5.
  const float keep = std::max(0.0f, 1.0f - desc_.drag * dt);
  for (Particle& p : particles_) {
    p.velocity = (p.velocity + gravity * dt) * keep;
    p.position += p.velocity * dt;
    // Expired particles are already gone, so u stays below 1.
    const float u = p.age / p.lifetime;
    p.size = desc_.start_size + (desc_.end_size - desc_.start_size) * u;
    p.colour = glm::mix(desc_.start_colour, desc_.end_colour, u);
  }

  if (!emitting_) return;
  // The starting burst does not depend on dt, so it comes out even in an update of zero length.
  if (burst_due_) {
    emit(desc_.burst, world_position, world_rotation);
    burst_due_ = false;
  }
  float remaining = dt;
  for (int cycles = 0; emitting_ && cycles < kMaxCyclesPerUpdate;) {
    const float step = std::min(remaining, desc_.duration - cycle_time_);
    // Held below what could ever fit, so that the conversion to a count is always defined.
    carry_ = std::min(carry_ + desc_.rate * step, static_cast<float>(desc_.max_particles) + 1.0f);
    // The fraction is kept for later: at rate 10 and dt 0.25, carry_ reaches 2.5, 2 are emitted
    // and 0.5 stays, so the next such update emits 3.
    const int count = static_cast<int>(carry_);
    carry_ -= static_cast<float>(count);
    emit(count, world_position, world_rotation);
    cycle_time_ += step;
    remaining -= step;
    if (cycle_time_ < desc_.duration) break;
    // A one-shot emitter of duration 0 gets here in its first update, having emitted just its
    // burst.
    if (!desc_.looping) {
      emitting_ = false;
      break;
    }
    // The time left runs on into the new cycle: with duration 1, cycle_time_ 0.9 and dt 0.3, the
    // old cycle takes 0.1 and the new one 0.2. Time still left when the cycle limit is reached is
    // dropped.
    cycle_time_ = 0.0f;
    emit(desc_.burst, world_position, world_rotation);
    ++cycles;
    if (remaining <= 0.0f) break;
  }
}

}  // namespace horde::effects
