/*
 * Pulls typed values out of one JSON object and refuses those of the wrong type or range. The
 * reads go through raw, which notes the key as used; finish then compares the object's keys with
 * those notes, so it has to come after the last read. An absent key leaves the caller's variable
 * as it was, which is how defaults work. The JSON is held by reference and must outlive the
 * reader.
 */
#include "scene/JsonReader.h"

#include <cstdio>

namespace horde {

JsonReader::JsonReader(const nlohmann::json& j, LoadContext context, std::string what)
    : j_(j), context_(std::move(context)), what_(std::move(what)) {
  if (!j_.is_object()) context_.fail(what_ + " must be a JSON object, got " + detail::brief(j_));
}

LoadContext JsonReader::context_for(const std::string& key) const {
  LoadContext c = context_;
  // Readers for nested objects build a dotted path: field "spawn" with key "delay" becomes
  // "spawn.delay".
  c.field = c.field.empty() ? key : c.field + "." + key;
  return c;
}

void JsonReader::fail(const std::string& key, const std::string& message) const { context_for(key).fail(message); }

// Notes the key even when it is absent. A key present with the value null gives a non-null
// pointer, so the typed reads refuse it rather than keep the default.
const nlohmann::json* JsonReader::raw(const std::string& key) {
  used_.insert(key);
  auto it = j_.find(key);
  return it == j_.end() ? nullptr : &*it;
}

void JsonReader::read(const std::string& key, float& v) {
  if (auto* j = raw(key)) {
    const auto f = detail::float_of(*j);
    // float_of gives nothing both for a non-number and for one such as 1e39; this test tells the
    // two messages apart.
    if (!f && j->is_number()) fail(key, "number past a 32-bit float's range: " + detail::brief(*j));
    if (!f) fail(key, "expected a number, got " + detail::brief(*j));
    v = *f;
  }
}
void JsonReader::read(const std::string& key, int& v) {
  if (auto* j = raw(key)) {
    if (!j->is_number_integer()) fail(key, "expected an integer, got " + detail::brief(*j));
    const auto i = detail::int32_of(*j);
    if (!i) fail(key, "integer out of range (a 32-bit integer): " + detail::brief(*j));
    v = *i;
  }
}
void JsonReader::read(const std::string& key, bool& v) {
  if (auto* j = raw(key)) {
    if (!j->is_boolean()) fail(key, "expected true or false, got " + detail::brief(*j));
    v = j->get<bool>();
  }
}
void JsonReader::read(const std::string& key, std::string& v) {
  if (auto* j = raw(key)) {
    if (!j->is_string()) fail(key, "expected a string, got " + detail::brief(*j));
    v = j->get<std::string>();
  }
}
void JsonReader::read(const std::string& key, Vec3& v) {
  if (auto* j = raw(key)) {
    if (!j->is_array() || j->size() != 3 || !(*j)[0].is_number() || !(*j)[1].is_number() || !(*j)[2].is_number()) {
      fail(key, "expected [x, y, z], got " + detail::brief(*j));
    }
    for (int i = 0; i < 3; ++i) {
      const auto f = detail::float_of((*j)[i]);
      if (!f) fail(key, "number past a 32-bit float's range: " + detail::brief(*j));
      v[i] = *f;
    }
  }
}
void JsonReader::read(const std::string& key, std::vector<std::string>& v) {
  if (auto* j = raw(key)) {
    if (!j->is_array()) fail(key, "expected a list of strings, got " + detail::brief(*j));
    // A list in the file replaces the default entries instead of adding to them.
    v.clear();
    for (const auto& e : *j) {
      if (!e.is_string()) fail(key, "expected a list of strings, got " + detail::brief(*j));
      v.push_back(e.get<std::string>());
    }
  }
}
void JsonReader::read_non_negative(const std::string& key, float& v) {
  read(key, v);
  if (v < 0.0f) fail(key, "must not be negative, got " + std::to_string(v));
}
// The check runs even if the key is absent, so the caller's default must lie within the bounds
// too. The negated test also refuses NaN.
void JsonReader::read_between(const std::string& key, float& v, float low, float high) {
  read(key, v);
  if (!(v >= low && v <= high)) {
    char bounds[64];
    std::snprintf(bounds, sizeof bounds, "must be %g to %g, got %g", low, high, v);
    fail(key, bounds);
  }
}
void JsonReader::read_between(const std::string& key, int& v, int low, int high) {
  read(key, v);
  if (v < low || v > high)
    fail(key, "must be " + std::to_string(low) + " to " + std::to_string(high) + ", got " + std::to_string(v));
}
void JsonReader::read_positive(const std::string& key, float& v) {
  read(key, v);
  if (!(v > 0.0f)) fail(key, "must be greater than 0, got " + std::to_string(v));
}
std::string JsonReader::required_string(const std::string& key) {
  const nlohmann::json* j = raw(key);
  if (!j) context_.fail(what_ + " needs \"" + key + "\"");
  if (!j->is_string()) fail(key, "expected a string, got " + detail::brief(*j));
  return j->get<std::string>();
}

void JsonReader::finish() const {
  for (auto it = j_.begin(); it != j_.end(); ++it) {
    // Calling has does not count as reading: a key that was merely tested for is still reported
    // here.
    if (!used_.count(it.key())) context_.fail("unknown " + what_ + " field '" + it.key() + "'");
  }
}

}  // namespace horde
