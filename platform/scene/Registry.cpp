/*
 * Keeps the process-wide table of behaviour classes and converts field values between JSON and
 * memory. A load function checks type and range before it stores, and reports faults through
 * FieldIn, whose context gives the place; a dump function writes its value into FieldOut. Lists
 * and records hand their elements to callbacks, on loading with the field path extended.
 * References are found by object name on load, and pointed at the matching parts of the copy when
 * a subtree is copied.
 */
#include "platform/Registry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "hooks/SceneObjectAccess.h"
#include "platform/ImageEffect.h"
#include "scene/Fields.h"
#include "text/NumberText.h"

namespace horde {

// Linear search for the first match, null if there is none. The result points into fields, so it
// holds as long as that vector is not changed.
const FieldInfo* ClassInfo::field(std::string_view n) const {
  for (const auto& f : fields) {
    if (f.name == n) return &f;
  }
  return nullptr;
}

const OperationInfo* ClassInfo::operation(std::string_view n) const {
  for (const auto& o : operations) {
    if (o.name == n) return &o;
  }
  return nullptr;
}

// The registry is built on the first call, so classes may register during static initialisation
// whatever order the source files are initialised in.
ClassRegistry& ClassRegistry::instance() {
  static ClassRegistry registry;
  return registry;
}

// A name already taken ends the process, so true is the one value a caller can see.
bool ClassRegistry::insert(std::unique_ptr<ClassInfo> info) {
  if (find(info->name)) {
    std::fprintf(stderr, "horde: behaviour class '%s' registered twice\n", info->name.c_str());
    std::abort();
  }
  classes_.push_back(std::move(info));
  return true;
}

// Entries are held through pointers, so a ClassInfo stays where it is when classes_ grows.
const ClassInfo* ClassRegistry::find(std::string_view name) const {
  for (const auto& c : classes_) {
    if (c->name == name) return c.get();
  }
  return nullptr;
}

const ClassInfo& ClassRegistry::info_of(const Behaviour& b) const {
  const ClassInfo* info = find(b.class_name());
  if (!info) {
    // A string_view need not end in a NUL, hence the explicit length in the format.
    std::fprintf(stderr, "horde: behaviour class '%.*s' is not registered\n", static_cast<int>(b.class_name().size()),
                 b.class_name().data());
    std::abort();
  }
  return *info;
}

std::vector<const ClassInfo*> ClassRegistry::all() const {
  std::vector<const ClassInfo*> out;
  for (const auto& c : classes_) out.push_back(c.get());
  return out;
}

namespace detail {

// Goes through the decimal text, because a float widened to double shows its rounding: 0.1f would
// be written as 0.10000000149011612.
nlohmann::ordered_json float_json(float v) {
  return std::strtod(text::float_text(v).c_str(), nullptr);
}

nlohmann::ordered_json vec3_json(Vec3 v) {
  return nlohmann::ordered_json::array({float_json(v.x), float_json(v.y), float_json(v.z)});
}

std::optional<float> float_of(const nlohmann::json& j) {
  if (!j.is_number()) return std::nullopt;
  const double d = j.get<double>();
  // The negated comparison refuses NaN as well as infinities and values past the float range, such
  // as 1e39. The test must come before the cast, which is undefined for a finite double out of
  // range.
  if (!(std::fabs(d) <= std::numeric_limits<float>::max())) return std::nullopt;
  return static_cast<float>(d);
}

// Unsigned values are tested in their own type first: read as a signed 64-bit integer,
// 18446744073709551615 would turn into -1 and pass. A number written as 3.0 is a floating-point
// value to the JSON library and gives nothing.
std::optional<std::int32_t> int32_of(const nlohmann::json& j) {
  if (j.is_number_unsigned()) {
    const auto u = j.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(INT32_MAX)) return std::nullopt;
    return static_cast<std::int32_t>(u);
  }
  if (!j.is_number_integer()) return std::nullopt;
  const auto wide = j.get<std::int64_t>();
  if (wide < INT32_MIN || wide > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(wide);
}

std::string brief(const nlohmann::json& j) {
  constexpr std::size_t kLongest = 80;
  // The replace handler keeps dump from throwing on invalid UTF-8, which would hide the message
  // being built.
  std::string text = j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  if (text.size() > kLongest) text = text.substr(0, kLongest) + "...";
  return text;
}

void load(FieldIn& in, float& v) {
  const auto f = float_of(in.value());
  if (!f) {
    if (in.value().is_number()) in.fail("number past a 32-bit float's range: " + brief(in.value()));
    in.fail("expected a number, got " + brief(in.value()));
  }
  v = *f;
}
void load(FieldIn& in, std::int32_t& v) {
  const auto& j = in.value();
  if (!j.is_number_integer()) in.fail("expected an integer, got " + brief(j));
  const auto i = int32_of(j);
  if (!i) in.fail("integer out of range (a 32-bit integer): " + brief(j));
  v = *i;
}
void load(FieldIn& in, bool& v) {
  if (!in.value().is_boolean()) in.fail("expected true or false, got " + brief(in.value()));
  v = in.value().get<bool>();
}
void load(FieldIn& in, std::string& v) {
  if (!in.value().is_string()) in.fail("expected a string, got " + brief(in.value()));
  v = in.value().get<std::string>();
}
// Accepts null for no key, a key name, or an integer code. The code is the form dump writes, and
// is cast as it stands.
void load(FieldIn& in, Key& v) {
  const auto& j = in.value();
  if (j.is_null()) {
    v = Key::None;
  } else if (j.is_string()) {
    auto key = parse_key(j.get<std::string>());
    if (!key) in.fail("unknown key " + brief(j));
    v = *key;
  } else if (auto code = int32_of(j)) {
    v = static_cast<Key>(*code);
  } else {
    in.fail("expected a key name or code, got " + brief(j));
  }
}
void load(FieldIn& in, Vec3& v) {
  const auto& j = in.value();
  if (!j.is_array() || j.size() != 3 || !j[0].is_number() || !j[1].is_number() || !j[2].is_number()) {
    in.fail("expected [x, y, z], got " + brief(j));
  }
  for (int i = 0; i < 3; ++i) {
    const auto f = float_of(j[i]);
    if (!f) in.fail("number past a 32-bit float's range: " + brief(j));
    v[i] = *f;
  }
}

void dump(FieldOut& out, float v) { out.value() = float_json(v); }
void dump(FieldOut& out, std::int32_t v) { out.value() = v; }
void dump(FieldOut& out, bool v) { out.value() = v; }
void dump(FieldOut& out, const std::string& v) { out.value() = v; }
void dump(FieldOut& out, Key v) { out.value() = static_cast<int>(v); }
void dump(FieldOut& out, Vec3 v) { out.value() = vec3_json(v); }

// A plain string "Door" means the same as {"object": "Door"} with index 0. The index is passed to
// resolve to pick among several targets on the same object. The reference is emptied first, so
// null in the file also clears a default.
void load_ref(FieldIn& in, RefBase& ref, std::string_view type, Resolve resolve) {
  const auto& j = in.value();
  ref.reset();
  if (j.is_null()) return;  // left empty: a missing reference at run time, not a load error
  std::string name;
  std::size_t index = 0;
  if (j.is_string()) {
    name = j.get<std::string>();
  } else if (j.is_object() && j.contains("object") && j["object"].is_string()) {
    name = j["object"].get<std::string>();
    for (auto it = j.begin(); it != j.end(); ++it) {
      if (it.key() != "object" && it.key() != "index")
        in.fail("unknown reference key '" + it.key() + "' (object, index)");
    }
    if (j.contains("index")) {
      const auto i = int32_of(j["index"]);
      if (!i || *i < 0) in.fail("reference index must be a non-negative integer");
      index = static_cast<std::size_t>(*i);
    }
  } else {
    in.fail("expected an object name, {\"object\": NAME, \"index\": N} or null, got " + brief(j));
  }
  SceneObject* object = in.context().find_object(name);
  if (!object) in.fail("no object named '" + name + "'");
  void* target = resolve(*object, index);
  if (!target) {
    in.fail("object '" + name + "' has no " + std::string(type) + (index ? " number " + std::to_string(index) : ""));
  }
  // Holds the owner weakly, so a reference does not keep its object alive.
  ref = RefBase(object->weak_from_this(), target);
}

// Writes the owner's id and not its name, since several objects may share a name.
void dump_ref(FieldOut& out, const RefBase& ref, std::string_view type) {
  SceneObject* owner = ref.owner();
  if (!owner) {
    out.value() = nullptr;
    return;
  }
  out.value() = {{"object", owner->id()}};
  if (type != "object") out.value()["component"] = std::string(type);
}

void copy_ref(RefBase& dst, const RefBase& src, const Remap& remap) {
  SceneObject* owner = src.owner();
  if (!owner) {
    dst.reset();
    return;
  }
  SceneObject* mapped = remap.object(owner);
  // The remap returns an object outside the copied subtree unchanged, and the reference then stays
  // on the original target. For one inside, the target's index within its owner picks the part of
  // the copy at the same index, so the copy's components and behaviours must already exist in the
  // same order.
  if (mapped == owner) {
    dst = src;
    return;
  }
  // A reference into the copied subtree points to the copy's counterpart.
  void* target = SceneObjectAccess::target_at(*mapped, SceneObjectAccess::index_of(*owner, src.raw_target()));
  dst = RefBase(mapped->weak_from_this(), target);
}

// Null counts as an empty list. The target is resized before the first element loads, so item can
// fill it by index.
void load_list(FieldIn& in, const std::function<void(std::size_t)>& resize,
               const std::function<void(FieldIn&, std::size_t)>& item) {
  const auto& j = in.value();
  if (j.is_null()) {
    resize(0);
    return;
  }
  if (!j.is_array()) in.fail("expected a list, got " + brief(j));
  resize(j.size());
  for (std::size_t i = 0; i < j.size(); ++i) {
    // A fresh copy of the context for each element keeps the suffixes from piling up: the third
    // entry of "waves" is "waves[2]", not "waves[0][1][2]".
    LoadContext context = in.context();
    context.field += "[" + std::to_string(i) + "]";
    FieldIn element(j[i], context);
    item(element, i);
  }
}

void dump_material(FieldOut& out, const Material* m) {
  if (!m) {
    out.value() = nullptr;
    return;
  }
  // Not its serial: a replay in another process counts materials from elsewhere.
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  // The "floats" member comes into being with the first value, so a material without floats is
  // written as {}.
  for (const auto& [name, value] : m->floats()) j["floats"][name] = float_json(value);
  out.value() = std::move(j);
}

void load_record(FieldIn& in, std::string_view record, const std::vector<RecordField>& fields) {
  const auto& j = in.value();
  if (!j.is_object())
    in.fail("expected a " + std::string(record) + " {" +
            [&] {
              std::string keys;
              for (const auto& f : fields) keys += (keys.empty() ? "" : ", ") + std::string(f.name);
              return keys;
            }() +
            "}, got " + j.dump());
  // Walks the keys of the JSON, not the list of fields: a field the JSON leaves out keeps the
  // value it had, and an unknown key is a fault.
  for (auto it = j.begin(); it != j.end(); ++it) {
    const auto f =
        std::find_if(fields.begin(), fields.end(), [&](const RecordField& rf) { return rf.name == it.key(); });
    if (f == fields.end()) in.fail("a " + std::string(record) + " has no field '" + it.key() + "'");
    LoadContext context = in.context();
    context.field += "." + it.key();
    FieldIn element(it.value(), context);
    f->load(element);
  }
}

void dump_record(FieldOut& out, const std::vector<RecordField>& fields) {
  out.value() = nlohmann::ordered_json::object();
  for (const auto& f : fields) {
    nlohmann::ordered_json value;
    FieldOut e(value);
    f.dump(e);
    out.value()[std::string(f.name)] = std::move(value);
  }
}

void dump_list(FieldOut& out, std::size_t count, const std::function<void(FieldOut&, std::size_t)>& item) {
  // Starting from an array makes a count of 0 write [] and not null.
  out.value() = nlohmann::ordered_json::array();
  for (std::size_t i = 0; i < count; ++i) {
    nlohmann::ordered_json element;
    FieldOut e(element);
    item(e, i);
    out.value().push_back(std::move(element));
  }
}

}  // namespace detail
}  // namespace horde
