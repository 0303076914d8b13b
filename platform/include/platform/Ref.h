#pragma once
// Checked references. Everything a scene supplies (objects, their components, behaviours on
// them) is held in a Ref. An empty Ref, or one whose object was removed, reads as missing:
// using it throws MissingReference, which the runtime catches around every step it calls.
// That step ends; the next frame runs as usual. Game code never tests references itself.

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace horde {

class SceneObject;

/// Thrown by a use of a missing reference. Only the runtime catches it.
class MissingReference : public std::runtime_error {
 public:
  explicit MissingReference(const std::string& what) : std::runtime_error(what) {}
};

/// Type-independent part of a reference: the object that owns the target (for lifetime)
/// and the target itself.
class RefBase {
 public:
  RefBase() = default;
  RefBase(std::weak_ptr<SceneObject> owner, void* target) : owner_(std::move(owner)), target_(target) {}

  /// True when the reference points to a live target.
  bool valid() const { return target_ != nullptr && !owner_.expired(); }
  /// The object that carries the target, or nullptr when missing.
  SceneObject* owner() const;
  void reset() {
    owner_.reset();
    target_ = nullptr;
  }
  /// The raw target pointer whether or not it is live; for the runtime's bookkeeping only.
  void* raw_target() const { return target_; }
  bool operator==(const RefBase& other) const { return target_ == other.target_ && valid() == other.valid(); }

 protected:
  void* checked(std::string_view type) const {
    if (!valid()) throw MissingReference("missing reference to " + std::string(type));
    return target_;
  }
  void* raw() const { return valid() ? target_ : nullptr; }

 private:
  std::weak_ptr<SceneObject> owner_;
  void* target_ = nullptr;
};

/// The name a reference uses in messages and dumps: a component's or behaviour class's
/// `kTypeName`, "object" for scene objects.
template <class T>
constexpr std::string_view ref_type_name() {
  if constexpr (requires { T::kTypeName; }) {
    return T::kTypeName;
  } else {
    return "object";
  }
}

/// A checked reference to a scene object, a component or a behaviour of type T.
template <class T>
class Ref : public RefBase {
 public:
  Ref() = default;
  Ref(std::weak_ptr<SceneObject> owner, T* target) : RefBase(std::move(owner), target) {}

  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  /// The target; throws MissingReference when missing.
  T* get() const { return static_cast<T*>(checked(ref_type_name<T>())); }
  /// The target or nullptr, for the runtime and tests; game code uses get().
  T* try_get() const { return static_cast<T*>(raw()); }
};

/// A list of references as a scene supplies it. Reading past the end is a missing reference.
template <class T>
class RefList {
 public:
  RefList() = default;
  RefList(std::initializer_list<Ref<T>> items) : items_(items) {}

  T& operator[](std::size_t index) const { return *at(index); }
  /// The reference at `index`; throws MissingReference when the list is shorter.
  const Ref<T>& at(std::size_t index) const {
    if (index >= items_.size()) {
      throw MissingReference("list of " + std::to_string(items_.size()) + " has no entry " + std::to_string(index));
    }
    return items_[index];
  }
  std::size_t size() const { return items_.size(); }
  std::vector<Ref<T>>& items() { return items_; }
  const std::vector<Ref<T>>& items() const { return items_; }

 private:
  std::vector<Ref<T>> items_;
};

}  // namespace horde
