#pragma once
// The sounds of the screens' buttons: a tick when the pointer (or the pad) comes onto a button,
// a click when one is pressed. One per scene is heeded, the first attached. Clicks are the
// scene's buttons' and dropdowns' own (so a replay repeats them) and those of the runtime's
// screens over the game; the touch layout's buttons are play, not a menu, and stay silent.
// A hover is the pointer's and the runtime's screens are no scene's, and no replay holds either:
// they are heard but never counted in a source's plays, so a replay's dump stays the window's.

#include <cstdint>
#include <string>

#include "platform/Component.h"

namespace horde {

class InterfaceSounds : public Component {
  HORDE_COMPONENT(InterfaceSounds)
 public:
  std::string hover;  // object of this subtree whose first sound source a hover plays
  std::string click;  // the same for a click

  /// What is under the pointer now, by any id that stays the same while it does (0: nothing).
  /// A change to something plays the hover sound.
  void hovered(std::uint64_t control);
  /// A button or list entry was pressed: `recorded` for the scene's own (a replay repeats
  /// them and their plays count), not for the runtime's screens over the game.
  void clicked(bool recorded = true);

  int hovers() const { return hovers_; }
  int clicks() const { return clicks_; }

 private:
  void on_attach() override;
  void on_detach() override;

  std::uint64_t under_ = 0;
  int hovers_ = 0;
  int clicks_ = 0;
};

}  // namespace horde
