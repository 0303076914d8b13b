/*
 * Takes a snapshot of the runtime as one JSON object, reading the clock first, then the active
 * scene's feedback state, then its objects.
 */
#include "app/StateDump.h"

#include "app/Runtime.h"
#include "hooks/SceneHooks.h"
#include "scene/Dump.h"
#include "scene/Fields.h"
#include "scene/RunningScene.h"

namespace horde {

using Json = nlohmann::ordered_json;

Json dump_state(Runtime& runtime, bool screen_up, const std::string& screen, const std::string& awaiting) {
  Json j;
  j["frame"] = runtime.clock().frame();
  j["time"] = runtime.clock().now();
  j["timeScale"] = detail::float_json(runtime.clock().scale());
  j["scene"] = runtime.active_scene_index();
  j["pointerVisible"] = screen_up || runtime.pointer_visible();
  if (!screen.empty()) j["screen"] = screen;
  if (!awaiting.empty()) j["awaiting"] = awaiting;
  // With no scene, or one without feedback state, the "feedback" key is absent.
  if (Scene* s = runtime.scene()) {
    if (const FeedbackState* f = SceneHooks::of(*s).feedback()) {
      // Ordered JSON keeps its members in a vector, so adding another key to j can invalidate this
      // reference; finish with fb before j grows again.
      Json& fb = j["feedback"];
      fb["marker"] = FeedbackState::marker_name(f->marker);
      fb["markerAge"] = detail::float_json(f->marker_age);
      fb["hurtSide"] = f->hurt_side();
      fb["hurtAngle"] = detail::float_json(f->hurt_angle);
      fb["hurtStrength"] = detail::float_json(f->hurt_strength);
      fb["lowHealth"] = f->low_health;
      fb["pulse"] = detail::float_json(f->pulse);
      fb["heartbeats"] = f->heartbeats;
      fb["kick"] = detail::float_json(f->kick);
      fb["kicks"] = f->kicks;
    }
  }
  // Starting from an explicit array makes a dump without a scene show [] here, not null.
  auto& objects = j["objects"] = Json::array();
  if (Scene* s = runtime.scene()) {
    for (const auto& o : s->objects()) objects.push_back(dump_object(*o));
  }
  return j;
}

}  // namespace horde
