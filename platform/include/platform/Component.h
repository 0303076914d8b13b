#pragma once
// Components: the runtime's parts of a scene object (colliders, rigid bodies, sound sources,
// cameras, labels, ...). Scene files create them; spawning copies them; behaviours find them
// on their object and drive them through their public operations.

#include <memory>
#include <string_view>

namespace horde {

class SceneObject;
class Component;
template <class C>
class ComponentBuilder;  // declares a component type's fields (platform-internal)
namespace detail {
/// A fresh copy of `original` with the fields its type declares; see scene/ComponentRegistry.h.
std::unique_ptr<Component> copy_declared(const Component& original);
}  // namespace detail

class Component {
 public:
  virtual ~Component() = default;
  Component() = default;
  Component(const Component&) = default;
  Component& operator=(const Component&) = delete;

  virtual std::string_view type_name() const = 0;
  /// The object that carries this component.
  SceneObject& object() const { return *object_; }

  // Runtime hooks, called by the scene and its objects only.
 private:
  friend class SceneObject;
  friend class RunningScene;
  /// A copy for a spawned object; the runtime attaches it.
  virtual std::unique_ptr<Component> clone() const = 0;
  /// Called once the component sits on its object in a running scene.
  virtual void on_attach() {}
  /// Called when the object's active-in-scene state changes.
  virtual void on_active_changed(bool active) {}
  /// Called when the object leaves the scene (removed, or the scene ends).
  virtual void on_detach() {}
  /// Per-frame advance after the routines (only for components that asked the scene for it).
  virtual void late_update(float game_dt, float real_dt) {}

  SceneObject* object_ = nullptr;
};

/// Declares the type name a component type is known by in scene files and dumps, and its
/// field declaration `describe` (scene/ComponentTypes.cpp), which loading, the dump and spawn
/// copies read.
#define HORDE_COMPONENT(Type)                                                                \
 private:                                                                                    \
  std::unique_ptr<Component> clone() const override { return detail::copy_declared(*this); } \
                                                                                             \
 public:                                                                                     \
  static constexpr std::string_view kTypeName = #Type;                                       \
  static void describe(ComponentBuilder<Type>& c);                                           \
  std::string_view type_name() const override { return kTypeName; }

}  // namespace horde
