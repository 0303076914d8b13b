/*
 * Ties each finger to the touch button it pressed: press records a hold and release looks it up by
 * finger, so several buttons can be down at once and come up in any order.
 */
#include "app/TouchHolds.h"

#include <algorithm>

#include "app/Runtime.h"
#include "platform/Ui.h"
#include "scene/RunningScene.h"
#include "ui/Screens.h"
#include "ui/UiDrawer.h"

namespace horde {

bool TouchHolds::press(Runtime& runtime, SDL_FingerID finger, glm::vec2 pixel, glm::ivec2 drawable) {
  RunningScene* scene = runtime.scene();
  if (!scene) return false;
  Button* button = ui::UiDrawer::button_at(*scene, pixel, drawable);
  if (!button || !in_touch_layout(button->object())) return false;
  SceneObject& o = button->object();
  int index = 0;
  while (o.find<Button>(static_cast<std::size_t>(index)) != button) ++index;
  holds_.push_back({finger, Hold{o.ref(), index, button->key}});
  button->press();
  return true;
}

bool TouchHolds::release(Runtime& runtime, SDL_FingerID finger) {
  auto it = std::find_if(holds_.begin(), holds_.end(), [&](const auto& h) { return h.first == finger; });
  if (it == holds_.end()) return false;
  // Copied because erase invalidates the iterator.
  const Hold hold = it->second;
  holds_.erase(it);
  Button* button = nullptr;
  if (SceneObject* o = hold.object.try_get()) button = o->find<Button>(static_cast<std::size_t>(hold.index));
  if (button)
    button->release();
  else
    runtime.queue_key(hold.key, false);  // its scene went: the key must still come up
  return true;
}

}  // namespace horde
