#pragma once
// Scene objects: tag, name, own active flag, parent and children, local pose and derived world
// pose, components and behaviours. An object runs only while it and all its ancestors are
// active. Objects belong to their scene; hold them in a Ref.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Ref.h"

namespace horde {

class Behaviour;
class Scene;

class SceneObject : public std::enable_shared_from_this<SceneObject> {
 public:
  SceneObject(Scene& scene, std::uint32_t id, std::string name);
  ~SceneObject();
  SceneObject(const SceneObject&) = delete;
  SceneObject& operator=(const SceneObject&) = delete;

  static constexpr std::string_view kTypeName = "object";

  std::uint32_t id() const { return id_; }
  Scene& scene() const { return *scene_; }

  const std::string& name() const { return name_; }
  void set_name(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void set_tag(std::string tag) { tag_ = std::move(tag); }
  bool has_tag(std::string_view tag) const { return tag_ == tag; }

  /// The object's own flag.
  bool active_self() const { return active_self_; }
  /// True while the object and all its ancestors are active, and it is not removed.
  bool active_in_scene() const { return active_in_scene_; }
  /// Sets the own flag. Setting the value it already has does nothing. Deactivating ends the
  /// timed routines of every object that stops running, for good.
  void set_active(bool active);

  // Hierarchy ---------------------------------------------------------------------------------
  SceneObject* parent() const { return parent_; }
  const std::vector<SceneObject*>& children() const { return children_; }
  /// Re-parents, keeping the local pose; nullptr makes it a root. This object itself or one of
  /// its descendants would make a cycle: that is refused (it asserts; in release nothing changes).
  void set_parent(SceneObject* parent);
  /// The first object named `name` in this object's subtree (itself included), or nullptr.
  SceneObject* find_in_subtree(std::string_view name);

  // Poses ---------------------------------------------------------------------------------------
  Vec3 local_position() const { return local_position_; }
  Quat local_rotation() const { return local_rotation_; }
  Vec3 local_scale() const { return local_scale_; }
  void set_local_position(Vec3 p);
  void set_local_rotation(Quat r);
  void set_local_scale(Vec3 s);

  Vec3 position() const;
  Quat rotation() const;
  Vec3 forward() const { return forward_of(rotation()); }
  /// Sets the world position (the local position is derived through the parent).
  void set_position(Vec3 world);
  void set_rotation(Quat world);
  /// Local to world transform, scale included.
  glm::mat4 world_matrix() const;

  // Components and behaviours --------------------------------------------------------------------
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  const std::vector<std::unique_ptr<Behaviour>>& behaviours() const { return behaviours_; }

  /// The `index`-th component or behaviour of type T on this object, or nullptr.
  template <class T>
  T* find(std::size_t index = 0) const;
  /// A checked reference to the first component or behaviour of type T (empty when absent).
  template <class T>
  Ref<T> get() const {
    // A reference does not make its target const; the object is only read here.
    return Ref<T>(const_cast<SceneObject*>(this)->weak_from_this(), find<T>());
  }
  /// A checked reference to this object.
  Ref<SceneObject> ref() { return Ref<SceneObject>(weak_from_this(), this); }

  bool removed() const { return removed_; }

 private:
  friend class RunningScene;
  friend struct SceneObjectAccess;  // the runtime's building and bookkeeping
  Component& add_component(std::unique_ptr<Component> component);
  Behaviour& add_behaviour(std::unique_ptr<Behaviour> behaviour);
  int index_of(const void* target) const;
  void* target_at(int index) const;
  void refresh_active(bool parent_active);
  bool scene_started_root() const;

  Scene* scene_;
  std::uint32_t id_;
  std::string name_;
  std::string tag_ = "Untagged";
  bool active_self_ = true;
  bool active_in_scene_ = false;
  bool removed_ = false;
  bool started_ = false;  // set when the object enters the running scene
  SceneObject* parent_ = nullptr;
  std::vector<SceneObject*> children_;
  Vec3 local_position_{0.0f};
  Quat local_rotation_ = identity_rotation();
  Vec3 local_scale_{1.0f};
  std::uint64_t pose_version_ = 0;
  std::vector<std::unique_ptr<Component>> components_;
  std::vector<std::unique_ptr<Behaviour>> behaviours_;
};

template <class T>
T* SceneObject::find(std::size_t index) const {
  if constexpr (std::is_same_v<T, SceneObject>) {
    return index == 0 ? const_cast<SceneObject*>(this) : nullptr;
  } else if constexpr (std::is_base_of_v<Component, T>) {
    for (const auto& c : components_) {
      if (auto* t = dynamic_cast<T*>(c.get()); t && index-- == 0) return t;
    }
    return nullptr;
  } else {
    for (const auto& b : behaviours_) {
      if (auto* t = dynamic_cast<T*>(b.get()); t && index-- == 0) return t;
    }
    return nullptr;
  }
}

}  // namespace horde
