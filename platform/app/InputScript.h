#pragma once
// Input scripts of the headless runner: one command per line, '#' starts a comment.
//   at F down KEY | at F up KEY | at F tap KEY
//   at F place X Y Z | at F look DX DY DZ | at F move NAME X Y Z
//   at F call NAME CLASS.OPERATION [INT]
//   at F wheel N        (N weapon slots on, as the mouse wheel steps them: + next, - previous)
//   at F dump
// Frames count from 1. Commands act at the start of their frame; a dump is written after it.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/Runtime.h"
#include "platform/Keys.h"
#include "platform/Math.h"

namespace horde {

struct ScriptCommand {
  enum class Kind { Down, Up, Place, Look, Move, Call, Wheel, Dump } kind;
  int line = 0;
  Key key = Key::None;
  Vec3 vector{0.0f};
  std::string name;
  std::string class_name;
  std::string operation;
  std::optional<int> argument;  // a call's; a wheel's steps
};

struct InputScript {
  std::map<long long, std::vector<ScriptCommand>> by_frame;
};

/// Parses a script; on a bad line returns nothing and sets `error` to "line N: ...".
std::optional<InputScript> parse_script(const std::string& text, long long frames, std::string& error);

/// The input of one script frame of `dt` seconds: its key edges, and its place, look, move and
/// call commands acting, in the order written, before the frame runs. A command that finds
/// nothing adds a line to `warning`, which must outlive the frame.
FrameInput script_frame(const std::vector<ScriptCommand>& commands, float dt, std::string& warning);

/// True when one of the frame's commands asks for a dump after it.
bool wants_dump(const std::vector<ScriptCommand>& commands);

}  // namespace horde
