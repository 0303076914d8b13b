#include "app/StateDump.h"

#include "app/Runtime.h"
#include "scene/Dump.h"
#include "scene/Fields.h"
#include "scene/RunningScene.h"

namespace horde {

using Json = nlohmann::ordered_json;

Json dump_state(Runtime& runtime, bool screen_up) {
  Json j;
  j["frame"] = runtime.clock().frame();
  j["time"] = runtime.clock().now();
  j["timeScale"] = detail::float_json(runtime.clock().scale());
  j["scene"] = runtime.active_scene_index();
  j["pointerVisible"] = screen_up || runtime.pointer_visible();
  auto& objects = j["objects"] = Json::array();
  if (Scene* s = runtime.scene()) {
    for (const auto& o : s->objects()) objects.push_back(dump_object(*o));
  }
  return j;
}

}  // namespace horde
