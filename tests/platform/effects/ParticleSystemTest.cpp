/*
 * Steps a particle system through fixed time slices and checks when particles appear, how they
 * move and when the effect counts as finished. The simulation tests fill an EmitterDesc, build a
 * ParticleSystem from it, call play() and then update() with a time step and the emitter's pose.
 * play() alone creates nothing, so counts are read only after an update. The last test needs no
 * system: it passes descriptors straight to validate().
 */
#include "effects/ParticleSystem.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/Math.h"

namespace horde::effects {
namespace {

constexpr float kFrame = 1.0f / 60.0f;
const glm::vec3 kOrigin{0.0f};

// With zero duration and zero rate the burst is the only source of particles, and equal lifetime
// bounds make them all die together, so tests can state exact counts. Callers override single
// fields for other cases.
EmitterDesc one_shot_burst(int burst, float lifetime) {
  EmitterDesc d;
  d.duration = 0.0f;
  d.burst = burst;
  d.rate = 0.0f;
  d.lifetime_min = d.lifetime_max = lifetime;
  d.max_particles = 1000;
  return d;
}

// Runs `seconds` of 60 Hz frames at a fixed pose.
void run(ParticleSystem& s, float seconds, glm::quat rotation = identity_rotation()) {
  // The quotient is rounded because kFrame is not exact in binary: truncating could turn 0.1 s
  // into 5 frames instead of 6.
  for (int i = 0, n = static_cast<int>(std::lround(seconds / kFrame)); i < n; ++i) s.update(kFrame, kOrigin, rotation);
}

TEST(ParticleSystem, BurstOnFirstUpdateThenFinishedAfterLifetime) {
  ParticleSystem s(one_shot_burst(40, 0.5f));
  EXPECT_TRUE(s.finished()) << "nothing to draw before play";
  s.play();
  EXPECT_TRUE(s.particles().empty()) << "the burst waits for the pose of the next update";
  s.update(kFrame, {1, 2, 3}, identity_rotation());
  ASSERT_EQ(s.particles().size(), 40u);
  EXPECT_EQ(s.particles()[0].position, glm::vec3(1, 2, 3));
  EXPECT_FALSE(s.emitting());
  EXPECT_FALSE(s.finished()) << "live particles remain";
  // 27 frames bring the particles to at most 28/60 = 0.467 s, short of their 0.5 s lifetime. The
  // six frames after that take them past it.
  run(s, 0.45f);
  EXPECT_EQ(s.particles().size(), 40u);
  run(s, 0.1f);
  EXPECT_TRUE(s.particles().empty());
  EXPECT_TRUE(s.finished());

  s.play();  // a finished one-shot plays again
  s.update(kFrame, kOrigin, identity_rotation());
  EXPECT_EQ(s.particles().size(), 40u);
}

TEST(ParticleSystem, RateOverDurationThenStopsEmitting) {
  EmitterDesc d;
  d.duration = 2.0f;
  d.rate = 30.0f;
  d.burst = 5;
  // Ten seconds outlasts the 4 s run, so no particle dies and the live count equals the number
  // emitted.
  d.lifetime_min = d.lifetime_max = 10.0f;
  d.max_particles = 1000;
  ParticleSystem s(d);
  s.play();
  run(s, 1.0f);
  EXPECT_NEAR(static_cast<int>(s.particles().size()), 5 + 30, 1);
  run(s, 3.0f);
  EXPECT_NEAR(static_cast<int>(s.emitted()), 5 + 60, 1) << "no emission after the duration";
  EXPECT_FALSE(s.emitting());
  // A frame hitch that spans the end of the cycle only emits up to the end.
  ParticleSystem hitch(d);
  hitch.play();
  // The single step covers 5 s but the cycle only 2 s: 5 + 30 * 2 = 65, where counting the whole
  // step would give 155.
  hitch.update(5.0f, kOrigin, identity_rotation());
  EXPECT_EQ(hitch.emitted(), 65u);
}

TEST(ParticleSystem, LoopingNeverFinishesUntilStopped) {
  EmitterDesc d;
  d.looping = true;
  d.duration = 0.5f;
  d.burst = 3;
  d.rate = 4.0f;
  d.lifetime_min = d.lifetime_max = 0.3f;
  ParticleSystem s(d);
  s.play();
  for (int second = 0; second < 30; ++second) {
    run(s, 1.0f);
    ASSERT_FALSE(s.finished()) << "after " << second + 1 << " s";
  }
  // Each 0.5 s cycle gives its burst of 3 and 2 from the rate: 10 a second.
  EXPECT_NEAR(static_cast<double>(s.emitted()), 300.0, 6.0);
  s.stop();
  EXPECT_FALSE(s.finished()) << "live particles fade out after stop";
  // 21 frames are longer than the 0.3 s lifetime, so even a particle born just before stop() is
  // gone.
  run(s, 0.35f);
  EXPECT_TRUE(s.finished());
}

TEST(ParticleSystem, MaxParticlesCapsLiveCount) {
  EmitterDesc d = one_shot_burst(500, 1.0f);
  d.max_particles = 50;
  d.looping = true;
  d.duration = 0.1f;
  d.rate = 1000.0f;
  ParticleSystem s(d);
  s.play();
  // 120 frames are 2 s, twice the lifetime, so the first 50 particles die within the run and
  // emission has room to go on.
  for (int i = 0; i < 120; ++i) {
    s.update(kFrame, kOrigin, identity_rotation());
    ASSERT_LE(s.particles().size(), 50u);
  }
  EXPECT_EQ(s.particles().size(), 50u);
  // Room freed by dying particles is refilled.
  EXPECT_GT(s.emitted(), 50u);
}

TEST(ParticleSystem, DirectionsStayInTheRotatedCone) {
  EmitterDesc d = one_shot_burst(400, 5.0f);
  d.cone_angle = 20.0f;
  d.speed_min = 2.0f;
  d.speed_max = 4.0f;
  // The fixed seed keeps the lower bound on the widest angle below repeatable.
  ParticleSystem s(d, 42);
  const glm::quat aim = look_rotation({1, 0, 0});  // emitter faces +x
  s.play();
  s.update(kFrame, kOrigin, aim);
  float widest = 0.0f;
  for (const Particle& p : s.particles()) {
    const float speed = glm::length(p.velocity);
    EXPECT_GE(speed, 2.0f - 1e-4f);
    EXPECT_LE(speed, 4.0f + 1e-4f);
    // The x share of the velocity is the cosine of its angle to the +x aim. Rounding can lift it
    // just above 1, where acos gives NaN, hence the clamp.
    widest = std::max(widest, glm::degrees(std::acos(std::min(1.0f, p.velocity.x / speed))));
  }
  EXPECT_LE(widest, 20.0f + 0.01f);
  EXPECT_GT(widest, 15.0f) << "the cone is filled, not only its axis";
}

TEST(ParticleSystem, MotionSizeAndColourOverLifetime) {
  EmitterDesc d = one_shot_burst(1, 1.0f);
  d.cone_angle = 0.0f;
  d.speed_min = d.speed_max = 5.0f;
  d.gravity_factor = 1.0f;
  d.start_size = 0.2f;
  d.end_size = 1.0f;
  d.start_colour = {1, 0.5f, 0, 1};
  d.end_colour = {1, 0.5f, 0, 0};
  ParticleSystem s(d);
  s.play();
  // A zero-length step spawns the particle without ageing it, so the 50 steps of 0.01 s leave its
  // age at 0.5 s.
  s.update(0.0f, kOrigin, identity_rotation());
  for (int i = 0; i < 50; ++i) s.update(0.01f, kOrigin, identity_rotation());
  ASSERT_EQ(s.particles().size(), 1u);
  const Particle& p = s.particles()[0];
  EXPECT_NEAR(p.age, 0.5f, 1e-4f);
  EXPECT_NEAR(p.position.z, 2.5f, 1e-3f);
  EXPECT_NEAR(p.velocity.y, -9.81f * 0.5f, 1e-3f);
  EXPECT_LT(p.position.y, -1.0f);  // falls about g t² / 2
  // Halfway through life: 0.2 + 0.5 * (1.0 - 0.2) = 0.6.
  EXPECT_NEAR(p.size, 0.6f, 1e-4f);
  EXPECT_NEAR(p.colour.a, 0.5f, 1e-4f);
}

TEST(ParticleSystem, SameSeedSameParticles) {
  EmitterDesc d = one_shot_burst(20, 1.0f);
  d.cone_angle = 180.0f;
  d.spawn_radius = 0.5f;
  // Lifetimes now spread from 1 to 2 s, giving the seed something to vary, yet all outlast the 0.5
  // s run, so index i is the same particle in both systems.
  d.lifetime_max = 2.0f;
  ParticleSystem a(d, 7), b(d, 7), c(d, 8);
  for (ParticleSystem* s : {&a, &b, &c}) {
    s->play();
    run(*s, 0.5f);
  }
  ASSERT_EQ(a.particles().size(), b.particles().size());
  for (std::size_t i = 0; i < a.particles().size(); ++i) {
    EXPECT_EQ(a.particles()[i].position, b.particles()[i].position);
    EXPECT_EQ(a.particles()[i].lifetime, b.particles()[i].lifetime);
  }
  EXPECT_NE(a.particles()[0].position, c.particles()[0].position);
}

TEST(EmitterValidation, NamesTheProblem) {
  // Applies one change to a default descriptor. The defaults pass validation, so an error can come
  // only from that change.
  auto broken = [](auto change) {
    EmitterDesc d;
    change(d);
    return d;
  };
  EXPECT_EQ(validate(EmitterDesc{}), "");
  const std::pair<EmitterDesc, const char*> cases[] = {
      {broken([](EmitterDesc& d) { d.duration = -1; }), "duration"},
      {broken([](EmitterDesc& d) { d.looping = true, d.duration = 0; }), "looping"},
      {broken([](EmitterDesc& d) { d.burst = -1; }), "burst"},
      {broken([](EmitterDesc& d) { d.rate = -1; }), "rate"},
      {broken([](EmitterDesc& d) { d.lifetime_min = 0; }), "lifetime"},
      {broken([](EmitterDesc& d) { d.lifetime_max = 0.5f; }), "lifetime"},
      {broken([](EmitterDesc& d) { d.speed_max = 0.5f; }), "speed"},
      {broken([](EmitterDesc& d) { d.cone_angle = 200; }), "cone_angle"},
      {broken([](EmitterDesc& d) { d.max_particles = -1; }), "max_particles"},
  };
  // Only the field's word has to occur in the message; the rest of the wording is free to change.
  for (const auto& [desc, expected] : cases)
    EXPECT_NE(validate(desc).find(expected), std::string::npos) << validate(desc);
}

}  // namespace
}  // namespace horde::effects
