#include "scene/Dump.h"

#include "platform/Behaviour.h"
#include "platform/Registry.h"
#include "app/Runtime.h"
#include "scene/RunningScene.h"
#include "scene/Fields.h"

namespace horde {

nlohmann::json dump_object(const SceneObject& o) {
  nlohmann::json j;
  j["id"] = o.id();
  j["name"] = o.name();
  j["tag"] = o.tag();
  j["active"] = o.active_self();
  j["activeInScene"] = o.active_in_scene();
  j["parent"] = o.parent() ? nlohmann::json(o.parent()->id()) : nlohmann::json(nullptr);
  j["position"] = detail::vec3_json(o.position());
  j["forward"] = detail::vec3_json(o.forward());
  auto& behaviours = j["behaviours"] = nlohmann::json::array();
  for (const auto& b : o.behaviours()) {
    const ClassInfo& info = ClassRegistry::instance().info_of(*b);
    nlohmann::json fields = nlohmann::json::object();
    for (const FieldInfo& f : info.fields) {
      nlohmann::json value;
      detail::FieldOut out(value);
      f.dump(f.address(*b), out);
      fields[f.name] = std::move(value);
    }
    behaviours.push_back({{"class", info.name}, {"fields", std::move(fields)}});
  }
  auto& components = j["components"] = nlohmann::json::array();
  for (const auto& c : o.components()) {
    nlohmann::json value = {{"type", std::string(c->type_name())}};
    detail::FieldOut out(value);
    c->dump(out);
    components.push_back(std::move(value));
  }
  return j;
}

nlohmann::json dump_state(Runtime& runtime) {
  nlohmann::json j;
  j["frame"] = runtime.clock().frame();
  j["time"] = runtime.clock().now();
  j["timeScale"] = detail::float_json(runtime.clock().scale());
  j["scene"] = runtime.active_scene_index();
  j["pointerVisible"] = runtime.pointer_visible();
  auto& objects = j["objects"] = nlohmann::json::array();
  if (Scene* s = runtime.scene()) {
    for (const auto& o : s->objects()) objects.push_back(dump_object(*o));
  }
  return j;
}

}  // namespace horde
