#include "scene/JsonFile.h"

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace horde {

namespace {

using Json = nlohmann::json;

// One pass of events over the text before the tree is built: it needs no recursion, and it knows
// where it is, so a fault is named by the scene object that holds it.
class Checker {
 public:
  explicit Checker(LoadContext context) : context_(std::move(context)) {}

  bool null() { return element(); }
  bool boolean(bool) { return element(); }
  bool number_integer(Json::number_integer_t) { return element(); }
  bool number_unsigned(Json::number_unsigned_t) { return element(); }
  bool number_float(Json::number_float_t, const Json::string_t&) { return element(); }
  bool binary(Json::binary_t&) { return element(); }
  bool string(Json::string_t& s) {
    if (!levels_.empty() && !levels_.back().array && levels_.back().scene_object && levels_.back().key == "name" &&
        levels_.back().name.empty()) {
      levels_.back().name = s;
    }
    return element();
  }
  bool start_object(std::size_t) { return open(false); }
  bool start_array(std::size_t) { return open(true); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  bool key(Json::string_t& k) {
    Level& top = levels_.back();
    top.key = k;
    if (!top.keys.insert(k).second) {
      fail_here("the key '" + k + "' appears twice in one object; each key may appear once");
      return false;
    }
    return true;
  }
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& e) {
    std::string what = e.what();
    // The library's own prefix ("[json.exception.parse_error.101] ") says nothing to a player.
    if (auto bracket = what.find("] "); what.rfind("[json.exception", 0) == 0 && bracket != std::string::npos) {
      what = what.substr(bracket + 2);
    }
    if (e.id == 406) what = "a number too large to hold (" + what + ")";
    // The value that failed was not begun: count it, so that the place names it.
    element();
    fail_here("not valid JSON at byte " + std::to_string(position) + ": " + what);
    return false;
  }

  /// The first fault, as a full message; empty when the text is sound.
  const std::string& error() const { return error_; }

 private:
  struct Level {
    bool array = false;
    std::size_t count = 0;  // elements begun so far (arrays)
    std::string key;        // the key being read (objects)
    std::set<std::string> keys;
    bool scene_object = false;  // an entry of "objects" or of an object's "children"
    std::string name;           // its "name", once read
  };

  bool element() {
    if (!levels_.empty() && levels_.back().array) ++levels_.back().count;
    return true;
  }

  bool open(bool array) {
    element();
    if (levels_.size() >= kMaxJsonNesting) {
      fail_here("values nested more than " + std::to_string(kMaxJsonNesting) + " levels deep");
      return false;
    }
    Level level;
    level.array = array;
    const std::size_t n = levels_.size();
    if (!array && n >= 2 && levels_[n - 1].array && !levels_[n - 2].array) {
      const Level& holder = levels_[n - 2];
      level.scene_object = (n == 2 && holder.key == "objects") || (holder.scene_object && holder.key == "children");
    }
    levels_.push_back(std::move(level));
    return true;
  }

  bool close() {
    levels_.pop_back();
    return true;
  }

  // Names the innermost scene object around the current place, and the path below it.
  void fail_here(const std::string& message) {
    LoadContext c = context_;
    std::size_t from = 0;
    for (std::size_t i = 0; i < levels_.size(); ++i) {
      if (!levels_[i].scene_object) continue;
      from = i;
      c.object = levels_[i].name.empty() ? path(0, i) : levels_[i].name;
    }
    c.field = path(c.object.empty() ? 0 : from, levels_.size());
    constexpr std::size_t kLongest = 60;  // a path through deep nesting would fill the screen
    if (c.field.size() > kLongest) c.field = c.field.substr(0, kLongest) + "...";
    try {
      c.fail(message);
    } catch (const SceneLoadError& e) {
      error_ = e.what();
    }
  }

  // The keys and indices leading from level `from` to level `to`, as "components[0].size".
  std::string path(std::size_t from, std::size_t to) const {
    std::string p;
    for (std::size_t i = from; i < to; ++i) {
      const Level& l = levels_[i];
      if (l.array) {
        p += '[';
        p += std::to_string(l.count ? l.count - 1 : 0);
        p += ']';
      } else if (!l.key.empty()) {
        if (!p.empty()) p += '.';
        p += l.key;
      }
    }
    return p;
  }

  LoadContext context_;
  std::vector<Level> levels_;
  std::string error_;
};

}  // namespace

Json parse_json_text(const std::string& text, const LoadContext& context) {
  Checker checker(context);
  if (!Json::sax_parse(text, &checker) || !checker.error().empty()) {
    throw SceneLoadError(checker.error().empty() ? context.file + ": not valid JSON" : checker.error());
  }
  try {
    return Json::parse(text);
  } catch (const Json::exception& e) {
    // The check above parses the same grammar; kept so that nothing of the library escapes.
    context.fail(std::string("not valid JSON: ") + e.what());
  }
}

Json read_json_file(const std::filesystem::path& file, const LoadContext& context) {
  std::error_code ec;
  const auto status = std::filesystem::status(file, ec);
  if (ec || !std::filesystem::exists(status)) context.fail("no such file");
  if (std::filesystem::is_directory(status)) context.fail("is a directory, not a file");
  if (!std::filesystem::is_regular_file(status)) context.fail("is not a regular file");
  const auto size = std::filesystem::file_size(file, ec);
  if (ec) context.fail("cannot read the file: " + ec.message());
  if (size > kMaxSceneFileBytes) {
    context.fail("the file is " + std::to_string(size) + " bytes, more than the largest accepted, " +
                 std::to_string(kMaxSceneFileBytes) + " bytes");
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) context.fail("cannot open the file");
  std::string text(static_cast<std::size_t>(size), '\0');
  in.read(text.data(), static_cast<std::streamsize>(size));
  if (in.gcount() != static_cast<std::streamsize>(size)) context.fail("cannot read the file");
  return parse_json_text(text, context);
}

}  // namespace horde
