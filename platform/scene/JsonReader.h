#pragma once
// Strict reading of one JSON object of a scene file: every key must be known, every value of
// the right type; a fault names the file, the object and the field.

#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "platform/Keys.h"
#include "platform/Math.h"
#include "scene/Fields.h"

namespace horde {

class JsonReader {
 public:
  JsonReader(const nlohmann::json& j, LoadContext context, std::string what);

  bool has(const std::string& key) const { return j_.contains(key); }
  const nlohmann::json* raw(const std::string& key);
  LoadContext context_for(const std::string& key) const;
  [[noreturn]] void fail(const std::string& key, const std::string& message) const;

  void read(const std::string& key, float& v);
  void read(const std::string& key, int& v);
  void read(const std::string& key, bool& v);
  void read(const std::string& key, std::string& v);
  void read(const std::string& key, Vec3& v);
  void read(const std::string& key, std::vector<std::string>& v);
  void read_non_negative(const std::string& key, float& v);
  void read_positive(const std::string& key, float& v);
  /// A value within [low, high]; the message names both bounds.
  void read_between(const std::string& key, float& v, float low, float high);
  void read_between(const std::string& key, int& v, int low, int high);
  std::string required_string(const std::string& key);

  /// Fails on any key that was not read.
  void finish() const;
  const LoadContext& context() const { return context_; }

 private:
  const nlohmann::json& j_;
  LoadContext context_;
  std::string what_;
  std::set<std::string> used_;
};

}  // namespace horde
