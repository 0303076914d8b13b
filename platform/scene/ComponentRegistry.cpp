/*
 * Supplies the value rules that component declarations attach to their fields, and finds and
 * copies components through those declarations. A rule factory returns the words that describe the
 * rule and a function run on a loaded value; an empty string from that function means the value
 * passes. Lookups walk the declared types and fields by name. A spawn copy starts at
 * copy_declared, finds the original's type in the one shared registry and lets that type's info
 * create and fill a new component.
 */
#include "scene/ComponentRegistry.h"

#include <cstdio>
#include <cstdlib>

#include "scene/Fields.h"

namespace horde {

namespace {
// %g keeps six significant digits: 0.25 prints as 0.25 and 1234567 as 1.23457e+06, well within the
// 32 characters.
std::string number(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}
}  // namespace

Rule<float> non_negative() {
  return {"not negative", [](const float& v) { return v < 0.0f ? "must not be negative, got " + number(v) : ""; }};
}
Rule<float> positive() {
  // Testing for the allowed side also refuses NaN, for which v > 0 is false.
  return {"greater than 0", [](const float& v) { return v > 0.0f ? "" : "must be greater than 0, got " + number(v); }};
}
Rule<Vec3> non_negative_components() {
  return {"no part negative", [](const Vec3& v) {
            return v.x < 0.0f || v.y < 0.0f || v.z < 0.0f ? std::string("must not be negative") : std::string();
          }};
}
Rule<Vec3> unit_channels() {
  return {"each 0 to 1", [](const Vec3& v) {
            for (int i = 0; i < 3; ++i) {
              if (!(v[i] >= 0.0f && v[i] <= 1.0f)) return std::string("each channel must be between 0 and 1");
            }
            return std::string();
          }};
}
Rule<int> in_range(int low, int high) {
  // Built once so that description and message agree: in_range(0, 31) reads "0 to 31", and a value
  // of 32 gives "must be 0 to 31".
  const std::string text = std::to_string(low) + " to " + std::to_string(high);
  return {text, [low, high, text](const int& v) { return v < low || v > high ? "must be " + text : std::string(); }};
}
Rule<float> between(float low, float high) {
  char text[64];
  std::snprintf(text, sizeof text, "%g to %g", low, high);
  return {text, [low, high, t = std::string(text)](const float& v) {
            return v >= low && v <= high ? std::string() : "must be " + t + ", got " + number(v);
          }};
}
Rule<int> at_least(int low) {
  return {"at least " + std::to_string(low),
          [low](const int& v) { return v < low ? "must be at least " + std::to_string(low) : std::string(); }};
}
Rule<int> at_most(int high) {
  return {"at most " + std::to_string(high), [high](const int& v) {
            return v > high ? "must be at most " + std::to_string(high) + ", got " + std::to_string(v) : std::string();
          }};
}
Rule<float> at_most(float high, std::string unit) {
  char text[64];
  std::snprintf(text, sizeof text, "at most %g%s%s", high, unit.empty() ? "" : " ", unit.c_str());
  return {text, [high, t = std::string(text)](const float& v) {
            return v <= high ? std::string() : "must be " + t + ", got " + number(v);
          }};
}
Rule<Vec3> each_at_most(float high, std::string unit) {
  char text[64];
  std::snprintf(text, sizeof text, "each at most %g%s%s", high, unit.empty() ? "" : " ", unit.c_str());
  return {text, [high, t = std::string(text)](const Vec3& v) {
            return v.x <= high && v.y <= high && v.z <= high ? std::string() : "must be " + t;
          }};
}
Rule<float> between_exclusive(float low, float high, std::string unit) {
  char bounds[64];
  std::snprintf(bounds, sizeof bounds, "between %g and %g", low, high);
  std::string text = bounds + (unit.empty() ? "" : " " + unit);
  return {"strictly " + text,
          [low, high, text](const float& v) { return v > low && v < high ? std::string() : "must be " + text; }};
}

const ComponentField* ComponentInfo::field(std::string_view key) const {
  for (const auto& f : fields) {
    if (f.name == key) return &f;
  }
  return nullptr;
}

std::unique_ptr<Component> ComponentInfo::copy(const Component& original) const {
  std::unique_ptr<Component> c = create();
  for (const ComponentField& f : fields) {
    // Fields declared with state() have no copy function, and calling an empty std::function
    // throws, so they are skipped and the new component keeps its own initial value.
    if (f.loaded) f.copy(*c, original);
  }
  // Runs last because the hook builds derived state from the fields just copied.
  if (copied) copied(*c, original);
  return c;
}

const ComponentInfo* ComponentRegistry::find(std::string_view name) const {
  for (const auto& t : types_) {
    if (t->name == name) return t.get();
  }
  return nullptr;
}

const ComponentInfo& ComponentRegistry::info_of(const Component& c) const {
  const ComponentInfo* info = find(c.type_name());
  if (!info) {
    std::fprintf(stderr, "horde: component type '%.*s' is not declared in scene/ComponentTypes.cpp\n",
                 static_cast<int>(c.type_name().size()), c.type_name().data());
    std::abort();
  }
  return *info;
}

const ComponentRegistry& ComponentRegistry::instance() {
  // Built on the first call; the language runs this initialization once even with several threads,
  // and the registry is const from then on.
  static const ComponentRegistry registry;
  return registry;
}

namespace detail {

std::unique_ptr<Component> copy_declared(const Component& original) {
  return ComponentRegistry::instance().info_of(original).copy(original);
}

void fail_field(FieldIn& in, const std::string& message) { in.fail(message); }

void load_choice(FieldIn& in, std::string_view key, std::string& name, const std::vector<std::string>& names) {
  // The word stays in `name` for the caller, which maps it to its enum value; a word outside the
  // list fails with the choices joined by commas.
  load(in, name);
  for (const auto& n : names) {
    if (n == name) return;
  }
  std::string list;
  for (const auto& n : names) list += (list.empty() ? "" : ", ") + n;
  in.fail("unknown " + std::string(key) + " '" + name + "' (" + list + ")");
}

}  // namespace detail
}  // namespace horde
