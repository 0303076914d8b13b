#pragma once
// The class registry. Each behaviour class declares, in declared order, its fields (name, type,
// designer heading, designer-set or state) and its public operations (no argument or one
// integer). Scene loading, buttons and dropdowns, the state dump and the spawn copy read it.
//
//   class kontrol : public Behaviour {
//     HORDE_BEHAVIOUR(kontrol)
//    public:
//     static void describe(ClassBuilder<kontrol>& c) {
//       c.field("qor", &kontrol::qor);
//       c.heading("Silah Ayarlari").field("silahlar", &kontrol::silahlar);
//       c.state("evet", &kontrol::evet);
//       c.operation("DarbeAl", &kontrol::DarbeAl);
//     }
//   };
//   HORDE_REGISTER(kontrol);   // in the .cpp
//
// A field may be a number, bool, string, key, vector, reference, list of these, or a plain
// record (platform/detail/FieldCodec.h says how a record lists its fields).

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/Behaviour.h"
#include "platform/detail/FieldCodec.h"

namespace horde {

enum class FieldUse { Designer, State };

struct FieldInfo {
  std::string name;
  std::string heading;  // the designer heading standing at this field; empty for none
  FieldUse use = FieldUse::Designer;
  std::function<void*(Behaviour&)> address;
  void (*load)(void* field, detail::FieldIn&) = nullptr;
  void (*dump)(const void* field, detail::FieldOut&) = nullptr;
  void (*copy)(void* dst, const void* src, const detail::Remap&) = nullptr;
};

struct OperationInfo {
  std::string name;
  bool takes_int = false;
  std::function<void(Behaviour&, int)> call;
};

struct ClassInfo {
  std::string name;
  std::type_index type = typeid(void);
  std::function<std::unique_ptr<Behaviour>()> create;
  std::vector<FieldInfo> fields;
  std::vector<OperationInfo> operations;
  /// A level controller's weapon slot keys in slot order, and the key of the slot selected
  /// now: the mouse wheel steps through them and the help page lists them. Empty otherwise.
  std::vector<Key> slot_keys;
  std::function<Key(const Behaviour&)> selected_slot;

  const FieldInfo* field(std::string_view n) const;
  const OperationInfo* operation(std::string_view n) const;
};

template <class C>
class ClassBuilder {
 public:
  explicit ClassBuilder(ClassInfo& info) : info_(info) {}

  /// The designer heading that stands at the next field.
  ClassBuilder& heading(std::string_view text) {
    pending_heading_ = text;
    return *this;
  }
  /// A designer-set field: the scene may give it a value.
  template <class T>
  ClassBuilder& field(std::string_view name, T C::*member) {
    return add(name, member, FieldUse::Designer);
  }
  /// A state field: the class sets it; dumped, not loaded from scenes.
  template <class T>
  ClassBuilder& state(std::string_view name, T C::*member) {
    return add(name, member, FieldUse::State);
  }
  /// Declares the class a level controller with these weapon slot keys, in slot order, and
  /// the field that holds the key of the slot selected last.
  ClassBuilder& weapon_slots(Key C::*selected, std::span<const Key> keys) {
    info_.slot_keys.assign(keys.begin(), keys.end());
    info_.selected_slot = [selected](const Behaviour& b) { return static_cast<const C&>(b).*selected; };
    return *this;
  }
  ClassBuilder& operation(std::string_view name, void (C::*fn)()) {
    info_.operations.push_back({std::string(name), false, [fn](Behaviour& b, int) { (static_cast<C&>(b).*fn)(); }});
    return *this;
  }
  ClassBuilder& operation(std::string_view name, void (C::*fn)(int)) {
    info_.operations.push_back({std::string(name), true, [fn](Behaviour& b, int v) { (static_cast<C&>(b).*fn)(v); }});
    return *this;
  }

 private:
  template <class T>
  ClassBuilder& add(std::string_view name, T C::*member, FieldUse use) {
    using Codec = detail::Codec<T>;
    FieldInfo f;
    f.name = name;
    f.heading = std::move(pending_heading_);
    pending_heading_.clear();
    f.use = use;
    f.address = [member](Behaviour& b) -> void* { return &(static_cast<C&>(b).*member); };
    f.load = [](void* p, detail::FieldIn& in) { Codec::load(in, *static_cast<T*>(p)); };
    f.dump = [](const void* p, detail::FieldOut& out) { Codec::dump(out, *static_cast<const T*>(p)); };
    f.copy = [](void* d, const void* s, const detail::Remap& m) {
      Codec::copy(*static_cast<T*>(d), *static_cast<const T*>(s), m);
    };
    info_.fields.push_back(std::move(f));
    return *this;
  }
  ClassInfo& info_;
  std::string pending_heading_;
};

/// Every behaviour class of the program, by name.
class ClassRegistry {
 public:
  static ClassRegistry& instance();
  const ClassInfo* find(std::string_view name) const;
  const ClassInfo& info_of(const Behaviour& b) const;
  std::vector<const ClassInfo*> all() const;

  template <class C>
  bool add(std::string_view name) {
    auto info = std::make_unique<ClassInfo>();
    info->name = name;
    info->type = typeid(C);
    info->create = [] { return std::make_unique<C>(); };
    ClassBuilder<C> builder(*info);
    C::describe(builder);
    return insert(std::move(info));
  }

 private:
  bool insert(std::unique_ptr<ClassInfo> info);
  std::vector<std::unique_ptr<ClassInfo>> classes_;
};

/// Inside a behaviour class: its registered name.
#define HORDE_BEHAVIOUR(Class)                          \
 public:                                                \
  static constexpr std::string_view kTypeName = #Class; \
  std::string_view class_name() const override { return kTypeName; }

/// In one .cpp file: registers the class at start-up.
#define HORDE_REGISTER(Class) \
  [[maybe_unused]] static const bool horde_registered_##Class = ::horde::ClassRegistry::instance().add<Class>(#Class)

}  // namespace horde
