// The physics backend on real Bullet: small worlds built through the public API, stepped at the
// runtime's fixed step, checked by outcome.

#include "physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <glm/gtc/quaternion.hpp>

namespace horde::physics {
namespace {

constexpr float kStep = PhysicsWorld::kFixedStep;

BodyDesc body_of(BodyKind kind, glm::vec3 position, std::vector<ShapeDesc> shapes) {
  BodyDesc desc;
  desc.kind = kind;
  desc.position = position;
  desc.shapes = std::move(shapes);
  return desc;
}

ShapeDesc at(ShapeDesc shape, glm::vec3 local_position) {
  shape.local_position = local_position;
  return shape;
}

ShapeDesc trigger(ShapeDesc shape) {
  shape.is_trigger = true;
  return shape;
}

ShapeDesc on_layer(ShapeDesc shape, int layer) {
  shape.layer = layer;
  return shape;
}

// Thin floor whose top face is y = 0.
BodyId add_floor(PhysicsWorld& world, std::uint64_t user = 900, float bounciness = 0.0f) {
  ShapeDesc slab = box_shape({50.0f, 0.5f, 50.0f}, user);
  slab.bounciness = bounciness;
  return world.add_body(body_of(BodyKind::Static, {0.0f, -0.5f, 0.0f}, {slab}));
}

// A zombie: kinematic capsule standing on y = 0 with a trigger sphere around its chest, clear of
// the floor.
BodyId add_zombie(PhysicsWorld& world, glm::vec3 feet, std::uint64_t capsule_user = 1, std::uint64_t trigger_user = 2,
                  BodyKind kind = BodyKind::Kinematic) {
  return world.add_body(body_of(kind, feet,
                                {at(capsule_shape(0.4f, 1.8f, capsule_user), {0.0f, 0.9f, 0.0f}),
                                 trigger(at(sphere_shape(1.0f, trigger_user), {0.0f, 1.2f, 0.0f}))}));
}

BodyId add_player(PhysicsWorld& world, glm::vec3 feet, std::uint64_t user = 100) {
  return world.add_body(body_of(BodyKind::Kinematic, feet, {at(capsule_shape(0.4f, 1.8f, user), {0.0f, 0.9f, 0.0f})}));
}

BodyId add_ball(PhysicsWorld& world, glm::vec3 position, float radius = 0.25f, std::uint64_t user = 50) {
  return world.add_body(body_of(BodyKind::Dynamic, position, {sphere_shape(radius, user)}));
}

// Steps n times and returns every begin seen, in order.
std::vector<ContactBegin> run(PhysicsWorld& world, int steps) {
  std::vector<ContactBegin> seen;
  for (int i = 0; i < steps; ++i) {
    world.step(kStep);
    seen.insert(seen.end(), world.contact_begins().begin(), world.contact_begins().end());
  }
  return seen;
}

bool involves(const ContactBegin& begin, std::uint64_t user_a, std::uint64_t user_b) {
  return (begin.a.shape_user == user_a && begin.b.shape_user == user_b) ||
         (begin.a.shape_user == user_b && begin.b.shape_user == user_a);
}

int count_pair(const std::vector<ContactBegin>& begins, std::uint64_t user_a, std::uint64_t user_b) {
  int n = 0;
  for (const auto& begin : begins) n += involves(begin, user_a, user_b) ? 1 : 0;
  return n;
}

// ----- ray casts -----------------------------------------------------------------------------

// One body with two boxes, one at x = 3 and one at x = 6 (faces at 2.5..3.5 and 5.5..6.5). A
// dynamic body takes the compound path, the others one Bullet object per shape.
TEST(PhysicsRayCast, ReportsTheClosestShapeOfEveryBodyKind) {
  for (BodyKind kind : {BodyKind::Static, BodyKind::Kinematic, BodyKind::Dynamic}) {
    SCOPED_TRACE(static_cast<int>(kind));
    PhysicsWorld world({0.0f, 0.0f, 0.0f});
    add_floor(world);
    const BodyId body = world.add_body(body_of(kind, {0.0f, 1.0f, 0.0f},
                                               {at(box_shape(glm::vec3(0.5f), 11), {3.0f, 0.0f, 0.0f}),
                                                at(box_shape(glm::vec3(0.5f), 12), {6.0f, 0.0f, 0.0f})}));
    ASSERT_NE(body, kNoBody);

    const auto from_left = world.ray_cast({0.0f, 1.0f, 0.0f}, {2.0f, 0.0f, 0.0f}, 20.0f);
    ASSERT_TRUE(from_left);
    EXPECT_EQ(from_left->body, body);
    EXPECT_EQ(from_left->shape_index, 0u);
    EXPECT_EQ(from_left->shape_user, 11u);
    EXPECT_NEAR(from_left->distance, 2.5f, 1e-3f);
    EXPECT_NEAR(from_left->point.x, 2.5f, 1e-3f);
    EXPECT_NEAR(from_left->normal.x, -1.0f, 1e-3f);

    const auto from_right = world.ray_cast({10.0f, 1.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}, 20.0f);
    ASSERT_TRUE(from_right);
    EXPECT_EQ(from_right->body, body);
    EXPECT_EQ(from_right->shape_user, 12u);
    EXPECT_NEAR(from_right->distance, 3.5f, 1e-3f);
    EXPECT_NEAR(from_right->normal.x, 1.0f, 1e-3f);
  }
}

// A target box whose near face is 4.5 ahead, and a blocker 2 ahead with varied properties.
TEST(PhysicsRayCast, FiltersAndLength) {
  struct Case {
    std::string name;
    bool blocker = false;
    int blocker_layer = 0;
    bool blocker_trigger = false;
    bool blocker_disabled = false;
    bool rays_hit_triggers = false;
    float length = 10.0f;
    std::optional<std::uint64_t> hit_user;  // nullopt: miss
  };
  const std::vector<Case> cases = {
      {.name = "stops short of the target", .length = 4.0f, .hit_user = std::nullopt},
      {.name = "reaches the target", .length = 5.0f, .hit_user = 1},
      {.name = "solid blocker", .blocker = true, .hit_user = 2},
      {.name = "ignore-raycast layer", .blocker = true, .blocker_layer = kIgnoreRaysLayer, .hit_user = 1},
      {.name = "other layers block", .blocker = true, .blocker_layer = 5, .hit_user = 2},
      {.name = "trigger skipped", .blocker = true, .blocker_trigger = true, .hit_user = 1},
      {.name = "trigger met when asked",
       .blocker = true,
       .blocker_trigger = true,
       .rays_hit_triggers = true,
       .hit_user = 2},
      {.name = "disabled blocker", .blocker = true, .blocker_disabled = true, .hit_user = 1},
      {.name = "disabled trigger, triggers on",
       .blocker = true,
       .blocker_trigger = true,
       .blocker_disabled = true,
       .rays_hit_triggers = true,
       .hit_user = 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PhysicsWorld world;
    world.add_body(body_of(BodyKind::Static, {0.0f, 0.0f, 5.0f}, {box_shape(glm::vec3(0.5f), 1)}));
    if (c.blocker) {
      ShapeDesc shape = on_layer(box_shape(glm::vec3(0.25f), 2), c.blocker_layer);
      shape.is_trigger = c.blocker_trigger;
      // Kinematic so a trigger blocker is a moving trigger; rays treat all kinds alike.
      const BodyId blocker = world.add_body(body_of(BodyKind::Kinematic, {0.0f, 0.0f, 2.0f}, {shape}));
      if (c.blocker_disabled) world.set_enabled(blocker, false);
    }
    world.set_rays_hit_triggers(c.rays_hit_triggers);

    const auto hit = world.ray_cast({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, c.length);
    ASSERT_EQ(hit.has_value(), c.hit_user.has_value());
    if (hit) {
      EXPECT_EQ(hit->shape_user, *c.hit_user);
      EXPECT_NEAR(hit->distance, *c.hit_user == 1 ? 4.5f : 1.75f, 1e-3f);
    }
  }
}

// Shape geometry as the ray sees it: capsule height includes the caps, local offsets and body
// rotation apply, height-field and mesh samples sit where ShapeDesc says.
TEST(PhysicsRayCast, MeetsEachShapeKindWhereItsDescriptionPutsIt) {
  ShapeDesc field;
  field.kind = ShapeKind::HeightField;
  field.rows = 3;
  field.cols = 4;
  field.cell_size = 2.0f;
  field.heights = {0.0f, 1.0f, 2.0f, 0.0f,  // row 0 (z = 0)
                   0.0f, 1.0f, 4.0f, 0.0f,  // row 1 (z = 2)
                   0.0f, 1.0f, 2.0f, 0.0f};
  field.local_position = {10.0f, 0.0f, 10.0f};
  field.user = 7;

  ShapeDesc mesh;
  mesh.kind = ShapeKind::TriangleMesh;
  mesh.vertices = {{0, 1, 0}, {4, 1, 0}, {4, 1, 4}, {0, 1, 4}};
  mesh.indices = {0, 1, 2, 0, 2, 3};
  mesh.local_position = {-10.0f, 0.0f, 0.0f};
  mesh.user = 8;

  struct Case {
    std::string name;
    ShapeDesc shape;
    glm::quat body_rotation{1, 0, 0, 0};
    glm::vec2 xz;
    float expect_y;
  };
  const float quarter = glm::radians(90.0f);
  const std::vector<Case> cases = {
      {"capsule top", capsule_shape(0.5f, 2.0f, 3), {1, 0, 0, 0}, {0.0f, 0.0f}, 1.0f},
      {"capsule lying down",
       capsule_shape(0.5f, 2.0f, 3),
       glm::angleAxis(quarter, glm::vec3(0, 0, 1)),
       {0.4f, 0.0f},
       0.5f},
      {"offset sphere", at(sphere_shape(0.5f, 4), {0.0f, 2.0f, 3.0f}), {1, 0, 0, 0}, {0.0f, 3.0f}, 2.5f},
      {"height field sample", field, {1, 0, 0, 0}, {14.0f, 12.0f}, 4.0f},
      {"height field between samples", field, {1, 0, 0, 0}, {11.0f, 11.0f}, 0.5f},
      {"mesh", mesh, {1, 0, 0, 0}, {-7.0f, 1.0f}, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PhysicsWorld world;
    BodyDesc desc = body_of(BodyKind::Static, {0.0f, 0.0f, 0.0f}, {c.shape});
    desc.rotation = c.body_rotation;
    ASSERT_NE(world.add_body(desc), kNoBody);
    const auto hit = world.ray_cast({c.xz.x, 20.0f, c.xz.y}, {0.0f, -1.0f, 0.0f}, 40.0f);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->shape_user, c.shape.user);
    EXPECT_NEAR(hit->point.y, c.expect_y, 1e-3f);
    EXPECT_GT(hit->normal.y, 0.0f);
  }
}

// Distances along the ray to the true surface: grazing rays, a capsule's side against its caps,
// a box's sharp edge, and rays that start inside (they hit at once).
TEST(PhysicsRayCast, MeetsRoundShapesAndBoxesExactly) {
  struct Case {
    std::string name;
    ShapeDesc shape;
    glm::vec3 origin;
    glm::vec3 direction;
    std::optional<float> distance;  // nullopt: miss
  };
  const float graze = 0.999f;  // closest approach, in radii
  const std::vector<Case> cases = {
      {"sphere, grazing", sphere_shape(1.0f), {-5.0f, graze, 0.0f}, {1, 0, 0}, 5.0f - std::sqrt(1.0f - graze * graze)},
      {"sphere, just past", sphere_shape(1.0f), {-5.0f, 1.001f, 0.0f}, {1, 0, 0}, std::nullopt},
      {"capsule side", capsule_shape(0.5f, 3.0f), {-5.0f, 0.9f, 0.0f}, {1, 0, 0}, 4.5f},
      {"capsule cap, off the axis", capsule_shape(0.5f, 3.0f), {0.3f, 5.0f, 0.0f}, {0, -1, 0}, 5.0f - 1.0f - 0.4f},
      {"capsule, past the cap's edge", capsule_shape(0.5f, 3.0f), {-5.0f, 1.45f, 0.45f}, {1, 0, 0}, std::nullopt},
      {"box, along an edge", box_shape(glm::vec3(1.0f)), {-5.0f, 0.999f, 0.999f}, {1, 0, 0}, 4.0f},
      {"inside a sphere", sphere_shape(1.0f), {0.2f, 0.0f, 0.0f}, {1, 0, 0}, 0.0f},
      {"inside a capsule", capsule_shape(0.5f, 3.0f), {0.0f, 1.2f, 0.0f}, {1, 0, 0}, 0.0f},
      {"inside a box", box_shape(glm::vec3(1.0f)), {0.5f, 0.0f, 0.0f}, {0, 0, -1}, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PhysicsWorld world;
    world.add_body(body_of(BodyKind::Static, {0.0f, 0.0f, 0.0f}, {c.shape}));
    const auto hit = world.ray_cast(c.origin, c.direction, 20.0f);
    ASSERT_EQ(hit.has_value(), c.distance.has_value());
    if (hit) {
      EXPECT_NEAR(hit->distance, *c.distance, 1e-4f);
    }
  }
}

// ----- contacts ------------------------------------------------------------------------------

// A player capsule walks into a zombie's trigger, stays, leaves and comes back. Both bodies are
// kinematic (or the trigger is static); solids stand in the floor and overlap each other, which
// must never report.
TEST(PhysicsContacts, TriggerBeginsOncePerVisit) {
  for (BodyKind trigger_kind : {BodyKind::Kinematic, BodyKind::Static}) {
    SCOPED_TRACE(static_cast<int>(trigger_kind));
    PhysicsWorld world;
    add_floor(world, 900);
    const BodyId zombie = add_zombie(world, {0.0f, 0.0f, 0.0f}, 1, 2, trigger_kind);
    const BodyId player = add_player(world, {10.0f, 0.0f, 0.0f}, 100);
    EXPECT_TRUE(run(world, 5).empty());

    for (int visit = 0; visit < 2; ++visit) {
      SCOPED_TRACE(visit);
      world.set_pose(player, {0.7f, 0.0f, 0.0f}, {1, 0, 0, 0});  // capsules overlap too
      const auto begins = run(world, 20);
      ASSERT_EQ(begins.size(), 1u);
      EXPECT_TRUE(begins[0].trigger);
      EXPECT_TRUE(involves(begins[0], 2, 100));
      EXPECT_TRUE(begins[0].a.body == zombie || begins[0].b.body == zombie);
      EXPECT_TRUE(begins[0].a.body == player || begins[0].b.body == player);

      world.set_pose(player, {6.0f, 0.0f, 0.0f}, {1, 0, 0, 0});
      EXPECT_TRUE(run(world, 5).empty());
    }
  }
}

// A ball dropped on the floor begins one collision and rests quietly; a bouncy one begins again
// on every bounce it leaves the floor for.
TEST(PhysicsContacts, DynamicBodyBeginsACollisionPerLanding) {
  struct Case {
    float bounciness;
    bool bounces;
  };
  for (const Case c : {Case{0.0f, false}, Case{0.8f, true}}) {
    SCOPED_TRACE(c.bounciness);
    PhysicsWorld world;
    const BodyId floor = add_floor(world, 900, 1.0f);
    BodyDesc desc = body_of(BodyKind::Dynamic, {0.0f, 2.0f, 0.0f}, {sphere_shape(0.25f, 50)});
    desc.shapes[0].bounciness = c.bounciness;
    const BodyId ball = world.add_body(desc);

    std::vector<float> landing_heights_between;  // highest point reached before each landing
    float highest_since_landing = 2.0f;
    int landings = 0;
    for (int i = 0; i < 200; ++i) {
      world.step(kStep);
      highest_since_landing = std::max(highest_since_landing, world.position(ball).y);
      for (const auto& begin : world.contact_begins()) {
        EXPECT_FALSE(begin.trigger);
        EXPECT_TRUE(involves(begin, 50, 900));
        EXPECT_TRUE(begin.a.body == floor || begin.b.body == floor);
        landing_heights_between.push_back(highest_since_landing);
        highest_since_landing = 0.0f;
        ++landings;
      }
    }
    if (c.bounces) {
      EXPECT_GE(landings, 3);
      // Each begin after the first followed a real flight, not contact jitter.
      for (std::size_t i = 1; i < landing_heights_between.size() && i < 3; ++i)
        EXPECT_GT(landing_heights_between[i], 0.4f) << "landing " << i;
    } else {
      EXPECT_EQ(landings, 1);
      EXPECT_NEAR(world.position(ball).y, 0.25f, 0.02f);
    }
  }
}

// Triggers never hold anything up: a ball falls through a static trigger slab, and a grenade's
// own trigger sphere follows it to the floor without propping it up.
TEST(PhysicsContacts, TriggersNeverPushAndFollowTheirBody) {
  PhysicsWorld world;
  add_floor(world, 900);
  world.add_body(body_of(BodyKind::Static, {0.0f, 1.0f, 0.0f}, {trigger(box_shape({2.0f, 0.1f, 2.0f}, 30))}));
  const BodyId ball = add_ball(world, {0.0f, 3.0f, 0.0f}, 0.25f, 50);
  const BodyId grenade = world.add_body(
      body_of(BodyKind::Dynamic, {5.0f, 3.0f, 0.0f}, {sphere_shape(0.1f, 60), trigger(sphere_shape(1.5f, 61))}));

  const auto begins = run(world, 150);
  EXPECT_EQ(count_pair(begins, 50, 30), 1);   // ball through the slab
  EXPECT_EQ(count_pair(begins, 50, 900), 1);  // ball lands
  EXPECT_EQ(count_pair(begins, 61, 900), 1);  // grenade's trigger meets the floor
  EXPECT_EQ(count_pair(begins, 60, 900), 1);  // grenade lands
  EXPECT_EQ(count_pair(begins, 61, 60), 0);   // never with its own body
  EXPECT_NEAR(world.position(ball).y, 0.25f, 0.02f);
  EXPECT_NEAR(world.position(grenade).y, 0.1f, 0.02f);

  // The trigger sits around the grenade where it landed.
  const auto near_landing = world.sphere_overlap({6.2f, 0.5f, 0.0f}, 0.1f);
  ASSERT_EQ(near_landing.size(), 1u);
  EXPECT_EQ(near_landing[0].body, grenade);
  EXPECT_EQ(near_landing[0].shape_user, 61u);
}

// A disabled body is gone for rays, overlaps and contacts; enabling it again while it still
// overlaps begins the contact again.
TEST(PhysicsContacts, DisabledBodiesNeitherHitNorTouch) {
  PhysicsWorld world;
  add_floor(world, 900);
  const BodyId zombie = add_zombie(world, {0.0f, 0.0f, 0.0f}, 1, 2);
  add_player(world, {0.7f, 0.0f, 0.0f}, 100);
  ASSERT_EQ(count_pair(run(world, 3), 2, 100), 1);

  world.set_enabled(zombie, false);
  EXPECT_FALSE(world.enabled(zombie));
  EXPECT_TRUE(run(world, 5).empty());
  world.set_pose(zombie, {0.2f, 0.0f, 0.0f}, {1, 0, 0, 0});  // moving it while disabled changes nothing
  EXPECT_TRUE(run(world, 5).empty());
  const auto hit = world.ray_cast({-3.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, 10.0f);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->shape_user, 100u);  // straight through to the player
  for (const auto& ref : world.sphere_overlap({0.0f, 1.0f, 0.0f}, 0.3f)) EXPECT_NE(ref.body, zombie);

  // A dynamic body disabled in mid-air neither falls nor lands.
  const BodyId ball = add_ball(world, {-5.0f, 1.0f, 0.0f});
  world.set_enabled(ball, false);
  EXPECT_EQ(count_pair(run(world, 100), 50, 900), 0);
  EXPECT_NEAR(world.position(ball).y, 1.0f, 1e-4f);

  world.set_enabled(zombie, true);
  const auto begins = run(world, 3);
  EXPECT_EQ(count_pair(begins, 2, 100), 1);
  EXPECT_EQ(begins.size(), 1u);
}

// Removing bodies at any point leaves no stale bookkeeping: a stale id does nothing, and a new
// body in the removed one's slot, at its place, begins its own contacts.
TEST(PhysicsContacts, RemovedBodiesLeaveNothingBehind) {
  PhysicsWorld world;
  add_floor(world, 900);
  const BodyId player = add_player(world, {0.7f, 0.0f, 0.0f}, 100);
  const BodyId zombie = add_zombie(world, {0.0f, 0.0f, 0.0f}, 1, 2);
  world.step(kStep);
  ASSERT_EQ(world.contact_begins().size(), 1u);

  // Removal while the last step's begins are still being read.
  world.remove_body(zombie);
  EXPECT_EQ(world.contact_begins().size(), 1u);
  EXPECT_FALSE(world.contains(zombie));
  world.remove_body(zombie);
  world.set_pose(zombie, {1, 1, 1}, {1, 0, 0, 0});
  world.set_enabled(zombie, true);
  world.add_force(zombie, {1, 0, 0}, ForceMode::Impulse);
  world.add_explosion_impulse(zombie, 10.0f, {0, 0, 0}, 5.0f, 0.0f);
  EXPECT_EQ(world.position(zombie), glm::vec3(0.0f));
  EXPECT_EQ(world.velocity(zombie), glm::vec3(0.0f));
  EXPECT_FALSE(world.enabled(zombie));

  // Same slot, same place, no step in between: still a contact of its own.
  const BodyId next = add_zombie(world, {0.0f, 0.0f, 0.0f}, 1, 2);
  EXPECT_NE(next, zombie);
  EXPECT_FALSE(world.contains(zombie));
  const auto begins = run(world, 3);
  ASSERT_EQ(begins.size(), 1u);
  EXPECT_TRUE(begins[0].a.body == next || begins[0].b.body == next);

  // A dynamic body with a trigger, removed in flight.
  const BodyId grenade = world.add_body(
      body_of(BodyKind::Dynamic, {5.0f, 0.5f, 0.0f}, {sphere_shape(0.1f, 60), trigger(sphere_shape(1.5f, 61))}));
  run(world, 2);
  world.remove_body(grenade);
  world.remove_body(player);
  EXPECT_TRUE(run(world, 50).empty());
  EXPECT_EQ(world.body_count(), 2u);
}

// ----- motion --------------------------------------------------------------------------------

TEST(PhysicsMotion, ForceModesChangeVelocityAsDocumented) {
  struct Case {
    ForceMode mode;
    glm::vec3 input;
    glm::vec3 before_step;  // velocity change at once
    glm::vec3 after_step;   // velocity change after one step
  };
  const float mass = 2.0f;
  const std::vector<Case> cases = {
      {ForceMode::Force, {10.0f, 0.0f, -4.0f}, {0, 0, 0}, glm::vec3(10.0f, 0.0f, -4.0f) * kStep / mass},
      {ForceMode::Impulse, {10.0f, 0.0f, 0.0f}, {5.0f, 0, 0}, {5.0f, 0, 0}},
      {ForceMode::VelocityChange, {0.0f, 3.0f, 0.0f}, {0, 3.0f, 0}, {0, 3.0f, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    PhysicsWorld world;
    BodyDesc desc = body_of(BodyKind::Dynamic, {0.0f, 10.0f, 0.0f}, {sphere_shape(0.5f)});
    desc.mass = mass;
    desc.use_gravity = false;
    desc.velocity = {1.0f, 0.0f, 0.0f};
    const BodyId body = world.add_body(desc);
    const glm::vec3 start = world.velocity(body);

    world.add_force(body, c.input, c.mode);
    const glm::vec3 now = world.velocity(body) - start;
    world.step(kStep);
    const glm::vec3 stepped = world.velocity(body) - start;
    world.step(kStep);  // nothing carries over into the following step
    const glm::vec3 later = world.velocity(body) - start;
    for (int axis = 0; axis < 3; ++axis) {
      EXPECT_NEAR(now[axis], c.before_step[axis], 1e-5f);
      EXPECT_NEAR(stepped[axis], c.after_step[axis], 1e-5f);
      EXPECT_NEAR(later[axis], c.after_step[axis], 1e-5f);
    }
  }
}

TEST(PhysicsMotion, ExplosionPushesAwayWithFallOffAndSparesBodiesBeyondItsRadius) {
  PhysicsWorld world({0.0f, 0.0f, 0.0f});
  const glm::vec3 centre{0.0f, 1.0f, 0.0f};
  const BodyId near = add_ball(world, centre + glm::vec3(1.0f, 0.0f, 0.0f));
  const BodyId middle = add_ball(world, centre + glm::vec3(0.0f, 0.0f, -3.0f));
  const BodyId beyond = add_ball(world, centre + glm::vec3(-5.5f, 0.0f, 0.0f));
  const BodyId zombie = add_zombie(world, {2.0f, 0.0f, 0.0f});
  for (BodyId id : {near, middle, beyond, zombie}) world.add_explosion_impulse(id, 10.0f, centre, 5.0f, 0.0f);

  const glm::vec3 v_near = world.velocity(near);
  const glm::vec3 v_middle = world.velocity(middle);
  EXPECT_GT(v_near.x, 0.0f);
  EXPECT_NEAR(v_near.y, 0.0f, 1e-5f);
  EXPECT_LT(v_middle.z, 0.0f);
  EXPECT_NEAR(glm::length(v_near) / glm::length(v_middle), (1.0f - 1.0f / 5.0f) / (1.0f - 3.0f / 5.0f), 1e-3f);
  EXPECT_EQ(world.velocity(beyond), glm::vec3(0.0f));
  EXPECT_EQ(world.velocity(zombie), glm::vec3(0.0f));

  // An upward modifier lifts a body that is level with the centre.
  const BodyId lifted = add_ball(world, centre + glm::vec3(2.0f, 0.0f, 0.0f));
  world.add_explosion_impulse(lifted, 10.0f, centre, 5.0f, 2.0f);
  EXPECT_GT(world.velocity(lifted).y, 0.0f);
  EXPECT_GT(world.velocity(lifted).x, 0.0f);
}

// A kinematic body's velocity comes from its moves; a teleported dynamic body keeps its speed.
TEST(PhysicsMotion, PosesAndVelocities) {
  PhysicsWorld world({0.0f, 0.0f, 0.0f});
  const BodyId zombie = add_zombie(world, {0.0f, 0.0f, 0.0f});
  for (int i = 1; i <= 3; ++i) {
    world.set_pose(zombie, {0.05f * i, 0.0f, 0.0f}, {1, 0, 0, 0});
    world.step(kStep);
  }
  EXPECT_NEAR(world.velocity(zombie).x, 2.5f, 1e-3f);
  EXPECT_NEAR(world.position(zombie).x, 0.15f, 1e-6f);

  const BodyId ball = add_ball(world, {0.0f, 5.0f, 0.0f});
  world.set_velocity(ball, {0.0f, 0.0f, 2.0f});
  const glm::quat turned = glm::angleAxis(1.0f, glm::vec3(0, 1, 0));
  world.set_pose(ball, {3.0f, 5.0f, 0.0f}, turned);
  world.step(kStep);
  EXPECT_NEAR(world.position(ball).x, 3.0f, 1e-5f);
  EXPECT_NEAR(world.position(ball).z, 2.0f * kStep, 1e-5f);
  EXPECT_NEAR(std::abs(glm::dot(world.rotation(ball), turned)), 1.0f, 1e-5f);
}

// ----- sphere overlap ------------------------------------------------------------------------

TEST(PhysicsOverlap, ReturnsEveryOverlappingShapeInBodyThenShapeOrder) {
  PhysicsWorld world({0.0f, 0.0f, 0.0f});
  // Created out of spatial order; a reused slot gives a later id to an earlier slot.
  const BodyId spare = world.add_body(body_of(BodyKind::Static, {40.0f, 0.0f, 0.0f}, {sphere_shape(0.5f)}));
  const BodyId wall = world.add_body(body_of(
      BodyKind::Static, {0.0f, 0.0f, 0.0f},
      {at(box_shape(glm::vec3(0.2f), 10), {0.8f, 0.0f, 0.0f}), at(box_shape(glm::vec3(0.2f), 11), {9.0f, 0.0f, 0.0f}),
       at(box_shape(glm::vec3(0.2f), 12), {-0.8f, 0.0f, 0.0f})}));
  const BodyId rock = world.add_body(
      body_of(BodyKind::Dynamic, {0.0f, 0.0f, 0.0f},
              {at(sphere_shape(0.2f, 20), {0.0f, 0.8f, 0.0f}), at(sphere_shape(0.2f, 21), {0.0f, -0.8f, 0.0f})}));
  world.remove_body(spare);
  const BodyId marker = world.add_body(
      body_of(BodyKind::Kinematic, {0.0f, 0.0f, 0.5f}, {on_layer(trigger(sphere_shape(0.3f, 30)), kIgnoreRaysLayer)}));
  const BodyId hidden = world.add_body(body_of(BodyKind::Static, {0.0f, 0.0f, -0.5f}, {sphere_shape(0.3f, 40)}));
  world.set_enabled(hidden, false);
  world.add_body(body_of(BodyKind::Static, {0.0f, 0.0f, 3.0f}, {sphere_shape(0.3f, 50)}));  // out of reach

  const std::vector<ShapeRef> expected = {
      {wall, 0, 10}, {wall, 2, 12}, {rock, 0, 20}, {rock, 1, 21}, {marker, 0, 30},
  };
  std::vector<ShapeRef> sorted_expected = expected;
  std::sort(sorted_expected.begin(), sorted_expected.end(), [](const ShapeRef& a, const ShapeRef& b) {
    return a.body != b.body ? a.body < b.body : a.shape_index < b.shape_index;
  });
  const auto found = world.sphere_overlap({0.0f, 0.0f, 0.0f}, 1.0f);
  EXPECT_EQ(found, sorted_expected);
  world.step(kStep);
  EXPECT_EQ(world.sphere_overlap({0.0f, 0.0f, 0.0f}, 1.0f), found);

  // Moved bodies are found where they are now, without a step in between.
  world.set_pose(marker, {0.0f, 0.0f, 20.0f}, {1, 0, 0, 0});
  world.set_pose(wall, {0.0f, 0.0f, 20.0f}, {1, 0, 0, 0});
  const auto after_move = world.sphere_overlap({0.0f, 0.0f, 20.0f}, 1.0f);
  ASSERT_EQ(after_move.size(), 3u);
  EXPECT_EQ(world.sphere_overlap({0.0f, 0.0f, 0.0f}, 1.0f).size(), 2u);
}

}  // namespace
}  // namespace horde::physics
