#include "scene/JsonFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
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
    if (s.find('\0') != std::string::npos) {
      element();
      fail_here("a string holds a NUL character (\\u0000); names, tags and paths cannot");
      return false;
    }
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
    if (k.find('\0') != std::string::npos) {
      fail_here("a key holds a NUL character (\\u0000)");
      return false;
    }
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
    if (checker.error().empty()) context.fail("not valid JSON");
    throw SceneLoadError(checker.error());
  }
  try {
    return Json::parse(text);
  } catch (const Json::exception& e) {
    // The check above parses the same grammar; kept so that nothing of the library escapes.
    context.fail(std::string("not valid JSON: ") + e.what());
  }
}

std::string path_problem(const std::error_code& error) {
  switch (error.value()) {
    case ENOENT:
    case ENOTDIR:
      return "no such file";
    case ELOOP:
      return "the path is a loop of symbolic links";
    case ENAMETOOLONG:
      return "the path is longer than the system allows";
    case EACCES:
      return "permission denied";
    default:
      return "cannot open the file: " + error.message();
  }
}

std::string read_content_file(const std::filesystem::path& file, std::uintmax_t max_bytes, const LoadContext& outer,
                              const std::string& quoted) {
  struct Named {
    const LoadContext& context;
    const std::string& quoted;
    [[noreturn]] void fail(const std::string& message) const {
      context.fail(quoted.empty() ? message : "'" + quoted + "': " + message);
    }
  } context{outer, quoted};
  const std::string& name = file.native();
  if (name.find('\0') != std::string::npos) context.fail("the path holds a NUL character");
  // Not blocking: opening a FIFO for reading would wait for a writer. The checks below run on
  // what was opened, so a file swapped after a look at its name cannot slip past them.
  const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) context.fail(path_problem(std::error_code(errno, std::generic_category())));
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) context.fail("cannot read the file: " + std::string(std::strerror(errno)));
  if (S_ISDIR(st.st_mode)) context.fail("is a directory, not a file");
  if (!S_ISREG(st.st_mode)) context.fail("is not a regular file (a device, a pipe or a socket)");
  const auto too_large = [&](std::uintmax_t bytes, bool at_least) {
    context.fail("the file is " + std::string(at_least ? "more than " : "") + std::to_string(bytes) +
                 " bytes, more than the largest accepted, " + std::to_string(max_bytes) + " bytes");
  };
  if (static_cast<std::uintmax_t>(st.st_size) > max_bytes) too_large(static_cast<std::uintmax_t>(st.st_size), false);
  // Read to the bound and one byte past it, whatever the size said: files under /proc report 0.
  std::string text(static_cast<std::size_t>(st.st_size), '\0');
  std::size_t have = 0;
  for (;;) {
    if (have == text.size()) {
      if (text.size() > max_bytes) too_large(max_bytes, true);
      text.resize(std::min<std::uintmax_t>(std::max<std::size_t>(text.size() * 2, 4096), max_bytes + 1));
    }
    const ssize_t n = ::read(fd, text.data() + have, text.size() - have);
    if (n < 0) {
      if (errno == EINTR) continue;
      context.fail("cannot read the file: " + std::string(std::strerror(errno)));
    }
    if (n == 0) break;
    have += static_cast<std::size_t>(n);
  }
  text.resize(have);
  if (have > max_bytes) too_large(max_bytes, true);
  return text;
}

Json read_json_file(const std::filesystem::path& file, const LoadContext& context) {
  return parse_json_text(read_content_file(file, kMaxSceneFileBytes, context), context);
}

// Escapes ------------------------------------------------------------------------------------------

namespace {

// The length of the UTF-8 sequence at `p`, or 0 where the bytes are not one.
std::size_t utf8_length(const unsigned char* p, std::size_t left) {
  const unsigned char b = p[0];
  std::size_t n;
  std::uint32_t cp;
  if (b < 0x80) return 1;
  if ((b & 0xE0) == 0xC0)
    n = 2, cp = b & 0x1F;
  else if ((b & 0xF0) == 0xE0)
    n = 3, cp = b & 0x0F;
  else if ((b & 0xF8) == 0xF0)
    n = 4, cp = b & 0x07;
  else
    return 0;
  if (n > left) return 0;
  for (std::size_t i = 1; i < n; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (p[i] & 0x3F);
  }
  static constexpr std::uint32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kLeast[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  if (cp >= 0x80 && cp <= 0x9F) return 0;  // C1 controls: some terminals act on them
  return n;
}

void escape_into(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char b = p[i];
    if (b == '\n') {
      out += "\\n";
    } else if (b == '\r') {
      out += "\\r";
    } else if (b == '\t') {
      out += "\\t";
    } else if (b >= 0x20 && b < 0x7F) {
      out += static_cast<char>(b);
    } else if (const std::size_t n = b >= 0x80 ? utf8_length(p + i, text.size() - i) : 0; n > 0) {
      out.append(text.data() + i, n);
      i += n;
      continue;
    } else {
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
    ++i;
  }
}

// Moves `at` back to the start of a UTF-8 sequence, so that a cut does not split a character.
std::size_t char_start(std::string_view text, std::size_t at) {
  for (int back = 0; back < 3 && at > 0 && at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;
       ++back) {
    --at;
  }
  return at;
}

}  // namespace

std::string printable(std::string_view text, std::size_t limit) {
  std::string out;
  if (text.size() <= limit) {
    escape_into(out, text);
    return out;
  }
  // The start says what it is, the end often says where (an included file's "included by").
  const std::size_t head = char_start(text, limit * 2 / 3);
  const std::size_t tail = char_start(text, text.size() - limit / 3);
  escape_into(out, text.substr(0, head));
  out += "[... " + std::to_string(tail - head) + " bytes cut ...]";
  escape_into(out, text.substr(tail));
  return out;
}

}  // namespace horde
