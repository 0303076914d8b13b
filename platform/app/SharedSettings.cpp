#include "app/SharedSettings.h"

#include <algorithm>

#include "app/Runtime.h"

namespace horde {

void share_settings(Runtime& runtime, const Settings& settings) {
  if (runtime.setting("brightness") != settings.brightness) runtime.set_setting("brightness", settings.brightness);
  // Read by each level as it starts, so a change made during a level takes effect at the next.
  const auto difficulty = static_cast<float>(settings.difficulty);
  if (runtime.setting("difficulty") != difficulty) runtime.set_setting("difficulty", difficulty);
}

bool take_shared_settings(const Runtime& runtime, Settings& settings) {
  const auto brightness = runtime.setting("brightness");
  if (!brightness) return false;
  // A scene's slider may run wider than the screen allows; the file keeps the screen's bounds.
  const float value = std::clamp(*brightness, Settings::kMinBrightness, Settings::kMaxBrightness);
  if (value == settings.brightness) return false;
  settings.brightness = value;
  return true;
}

}  // namespace horde
