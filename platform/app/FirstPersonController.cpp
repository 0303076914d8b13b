#include "app/FirstPersonController.h"

#include <algorithm>
#include <cmath>

#include "physics/ScenePhysics.h"
#include "platform/Camera.h"
#include "platform/Input.h"
#include "platform/Physics.h"
#include "platform/SceneObject.h"
#include "scene/Footsteps.h"
#include "scene/RunningScene.h"

namespace horde {

namespace {

SceneObject* camera_in(SceneObject& root) {
  if (root.find<Camera>()) return &root;
  for (SceneObject* child : root.children()) {
    if (SceneObject* found = camera_in(*child)) return found;
  }
  return nullptr;
}

Collider* capsule_of(SceneObject& player) {
  for (std::size_t i = 0;; ++i) {
    Collider* c = player.find<Collider>(i);
    if (!c) return nullptr;
    if (c->shape == ColliderShape::Capsule && !c->is_trigger) return c;
  }
}

constexpr float kTerminalSpeed = 50.0f;  // metres per second

float degrees_of(float radians) { return radians * 57.29577951308232f; }
float radians_of(float degrees) { return degrees * 0.017453292519943295f; }

}  // namespace

void FirstPersonController::turn(SceneObject& player, glm::vec2 look) {
  // Heading and pitch are read back from the poses each time, so a script's `look` or the
  // game turning the player is kept rather than overwritten by a stale copy.
  const Vec3 forward = player.forward();
  const float yaw = std::atan2(forward.x, forward.z) + radians_of(look.x);
  player.set_rotation(glm::angleAxis(yaw, kWorldUp));

  SceneObject* camera = camera_in(player);
  if (!camera || camera == &player || look.y == 0.0f) return;
  const float pitch = degrees_of(std::asin(std::clamp(camera->forward().y, -1.0f, 1.0f)));
  const float next = std::clamp(pitch + look.y, -tuning_.pitch_limit, tuning_.pitch_limit);
  // A positive angle about x tilts the view down.
  camera->set_rotation(player.rotation() * glm::angleAxis(radians_of(-next), kRightAxis));
}

void FirstPersonController::update(RunningScene& scene, const Input& input, glm::vec2 look, glm::vec2 walk, float dt,
                                   float time_scale) {
  if (!(time_scale > 0.0f) || !(dt > 0.0f)) return;
  SceneObject* player = scene.find_with_tag("Player").try_get();
  if (!player || !player->active_in_scene()) return;

  const float ahead = (input.held(Key::W) ? 1.0f : 0.0f) - (input.held(Key::S) ? 1.0f : 0.0f);
  const float aside = (input.held(Key::D) ? 1.0f : 0.0f) - (input.held(Key::A) ? 1.0f : 0.0f);
  // Keys walk at full speed in any direction; a stick adds its own share, and the two together
  // never walk faster than either alone.
  glm::vec2 wish_axes(aside, ahead);
  if (glm::length(wish_axes) > 1e-6f) wish_axes = glm::normalize(wish_axes);
  if (std::isfinite(walk.x) && std::isfinite(walk.y)) wish_axes += walk;
  if (glm::length(wish_axes) > 1.0f) wish_axes = glm::normalize(wish_axes);
  const bool walking = glm::length(wish_axes) > 1e-6f;
  const bool jump = input.pressed(Key::Space);
  const bool turning = look.x != 0.0f || look.y != 0.0f;
  if (!engaged_) {
    if (!walking && !jump && !turning) return;
    engaged_ = true;
  }

  if (turning) turn(*player, look);

  Collider* capsule = capsule_of(*player);
  if (!capsule) return;

  Vec3 forward = player->forward();
  forward.y = 0.0f;
  forward = glm::length(forward) > 1e-6f ? glm::normalize(forward) : kForwardAxis;
  const Vec3 right = glm::cross(kWorldUp, forward);
  const Vec3 wish = (forward * wish_axes.y + right * wish_axes.x) * tuning_.walk_speed;

  const bool was_grounded = grounded_;
  const bool jumped = grounded_ && jump;
  if (jumped) {
    vertical_speed_ = tuning_.jump_speed;
    grounded_ = false;
  }
  // Falling out of the world must not grow without bound.
  vertical_speed_ = std::max(vertical_speed_ - tuning_.gravity * dt, -kTerminalSpeed);
  sweep_move(scene, *player, *capsule, wish * dt, vertical_speed_ * dt);
  tell_feet(*player, was_grounded, jumped);
}

void FirstPersonController::tell_feet(SceneObject& player, bool was_grounded, bool jumped) {
  const float y = player.position().y;
  Footsteps* feet = player.find<Footsteps>();
  if (was_grounded && !grounded_) {
    air_top_ = y;
    if (feet) feet->left_ground(jumped);
  } else if (!grounded_) {
    // Where a flight began before the controller saw it (a player placed in the air) counts too.
    air_top_ = std::max(air_top_.value_or(y), y);
  } else if (!was_grounded) {
    if (feet) feet->landed(air_top_.value_or(y) - y);
    air_top_.reset();
  }
}

Vec3 FirstPersonController::walk(RunningScene& scene, SceneObject& body, Vec3 displacement) {
  // Level ground is walked; up and down belong to gravity and steps, or looking up would fly.
  const Vec3 across(displacement.x, 0.0f, displacement.z);
  if (!std::isfinite(across.x) || !std::isfinite(across.z) || glm::length(across) < 1e-7f) return Vec3(0.0f);
  const Vec3 before = body.position();
  Collider* capsule = capsule_of(body);
  if (!capsule || !body.active_in_scene()) {
    body.set_position(before + across);
    return across;
  }
  if (scene.find_with_tag("Player").try_get() != &body) {
    // Someone else's capsule: swept and slid, but the player's ground and fall are not its own.
    FirstPersonController other(tuning_);
    other.sweep_move(scene, body, *capsule, across, 0.0f);
    return body.position() - before;
  }
  // From here on gravity pulls the player each frame, as it does once keys have walked it.
  engaged_ = true;
  const bool was_grounded = grounded_;
  sweep_move(scene, body, *capsule, across, 0.0f);
  tell_feet(body, was_grounded, false);
  return body.position() - before;
}

void FirstPersonController::sweep_move(RunningScene& scene, SceneObject& player, Collider& capsule, Vec3 across,
                                       float vertical) {
  ScenePhysics& physics = scene.scene_physics();
  auto sweep = [&](Vec3 from, Vec3 to) { return physics.sweep(capsule, from, to); };
  const Vec3 start = Vec3(player.world_matrix() * glm::vec4(capsule.center, 1.0f));
  const float skin = tuning_.skin;

  // One try at the move: up by `step` plus the rise of a jump, across sliding along what is in
  // the way, down again by the step plus the fall.
  struct Landing {
    Vec3 at;
    bool hit = false;
    Vec3 normal{0.0f};
    float contact_height = 0.0f;
  };
  auto attempt = [&](float step) {
    Landing out;
    Vec3 at = start;
    const float up = step + std::max(vertical, 0.0f);
    float risen = up;
    if (up > 0.0f) {
      if (auto hit = sweep(at, at + kWorldUp * up)) {
        risen = std::max(up * hit->fraction - skin, 0.0f);
        if (vertical_speed_ > 0.0f && risen < up - step) vertical_speed_ = 0.0f;  // head on the ceiling
      }
      at.y += risen;
    }
    Vec3 left = across;
    for (int i = 0; i < 4 && glm::length(left) > 1e-6f; ++i) {
      const auto hit = sweep(at, at + left);
      if (!hit) {
        at += left;
        break;
      }
      const float length = glm::length(left);
      at += left / length * std::max(length * hit->fraction - skin, 0.0f);
      left *= 1.0f - hit->fraction;
      // Walls turn the move along them; the slope of what was met never lifts the player.
      Vec3 normal(hit->normal.x, 0.0f, hit->normal.z);
      if (glm::length(normal) < 1e-4f) break;
      normal = glm::normalize(normal);
      left -= normal * glm::dot(left, normal);
    }
    const float down = std::max(risen - vertical, 0.0f);
    if (down > 0.0f) {
      // The probe reaches past the skin, or a player resting a skin above the floor would never
      // find it again.
      const float probe = down + 2.0f * skin;
      if (auto hit = sweep(at, at - kWorldUp * probe)) {
        at.y -= std::max(probe * hit->fraction - skin, 0.0f);
        out.hit = true;
        out.normal = hit->normal;
        out.contact_height = hit->point.y;
        if (hit->normal.y < tuning_.walkable_slope) {
          // On something too steep to stand on (the edge of a crate, caught by the rounded
          // foot): the rest of the fall slides off it rather than hanging there.
          Vec3 slide = -kWorldUp * (probe * (1.0f - hit->fraction));
          slide -= hit->normal * glm::dot(slide, hit->normal);
          if (glm::length(slide) > 1e-5f) {
            const auto off = sweep(at, at + slide);
            const float length = glm::length(slide);
            at += slide / length * (off ? std::max(length * off->fraction - skin, 0.0f) : length);
          }
        }
      } else {
        at.y -= down;
      }
    }
    out.at = at;
    return out;
  };

  // What holds the player up: ground flat enough, or (its rounded foot on the edge of a step)
  // an edge no higher than a step above the ground it stood on.
  auto holds = [&](const Landing& l) {
    if (!l.hit || vertical_speed_ > 0.0f) return false;
    return l.normal.y >= tuning_.walkable_slope ||
           (grounded_ && l.contact_height <= ground_height_ + tuning_.step_height + skin);
  };

  Landing landing = attempt(grounded_ ? tuning_.step_height : 0.0f);
  // A step that ends hanging on an edge above the step height is a wall: walk without it.
  if (grounded_ && landing.hit && !holds(landing)) landing = attempt(0.0f);
  const Vec3 at = landing.at;
  if (holds(landing)) {
    grounded_ = true;
    vertical_speed_ = 0.0f;
    if (landing.normal.y >= tuning_.walkable_slope) ground_height_ = landing.contact_height;
  } else {
    grounded_ = false;
  }

  if (at != start) player.set_position(player.position() + (at - start));
}

}  // namespace horde
