#pragma once
// How the class registry reads, writes and copies each kind of field: the codecs ClassBuilder
// instantiates for a field's type. Not part of what a behaviour calls; it sits on the include
// path only because the templates are instantiated where a class describes its fields. The
// values themselves are read and written inside the platform (FieldIn, FieldOut).

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/Keys.h"
#include "platform/Math.h"
#include "platform/Ref.h"
#include "platform/SceneObject.h"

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

}  // namespace horde
