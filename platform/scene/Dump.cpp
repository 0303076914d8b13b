/*
 * Builds the JSON for one scene object: its own state first, then its behaviours and its
 * components, whose fields are written by the dump functions their registries hold.
 */
#include "scene/Dump.h"

#include "platform/Behaviour.h"
#include "platform/Registry.h"
#include "scene/ComponentRegistry.h"
#include "scene/Fields.h"
#include "scene/RunningScene.h"

namespace horde {

using Json = nlohmann::ordered_json;

Json dump_object(const SceneObject& o) {
  Json j;
  j["id"] = o.id();
  j["name"] = o.name();
  j["tag"] = o.tag();
  j["active"] = o.active_self();
  j["activeInScene"] = o.active_in_scene();
  j["parent"] = o.parent() ? Json(o.parent()->id()) : Json(nullptr);
  j["position"] = detail::vec3_json(o.position());
  j["forward"] = detail::vec3_json(o.forward());
  // This reference is good only until another key is added to `j`: an ordered_json keeps its
  // members in a vector, so adding "components" below may move them.
  auto& behaviours = j["behaviours"] = Json::array();
  for (const auto& b : o.behaviours()) {
    const ClassInfo& info = ClassRegistry::instance().info_of(*b);
    Json fields = Json::object();
    for (const FieldInfo& f : info.fields) {
      Json value;
      detail::FieldOut out(value);
      f.dump(f.address(*b), out);
      fields[f.name] = std::move(value);
    }
    behaviours.push_back({{"class", info.name}, {"fields", std::move(fields)}});
  }
  auto& components = j["components"] = Json::array();
  for (const auto& c : o.components()) {
    const ComponentInfo& info = ComponentRegistry::instance().info_of(*c);
    Json value = {{"type", info.name}};
    for (const ComponentField& f : info.fields) {
      // A component's registry can keep a field out of the dump; behaviour fields above have no
      // such filter. Dumped fields sit beside "type", not under "fields".
      if (!f.dumped) continue;
      Json field;
      detail::FieldOut out(field);
      f.dump(*c, out);
      value[f.name] = std::move(field);
    }
    components.push_back(std::move(value));
  }
  return j;
}

}  // namespace horde
