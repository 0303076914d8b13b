/*
 * Reads a whole script into commands grouped by frame, then turns one frame's commands into key
 * edges, wheel steps and a callback that acts on the scene. Syntax, key names, classes and
 * operations are checked while parsing, so a mistake there stops the script before any of it runs.
 * Whether an object or its behaviour exists is known only when the command acts, so a miss then
 * adds a warning and the frame's later commands still act.
 */
#include "app/InputScript.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>

#include "app/Runtime.h"
#include "platform/Behaviour.h"
#include "platform/Camera.h"
#include "platform/Registry.h"
#include "scene/RunningScene.h"
#include "text/NumberText.h"

namespace horde {

namespace {

// Bounds a single wheel command and also the sum of one frame's wheel commands.
constexpr long long kMaxWheelSteps = 256;

// Finite only: "nan" and "inf" read as numbers, and would reach the player's pose.
bool parse_float(const std::string& s, float& out) {
  return text::parse_float(s, out) && std::isfinite(out);
}

// The whole word must be the number: "12x" fails because reading stops before the end, "+5"
// because from_chars takes no plus sign, and a value too large for long long through the error
// code.
bool parse_long(const std::string& s, long long& out) {
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, out);
  return ec == std::errc() && p == end;
}

// Searches depth first, the object itself before its children, and gives the first one that
// carries a Camera, or null.
SceneObject* camera_object(SceneObject& root) {
  if (root.find<Camera>()) return &root;
  for (SceneObject* child : root.children()) {
    if (SceneObject* found = camera_object(*child)) return found;
  }
  return nullptr;
}

}  // namespace

// Commands of one frame keep the order in which they were added. A tap adds its release to the
// next frame at once, so "at 3 tap K" followed by "at 4 down K" gives frame 4 an up and then a
// down.
std::optional<InputScript> parse_script(const std::string& text, long long frames, std::string& error) {
  InputScript script;
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    // Blank and comment lines count too, so the number in an error matches the script as an editor
    // shows it.
    ++number;
    if (auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    if (w.empty()) continue;
    auto fail = [&](const std::string& why) {
      error = "line " + std::to_string(number) + ": " + why;
      return std::nullopt;
    };
    long long frame = 0;
    if (w[0] != "at" || w.size() < 3) return fail("expected 'at FRAME COMMAND ...'");
    if (!parse_long(w[1], frame) || frame < 1) return fail("frame must be a whole number from 1, got '" + w[1] + "'");
    // A command past the end would never act, so it is an error rather than silently dropped.
    if (frame > frames) return fail("frame " + w[1] + " is past the last frame " + std::to_string(frames));
    ScriptCommand c;
    c.line = number;
    const std::string& verb = w[2];
    auto want = [&](std::size_t n) { return w.size() == n; };
    // Reads three words from `first` on without checking that they exist, so callers test the word
    // count with `want` first and rely on || to stop there.
    auto vec = [&](std::size_t first) {
      return parse_float(w[first], c.vector.x) && parse_float(w[first + 1], c.vector.y) &&
             parse_float(w[first + 2], c.vector.z);
    };
    if (verb == "down" || verb == "up" || verb == "tap") {
      if (!want(4)) return fail(verb + " takes one key");
      auto key = parse_key(w[3]);
      if (!key || *key == Key::None) return fail("unknown key '" + w[3] + "'");
      c.key = *key;
      c.kind = verb == "up" ? ScriptCommand::Kind::Up : ScriptCommand::Kind::Down;
      // The command is stored by copy, so `c` can be turned into the release below. A tap at frame
      // 10 becomes a down in 10 and an up in 11.
      script.by_frame[frame].push_back(c);
      // The release of a tap on the last frame would fall past the run (and past 2^63 - 1).
      if (verb == "tap" && frame < frames) {
        c.kind = ScriptCommand::Kind::Up;
        script.by_frame[frame + 1].push_back(c);
      }
      // Key commands are already stored; going on to the push at the end of the loop would add
      // them twice.
      continue;
    }
    if (verb == "place" || verb == "look") {
      if (!want(6) || !vec(3)) return fail(verb + " takes three finite numbers");
      c.kind = verb == "place" ? ScriptCommand::Kind::Place : ScriptCommand::Kind::Look;
    } else if (verb == "move") {
      if (!want(7) || !vec(4)) return fail("move takes an object name and three finite numbers");
      c.kind = ScriptCommand::Kind::Move;
      c.name = w[3];
    } else if (verb == "call") {
      if (w.size() != 5 && w.size() != 6) return fail("call takes NAME CLASS.OPERATION and an optional integer");
      const auto dot = w[4].find('.');
      // Both sides of the first dot must have text, so ".Op" and "Class." fail. Any later dot
      // stays in the operation's name.
      if (dot == std::string::npos || dot == 0 || dot + 1 == w[4].size()) {
        return fail("expected CLASS.OPERATION, got '" + w[4] + "'");
      }
      c.kind = ScriptCommand::Kind::Call;
      c.name = w[3];
      c.class_name = w[4].substr(0, dot);
      c.operation = w[4].substr(dot + 1);
      const ClassInfo* info = ClassRegistry::instance().find(c.class_name);
      if (!info) return fail("unknown behaviour class '" + c.class_name + "'");
      const OperationInfo* op = info->operation(c.operation);
      if (!op) return fail("class '" + c.class_name + "' has no public operation '" + c.operation + "'");
      if (w.size() == 6) {
        long long v = 0;
        // Read as long long and checked against the int range first, so the cast below cannot
        // change the value.
        if (!parse_long(w[5], v) || v < INT32_MIN || v > INT32_MAX) return fail("argument must be an integer");
        if (!op->takes_int) return fail(c.class_name + "." + c.operation + " takes no argument");
        c.argument = static_cast<int>(v);
      } else if (op->takes_int) {
        return fail(c.class_name + "." + c.operation + " takes an integer argument");
      }
    } else if (verb == "wheel") {
      long long v = 0;
      // Zero is refused, and the limit keeps the value well inside an int.
      if (!want(4) || !parse_long(w[3], v) || v == 0 || v < -kMaxWheelSteps || v > kMaxWheelSteps)
        return fail("wheel takes a whole number of weapon steps, -256 to 256 and not 0");
      c.kind = ScriptCommand::Kind::Wheel;
      c.argument = static_cast<int>(v);
    } else if (verb == "dump") {
      if (!want(3)) return fail("dump takes nothing");
      c.kind = ScriptCommand::Kind::Dump;
    } else {
      return fail("unknown command '" + verb + "'");
    }
    script.by_frame[frame].push_back(c);
  }
  return script;
}

bool wants_dump(const std::vector<ScriptCommand>& commands) {
  return std::any_of(commands.begin(), commands.end(),
                     [](const ScriptCommand& c) { return c.kind == ScriptCommand::Kind::Dump; });
}

namespace {

// Runs a frame's scene commands in script order, so a call sees the effect of a place or move
// written before it. Key, wheel and dump commands pass through untouched, as script_frame and
// wants_dump deal with them.
void act(const std::vector<ScriptCommand>& commands, Runtime& runtime, std::string& warning) {
  Scene* scene = runtime.scene();
  for (const auto& c : commands) {
    auto warn = [&](const std::string& why) { warning += "script line " + std::to_string(c.line) + ": " + why + "\n"; };
    switch (c.kind) {
      case ScriptCommand::Kind::Down:
      case ScriptCommand::Kind::Up:
      case ScriptCommand::Kind::Wheel:
      case ScriptCommand::Kind::Dump:
        break;
      case ScriptCommand::Kind::Place:
      case ScriptCommand::Kind::Look: {
        SceneObject* player = scene ? scene->find_with_tag("Player").try_get() : nullptr;
        if (!player) {
          warn("no object tagged \"Player\"");
          break;
        }
        if (c.kind == ScriptCommand::Kind::Place) {
          player->set_position(c.vector);
          break;
        }
        // The body turns about the vertical; the camera takes the full direction.
        Vec3 flat(c.vector.x, 0.0f, c.vector.z);
        // A direction straight up or down, such as 0 1 0, has no horizontal part to face, so the
        // body keeps its heading and only the camera tilts.
        if (glm::length(flat) > 1e-6f) player->set_rotation(look_rotation(flat));
        // When the camera sits on the player itself, or there is none, the player takes the full
        // direction, which replaces the level turn just made.
        if (SceneObject* cam = camera_object(*player); cam && cam != player)
          cam->set_rotation(look_rotation(c.vector));
        else
          player->set_rotation(look_rotation(c.vector));
        break;
      }
      case ScriptCommand::Kind::Move: {
        SceneObject* o = scene ? scene->find_by_name(c.name).try_get() : nullptr;
        if (!o) {
          warn("no object named '" + c.name + "'");
          break;
        }
        o->set_position(c.vector);
        break;
      }
      case ScriptCommand::Kind::Call: {
        SceneObject* o = scene ? scene->find_by_name(c.name).try_get() : nullptr;
        if (!o) {
          warn("no object named '" + c.name + "'");
          break;
        }
        // Neither lookup is tested for null because parse_script accepts a call only after finding
        // both; commands built another way must keep to that.
        const ClassInfo* info = ClassRegistry::instance().find(c.class_name);
        const OperationInfo* op = info->operation(c.operation);
        Behaviour* target = nullptr;
        for (const auto& b : o->behaviours()) {
          // The class name must match exactly, and the first match is taken; a second behaviour of
          // the same class on the object is not reached.
          if (b->class_name() == c.class_name) {
            target = b.get();
            break;
          }
        }
        if (!target) {
          warn("object '" + c.name + "' has no behaviour " + c.class_name);
          break;
        }
        // An operation that takes no integer has no argument stored and is handed 0.
        guarded([&] { op->call(*target, c.argument.value_or(0)); });
        break;
      }
    }
  }
}

}  // namespace

FrameInput script_frame(const std::vector<ScriptCommand>& commands, float dt, std::string& warning) {
  FrameInput in(dt);
  long long steps = 0;
  for (const auto& c : commands) {
    if (c.kind == ScriptCommand::Kind::Down || c.kind == ScriptCommand::Kind::Up) {
      in.keys.push_back({c.key, c.kind == ScriptCommand::Kind::Down});
    }
    // Dereferenced without a test, since parse_script sets the argument of each wheel command.
    if (c.kind == ScriptCommand::Kind::Wheel) steps += *c.argument;
  }
  // Clamped once, after summing: 200 and 100 give 256, while 256, 256 and -256 also give 256,
  // where clamping at each step would end at 0.
  in.weapon_steps = static_cast<int>(std::clamp(steps, -kMaxWheelSteps, kMaxWheelSteps));
  // The callback holds `commands` by reference as well, so the vector must stay alive and
  // unchanged until the runtime has called it.
  in.before = [&commands, &warning](Runtime& runtime) { act(commands, runtime, warning); };
  return in;
}

}  // namespace horde
