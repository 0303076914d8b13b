#include "scene/JsonReader.h"

namespace horde {

JsonReader::JsonReader(const nlohmann::json& j, LoadContext context, std::string what)
    : j_(j), context_(std::move(context)), what_(std::move(what)) {
  if (!j_.is_object()) context_.fail(what_ + " must be a JSON object, got " + j_.dump());
}

LoadContext JsonReader::context_for(const std::string& key) const {
  LoadContext c = context_;
  c.field = c.field.empty() ? key : c.field + "." + key;
  return c;
}

void JsonReader::fail(const std::string& key, const std::string& message) const { context_for(key).fail(message); }

const nlohmann::json* JsonReader::raw(const std::string& key) {
  used_.insert(key);
  auto it = j_.find(key);
  return it == j_.end() ? nullptr : &*it;
}

void JsonReader::read(const std::string& key, float& v) {
  if (auto* j = raw(key)) {
    if (!j->is_number()) fail(key, "expected a number, got " + j->dump());
    v = j->get<float>();
  }
}
void JsonReader::read(const std::string& key, int& v) {
  if (auto* j = raw(key)) {
    if (!j->is_number_integer()) fail(key, "expected an integer, got " + j->dump());
    v = j->get<int>();
  }
}
void JsonReader::read(const std::string& key, bool& v) {
  if (auto* j = raw(key)) {
    if (!j->is_boolean()) fail(key, "expected true or false, got " + j->dump());
    v = j->get<bool>();
  }
}
void JsonReader::read(const std::string& key, std::string& v) {
  if (auto* j = raw(key)) {
    if (!j->is_string()) fail(key, "expected a string, got " + j->dump());
    v = j->get<std::string>();
  }
}
void JsonReader::read(const std::string& key, Vec3& v) {
  if (auto* j = raw(key)) {
    if (!j->is_array() || j->size() != 3 || !(*j)[0].is_number() || !(*j)[1].is_number() || !(*j)[2].is_number()) {
      fail(key, "expected [x, y, z], got " + j->dump());
    }
    v = Vec3((*j)[0].get<float>(), (*j)[1].get<float>(), (*j)[2].get<float>());
  }
}
void JsonReader::read(const std::string& key, std::vector<std::string>& v) {
  if (auto* j = raw(key)) {
    if (!j->is_array()) fail(key, "expected a list of strings, got " + j->dump());
    v.clear();
    for (const auto& e : *j) {
      if (!e.is_string()) fail(key, "expected a list of strings, got " + j->dump());
      v.push_back(e.get<std::string>());
    }
  }
}
void JsonReader::read_non_negative(const std::string& key, float& v) {
  read(key, v);
  if (v < 0.0f) fail(key, "must not be negative, got " + std::to_string(v));
}
void JsonReader::read_positive(const std::string& key, float& v) {
  read(key, v);
  if (!(v > 0.0f)) fail(key, "must be greater than 0, got " + std::to_string(v));
}
std::string JsonReader::required_string(const std::string& key) {
  const nlohmann::json* j = raw(key);
  if (!j) context_.fail(what_ + " needs \"" + key + "\"");
  if (!j->is_string()) fail(key, "expected a string, got " + j->dump());
  return j->get<std::string>();
}

void JsonReader::finish() const {
  for (auto it = j_.begin(); it != j_.end(); ++it) {
    if (!used_.count(it.key())) context_.fail("unknown " + what_ + " field '" + it.key() + "'");
  }
}

}  // namespace horde
