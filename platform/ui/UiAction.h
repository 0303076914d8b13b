#pragma once
// What a replay keeps of the UI.

#include <cstdint>
#include <string>

namespace horde {

/// What the player did to an on-screen control, or an operation call queued from outside a
/// frame: what a replay keeps of the UI, since it has no pointer to click with.
struct UiAction {
  enum class Kind { Click, Press, Release, Choose, Call };
  Kind kind = Kind::Click;
  std::uint32_t object = 0;  // id of the control's object (Call: of the target object)
  std::string name;          // that object's name, to tell a replay that went another way
  int component = 0;         // which Button or Dropdown on that object, counting from 0
  int value = 0;             // Choose: the entry; Call: the argument
  bool use_value = false;    // Call: whether the argument overrides the binding's own
  std::string class_name;    // Call only
  std::string operation;     // Call only
};

}  // namespace horde
