/*
 * Keeps a tree of scene objects, each with a local pose, an active flag and its own components and
 * behaviours. World poses aren't stored: each query walks up the parents and combines local
 * values, and the world setters convert back to local ones. Active state flows the other way, from
 * parent to children, through refresh_active. Changes to the tree, poses or attachments are also
 * reported to the RunningScene that holds the object.
 */
#include "platform/SceneObject.h"

#include <cassert>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/Behaviour.h"
#include "scene/RunningScene.h"

namespace horde {

SceneObject* RefBase::owner() const {
  auto locked = owner_.lock();
  // The lock is released on return, so the raw pointer doesn't keep the owner alive.
  return target_ ? locked.get() : nullptr;
}

SceneObject::SceneObject(Scene& scene, std::uint32_t id, std::string name)
    : scene_(&scene), id_(id), name_(std::move(name)) {}

SceneObject::~SceneObject() = default;

void SceneObject::set_active(bool active) {
  if (active == active_self_) return;
  active_self_ = active;
  refresh_active(parent_ ? parent_->active_in_scene_ : scene_started_root());
}

// Stands in for the parent's active state when an object is a root.
bool SceneObject::scene_started_root() const { return started_ && !removed_; }

void SceneObject::refresh_active(bool parent_active) {
  const bool now = parent_active && active_self_ && started_ && !removed_;
  if (now != active_in_scene_) {
    active_in_scene_ = now;
    RunningScene::of(*scene_).on_active_changed(*this, now);
  }
  // Recurses even when this object's state didn't change, since a child may have changed its own.
  // The member is read again, after the callback above has run.
  for (SceneObject* child : children_) child->refresh_active(active_in_scene_);
}

void SceneObject::set_parent(SceneObject* parent) {
  if (parent == parent_) return;
  // Walks from the new parent to its root, so a cycle is refused before any link changes. A null
  // parent skips the walk and detaches. The local pose is kept, so the world pose may jump.
  for (const SceneObject* up = parent; up; up = up->parent_) {
    if (up == this) {
      assert(!"set_parent: the new parent is this object or one of its descendants; detach it first");
      return;
    }
  }
  if (parent_) std::erase(parent_->children_, this);
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
  RunningScene::of(*scene_).forget_view_camera();
  refresh_active(parent_ ? parent_->active_in_scene_ : scene_started_root());
}

SceneObject* SceneObject::find_in_subtree(std::string_view name) {
  if (name_ == name) return this;
  for (SceneObject* child : children_) {
    if (SceneObject* found = child->find_in_subtree(name)) return found;
  }
  return nullptr;
}

void SceneObject::set_local_position(Vec3 p) {
  local_position_ = p;
  // Only this object's version rises; its children's stay as they are, though they move along with
  // it.
  ++pose_version_;
  RunningScene::of(*scene_).touch_poses();
}

void SceneObject::set_local_rotation(Quat r) {
  local_rotation_ = glm::normalize(r);
  ++pose_version_;
  RunningScene::of(*scene_).touch_poses();
}

void SceneObject::set_local_scale(Vec3 s) {
  local_scale_ = s;
  ++pose_version_;
  RunningScene::of(*scene_).touch_poses();
}

Quat SceneObject::rotation() const { return parent_ ? parent_->rotation() * local_rotation_ : local_rotation_; }

glm::mat4 SceneObject::world_matrix() const {
  // Applies scale first, then rotation, then translation: with scale 2, no rotation and position
  // (5,0,0), the local point (1,0,0) lands at (7,0,0).
  glm::mat4 local = glm::translate(glm::mat4(1.0f), local_position_) * glm::mat4_cast(local_rotation_) *
                    glm::scale(glm::mat4(1.0f), local_scale_);
  return parent_ ? parent_->world_matrix() * local : local;
}

Vec3 SceneObject::position() const {
  if (!parent_) return local_position_;
  return Vec3(parent_->world_matrix() * glm::vec4(local_position_, 1.0f));
}

void SceneObject::set_position(Vec3 world) {
  if (!parent_) {
    set_local_position(world);
    return;
  }
  // Needs an invertible parent matrix, so no ancestor may have a zero scale. Under a root at
  // (10,0,0) with scale 2, world (14,0,0) becomes local (2,0,0).
  set_local_position(Vec3(glm::inverse(parent_->world_matrix()) * glm::vec4(world, 1.0f)));
}

void SceneObject::set_rotation(Quat world) {
  set_local_rotation(parent_ ? glm::inverse(parent_->rotation()) * world : world);
}

Component& SceneObject::add_component(std::unique_ptr<Component> component) {
  component->object_ = this;
  components_.push_back(std::move(component));
  Component& c = *components_.back();
  RunningScene::of(*scene_).forget_view_camera();
  // Before the start, the component is only stored and neither hook is called here.
  if (started_) {
    c.on_attach();
    if (active_in_scene_) c.on_active_changed(true);
  }
  return c;
}

Behaviour& SceneObject::add_behaviour(std::unique_ptr<Behaviour> behaviour) {
  behaviour->object_ = this;
  behaviours_.push_back(std::move(behaviour));
  Behaviour& b = *behaviours_.back();
  RunningScene::of(*scene_).attach_behaviour(b);
  return b;
}

// Components are numbered first, then behaviours: with two components, the first behaviour is 2,
// and adding a component shifts it to 3. The object itself is -2, and -1 means not found.
// target_at reverses this numbering.
int SceneObject::index_of(const void* target) const {
  int i = 0;
  for (const auto& c : components_) {
    if (c.get() == target) return i;
    ++i;
  }
  for (const auto& b : behaviours_) {
    if (b.get() == target) return i;
    ++i;
  }
  return target == this ? -2 : -1;
}

void* SceneObject::target_at(int index) const {
  if (index == -2) return const_cast<SceneObject*>(this);
  if (index < 0) return nullptr;
  const auto i = static_cast<std::size_t>(index);
  if (i < components_.size()) return components_[i].get();
  if (i - components_.size() < behaviours_.size()) return behaviours_[i - components_.size()].get();
  return nullptr;
}

}  // namespace horde
