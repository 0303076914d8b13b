#pragma once
// The settings a scene's sliders share with the settings screen (brightness: the quality
// panel's slider and the screen's are one setting). The window gives them to the runtime when
// the screen changes them and takes back what a slider moved, to show and save it.

#include "app/Settings.h"

namespace horde {

class Runtime;

/// Gives the runtime the shared settings: every slider of that name moves to them.
void share_settings(Runtime& runtime, const Settings& settings);

/// Takes back what a scene slider moved since; true when a value changed (save it then).
bool take_shared_settings(const Runtime& runtime, Settings& settings);

}  // namespace horde
