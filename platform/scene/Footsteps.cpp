/*
 * Measures how far an object moves between late updates and plays a step each time the ground
 * distance reaches `stride`. left_ground() and landed() switch `airborne_`, which stops the
 * distance from adding up in flight. step() asks surface_under() for an index, which selects the
 * entry in both `sounds` and `turn_`, so the surface lists must line up.
 */
#include "scene/Footsteps.h"

#include <algorithm>
#include <cmath>

#include "physics/ScenePhysics.h"
#include "platform/Audio.h"
#include "platform/Physics.h"
#include "platform/SceneObject.h"
#include "scene/RunningScene.h"

namespace horde {

namespace {

// Seconds without moving after which the next walk starts on a fresh foot.
constexpr float kRestTime = 0.3f;
// How far under the feet the ground is looked for.
constexpr float kProbeAbove = 0.3f;
constexpr float kProbeBelow = 0.4f;

Collider* capsule_of(SceneObject& object) {
  for (std::size_t i = 0;; ++i) {
    Collider* c = object.find<Collider>(i);
    if (!c) return nullptr;
    if (c->shape == ColliderShape::Capsule && !c->is_trigger) return c;
  }
}

// Repeatable for the same pair of inputs; the unsigned arithmetic wraps by design.
std::uint32_t mix(std::uint32_t a, std::uint32_t b) {
  std::uint32_t h = a * 2654435761u ^ (b + 0x9e3779b9u + (a << 6) + (a >> 2));
  h ^= h >> 16;
  h *= 0x85ebca6bu;
  h ^= h >> 13;
  return h;
}

SoundSource* first_source(SceneObject& root, const std::string& name) {
  if (name.empty()) return nullptr;
  SceneObject* holder = root.find_in_subtree(name);
  return holder ? holder->find<SoundSource>() : nullptr;
}

}  // namespace

float Footsteps::landing_level(float metres) const {
  // Written as a negation so that a NaN fall is silent too. With the defaults, 1.75 m gives t =
  // 0.5 and a level of 0.675.
  if (!(metres >= min_fall)) return 0.0f;
  if (hard_fall <= min_fall) return 1.0f;
  // A soft landing is still heard; a fall from `hard_fall` is at full level.
  const float t = std::clamp((metres - min_fall) / (hard_fall - min_fall), 0.0f, 1.0f);
  return 0.35f + 0.65f * t;
}

void Footsteps::on_attach() {
  // A spawned copy walks on its own.
  airborne_ = false;
  have_place_ = false;
  walked_ = 0.0f;
  steps_ = jumps_ = landings_ = 0;
  last_landing_ = 0.0f;
  last_surface_.clear();
  turn_.assign(sounds.size(), 0);
  RunningScene::of(object().scene()).add_late_update(*this);
}

void Footsteps::on_detach() { RunningScene::of(object().scene()).remove_late_update(*this); }

void Footsteps::on_active_changed(bool active) {
  // Forgetting the place makes the next late update only record where the object is, so a move
  // made while inactive is not walked.
  if (!active) have_place_ = false;
}

void Footsteps::left_ground(bool jumped) {
  airborne_ = true;
  if (!jumped) return;
  ++jumps_;
  if (SoundSource* s = first_source(object(), jump)) s->play();
}

void Footsteps::landed(float metres) {
  airborne_ = false;
  // The first step off a landing comes half a stride on.
  walked_ = stride * 0.5f;
  const float level = landing_level(metres);
  if (level <= 0.0f) return;
  ++landings_;
  last_landing_ = level;
  if (SoundSource* s = first_source(object(), land)) s->play(level);
}

std::size_t Footsteps::surface_under() const {
  // With fewer than two surfaces the answer is 0 whatever the ray would meet, so the cast is
  // spared.
  if (surfaces.size() < 2) return 0;
  SceneObject& self = object();
  Vec3 foot = self.position();
  if (Collider* capsule = capsule_of(self)) {
    const auto [radius, height] = ScenePhysics::capsule_size(*capsule);
    foot = Vec3(self.world_matrix() * glm::vec4(capsule->center, 1.0f)) - kWorldUp * (height * 0.5f);
  }
  // The ray starts 0.3 m above the feet and is 0.7 m long, so it ends 0.4 m below them and still
  // meets ground the feet have sunk slightly into.
  const auto hit =
      self.scene().physics().ray_cast(foot + kWorldUp * kProbeAbove, -kWorldUp, kProbeAbove + kProbeBelow);
  if (!hit || !hit->collider) return 0;
  const auto at = std::find(surfaces.begin(), surfaces.end(), hit->collider->surface);
  return at == surfaces.end() ? 0 : static_cast<std::size_t>(at - surfaces.begin());
}

void Footsteps::step() {
  // Counted before the early returns: the number goes up even when no sound is found, and it feeds
  // the level's hash below.
  ++steps_;
  if (sounds.empty()) return;
  const std::size_t surface = surface_under();
  last_surface_ = surface < surfaces.size() ? surfaces[surface] : std::string();
  SceneObject* holder = object().find_in_subtree(sounds[surface]);
  if (!holder) return;
  std::vector<SoundSource*> sources;
  for (std::size_t i = 0; SoundSource* s = holder->find<SoundSource>(i); ++i) sources.push_back(s);
  if (sources.empty()) return;
  // The counter only grows and the remainder picks the source: with three sources the turns go 0,
  // 1, 2, 0.
  SoundSource& source = *sources[turn_[surface]++ % sources.size()];
  // The remainder runs from 0 to 999, so the jitter covers 0 to 1 with both ends included.
  const float jitter = static_cast<float>(mix(object().id(), static_cast<std::uint32_t>(steps_)) % 1000u) / 999.0f;
  source.play(1.0f - std::clamp(variation, 0.0f, 1.0f) * jitter);
}

void Footsteps::late_update(float game_dt, float) {
  const Vec3 now = object().position();
  if (!have_place_) {
    have_place_ = true;
    last_place_ = now;
    walked_ = stride * 0.5f;
    return;
  }
  Vec3 moved = now - last_place_;
  // Stored before the returns below, so a move made in a stopped frame or a teleport is dropped,
  // not added to a later frame.
  last_place_ = now;
  if (!(game_dt > 0.0f)) return;
  moved.y = 0.0f;
  const float distance = glm::length(moved);
  if (!std::isfinite(distance) || distance > kTeleport) return;
  if (distance < 1e-4f) {
    still_ += game_dt;
    // After a rest the first step comes half a stride on: 0.8 m with the default stride.
    if (still_ >= kRestTime) walked_ = stride * 0.5f;
    return;
  }
  still_ = 0.0f;
  if (airborne_) return;
  walked_ += distance;
  // At most one step a frame: a long frame does not play a burst of them.
  if (walked_ >= stride) {
    // The remainder carries over to keep the pace even: 1.7 m with a stride of 1.6 leaves 0.1 m.
    walked_ = std::fmod(walked_, stride);
    step();
  }
}

}  // namespace horde
