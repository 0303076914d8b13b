#pragma once
// The JSON side of the registries' field codecs: values read from scene files and written to
// state dumps. Dumps are ordered JSON objects, so that they list fields as declared.

#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Registry.h"
#include "scene/SceneLoadError.h"

namespace horde {

struct SoundClip;

/// Text from a file made safe to echo on one terminal line: control characters, the C1 range
/// and bytes that are not UTF-8 come out as escapes (\n, \x1b), and text longer than `limit`
/// bytes keeps its start and its end around a mark saying how much was cut.
std::string printable(std::string_view text, std::size_t limit);

/// Where a value being loaded comes from, for messages: file, object, field.
struct LoadContext {
  std::string file;
  std::string object;
  std::string field;
  std::filesystem::path directory;  // of the file being read: content files are found from it
  std::function<SceneObject*(const std::string&)> find_object;
  /// The scene file's clip table, by name; nullptr for a name it does not hold.
  std::function<std::shared_ptr<const SoundClip>(const std::string&)> find_clip;

  /// Every piece is echoed through printable(): names and keys come from the file.
  [[noreturn]] void fail(const std::string& message) const {
    std::string where = printable(file, 300);
    if (!object.empty()) where += ": object '" + printable(object, 120) + "'";
    if (!field.empty()) where += ", field '" + printable(field, 120) + "'";
    throw SceneLoadError(where + ": " + printable(message, 300));
  }
};

namespace detail {

class FieldIn {
 public:
  FieldIn(const nlohmann::json& value, const LoadContext& context) : value_(value), context_(context) {}
  const nlohmann::json& value() const { return value_; }
  const LoadContext& context() const { return context_; }
  [[noreturn]] void fail(const std::string& message) const { context_.fail(message); }

 private:
  const nlohmann::json& value_;
  const LoadContext& context_;
};

class FieldOut {
 public:
  explicit FieldOut(nlohmann::ordered_json& value) : value_(value) {}
  nlohmann::ordered_json& value() { return value_; }

 private:
  nlohmann::ordered_json& value_;
};

/// A JSON number as a float, or nothing for a non-number or a number past a float's range
/// (1e39 would become infinity): a scene never hands the game an infinite value.
std::optional<float> float_of(const nlohmann::json& j);
/// A JSON integer that fits in 32 bits, or nothing (4294967304 must not load as 8).
std::optional<std::int32_t> int32_of(const nlohmann::json& j);
/// A value quoted in a message, cut short: a fault in a large value should not fill the screen.
std::string brief(const nlohmann::json& j);

/// A float as JSON in its shortest round-trip form (0.1f dumps as 0.1, not 0.10000000149).
nlohmann::ordered_json float_json(float v);
nlohmann::ordered_json vec3_json(Vec3 v);

}  // namespace detail
}  // namespace horde
