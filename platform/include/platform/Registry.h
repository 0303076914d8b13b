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

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "platform/Behaviour.h"
#include "platform/Keys.h"
#include "platform/Math.h"
#include "platform/Ref.h"

namespace horde {

namespace detail {
class FieldIn;   // a scene-file value being loaded (platform-internal)
class FieldOut;  // a dump value being written (platform-internal)

/// Maps objects of a spawn template's subtree to their copies.
struct Remap {
  std::function<SceneObject*(SceneObject*)> object;
};

// Primitive codecs, defined in the platform.
void load(FieldIn&, float&);
void load(FieldIn&, std::int32_t&);
void load(FieldIn&, bool&);
void load(FieldIn&, std::string&);
void load(FieldIn&, Key&);
void load(FieldIn&, Vec3&);
void dump(FieldOut&, float);
void dump(FieldOut&, std::int32_t);
void dump(FieldOut&, bool);
void dump(FieldOut&, const std::string&);
void dump(FieldOut&, Key);
void dump(FieldOut&, Vec3);
using Resolve = void* (*)(SceneObject&, std::size_t index);
void load_ref(FieldIn&, RefBase&, std::string_view type, Resolve resolve);
void dump_ref(FieldOut&, const RefBase&, std::string_view type);
void copy_ref(RefBase& dst, const RefBase& src, const Remap&);
void load_list(FieldIn&, const std::function<void(std::size_t count)>& resize,
               const std::function<void(FieldIn&, std::size_t)>& item);
void dump_list(FieldOut&, std::size_t count, const std::function<void(FieldOut&, std::size_t)>& item);

/// One field of a plain record (see Record below), as its codec reads and writes it.
struct RecordField {
  std::string_view name;
  std::function<void(FieldIn&)> load;
  std::function<void(FieldOut&)> dump;
};
void load_record(FieldIn&, std::string_view record, const std::vector<RecordField>& fields);
void dump_record(FieldOut&, const std::vector<RecordField>& fields);

template <class T>
void* resolve_target(SceneObject& object, std::size_t index) {
  return object.find<T>(index);
}

template <class T>
struct Codec {
  static void load(FieldIn& in, T& v) { detail::load(in, v); }
  static void dump(FieldOut& out, const T& v) { detail::dump(out, v); }
  static void copy(T& dst, const T& src, const Remap&) { dst = src; }
};
template <class T>
struct Codec<Ref<T>> {
  static void load(FieldIn& in, Ref<T>& v) { load_ref(in, v, ref_type_name<T>(), &resolve_target<T>); }
  static void dump(FieldOut& out, const Ref<T>& v) { dump_ref(out, v, ref_type_name<T>()); }
  static void copy(Ref<T>& dst, const Ref<T>& src, const Remap& m) { copy_ref(dst, src, m); }
};
template <class T>
struct Codec<std::vector<T>> {
  static void load(FieldIn& in, std::vector<T>& v) {
    load_list(
        in, [&](std::size_t n) { v.resize(n); }, [&](FieldIn& e, std::size_t i) { Codec<T>::load(e, v[i]); });
  }
  static void dump(FieldOut& out, const std::vector<T>& v) {
    dump_list(out, v.size(), [&](FieldOut& e, std::size_t i) { Codec<T>::dump(e, v[i]); });
  }
  static void copy(std::vector<T>& dst, const std::vector<T>& src, const Remap& m) {
    dst.resize(src.size());
    for (std::size_t i = 0; i < src.size(); ++i) Codec<T>::copy(dst[i], src[i], m);
  }
};
/// A plain record a designer fills in inside a behaviour's field (a list entry with a name and
/// a value): it names itself with `kRecordName` and lists its fields, in declared order, with
///   template <class R, class F> static void fields(R& record, F&& field) { field("value", record.value); ... }
/// In a scene file it is an object of those keys; keys left out keep their defaults.
template <class T>
concept Record = requires {
  T::kRecordName;
};

template <Record T>
struct Codec<T> {
  static void load(FieldIn& in, T& v) {
    std::vector<RecordField> fs;
    T::fields(v, [&](std::string_view name, auto& member) {
      using M = std::remove_cvref_t<decltype(member)>;
      fs.push_back({name, [&member](FieldIn& f) { Codec<M>::load(f, member); }, {}});
    });
    load_record(in, T::kRecordName, fs);
  }
  static void dump(FieldOut& out, const T& v) {
    std::vector<RecordField> fs;
    T::fields(v, [&](std::string_view name, const auto& member) {
      using M = std::remove_cvref_t<decltype(member)>;
      fs.push_back({name, {}, [&member](FieldOut& f) { Codec<M>::dump(f, member); }});
    });
    dump_record(out, fs);
  }
  static void copy(T& dst, const T& src, const Remap&) { dst = src; }
};

template <class T>
struct Codec<RefList<T>> {
  static void load(FieldIn& in, RefList<T>& v) { Codec<std::vector<Ref<T>>>::load(in, v.items()); }
  static void dump(FieldOut& out, const RefList<T>& v) { Codec<std::vector<Ref<T>>>::dump(out, v.items()); }
  static void copy(RefList<T>& dst, const RefList<T>& src, const Remap& m) {
    Codec<std::vector<Ref<T>>>::copy(dst.items(), src.items(), m);
  }
};
}  // namespace detail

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
