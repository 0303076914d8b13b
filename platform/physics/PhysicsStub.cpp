// Temporary: replaced by the Bullet world.
#include "platform/Physics.h"
#include "platform/SceneObject.h"
#include "scene/Fields.h"

namespace horde {
// Stands in for physics without simulating: queries find nothing, and stepping, forces and attach
// or detach calls have no effect. The only state kept is a rigid body's velocity, which
// set_velocity stores and velocity and dump read back.
struct Physics::Impl {};
Physics::Physics(Scene&, const PhysicsSettings&) : impl_(std::make_unique<Impl>()) {}
Physics::~Physics() = default;
std::optional<RayHit> Physics::ray_cast(Vec3, Vec3, float) const { return std::nullopt; }
std::vector<Collider*> Physics::sphere_overlap(Vec3, float) const { return {}; }
bool Physics::rays_hit_triggers() const { return false; }
// The value is dropped, so the getter still reports false after a call with true.
void Physics::set_rays_hit_triggers(bool) {}
void Physics::advance(double) {}
// Matches body() being null: a child's collider reports its own object, even under a parent with a
// RigidBody.
SceneObject& Collider::hit_object() const { return object(); }
RigidBody* Collider::body() const { return nullptr; }
void Collider::on_attach() {}
void Collider::on_active_changed(bool) {}
void Collider::on_detach() {}
void Collider::dump(detail::FieldOut&) const {}
Vec3 RigidBody::velocity() const { return initial_velocity_; }
void RigidBody::set_velocity(Vec3 v) { initial_velocity_ = v; }
void RigidBody::add_force(Vec3, ForceMode) {}
void RigidBody::add_explosion_impulse(float, Vec3, float, float) {}
void RigidBody::on_attach() {}
void RigidBody::on_active_changed(bool) {}
void RigidBody::on_detach() {}
void RigidBody::dump(detail::FieldOut& out) const { out.value()["velocity"] = detail::vec3_json(velocity()); }
}  // namespace horde
