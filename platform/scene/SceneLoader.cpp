#include "scene/SceneLoader.h"

#include <fstream>
#include <map>
#include <sstream>

#include "platform/Behaviour.h"
#include "platform/Registry.h"
#include "app/Runtime.h"
#include "platform/SceneObject.h"
#include "scene/ComponentParsers.h"
#include "scene/Fields.h"
#include "scene/JsonReader.h"
#include "scene/SceneSettings.h"

namespace horde {

namespace {

struct PendingBehaviour {
  Behaviour* behaviour;
  const ClassInfo* info;
  const nlohmann::json* fields;
  std::string object;
};

struct PendingBindings {
  Component* component;
  const nlohmann::json* json;
  std::string object;
};

class Loader {
 public:
  Loader(Runtime& runtime, const std::filesystem::path& file, int build_index)
      : runtime_(runtime), file_(file), build_index_(build_index) {
    base_.file = file.string();
    base_.find_object = [this](const std::string& name) -> SceneObject* {
      auto it = by_name_.find(name);
      return it == by_name_.end() ? nullptr : it->second;
    };
  }

  std::unique_ptr<RunningScene> load() {
    std::ifstream in(file_);
    if (!in) base_.fail("cannot open the file");
    nlohmann::json root;
    try {
      root = nlohmann::json::parse(in);
    } catch (const nlohmann::json::parse_error& e) {
      base_.fail(std::string("not valid JSON: ") + e.what());
    }
    JsonReader top(root, base_, "scene");
    std::string title;
    top.read("name", title);
    SceneSettings settings;
    if (auto* s = top.raw("settings")) parse_settings(*s, base_, settings);
    assets_.directory = file_.parent_path();
    if (auto* c = top.raw("clips")) parse_clips(*c, base_, assets_);
    const nlohmann::json* objects = top.raw("objects");
    top.finish();
    if (!objects || !objects->is_array()) base_.fail("needs an \"objects\" list");

    scene_ = std::make_unique<RunningScene>(runtime_, build_index_, settings);
    for (const auto& o : *objects) build_object(o, nullptr);
    for (auto& p : behaviours_) load_fields(p);
    for (auto& p : bindings_) {
      LoadContext c = base_;
      c.object = p.object;
      JsonReader r(*p.json, c, "component");
      resolve_bindings(*p.component, r);
    }
    return std::move(scene_);
  }

 private:
  void build_object(const nlohmann::json& j, SceneObject* parent) {
    LoadContext context = base_;
    if (j.is_object() && j.contains("name") && j["name"].is_string()) context.object = j["name"].get<std::string>();
    JsonReader r(j, context, "object");
    const std::string name = r.required_string("name");
    if (by_name_.count(name)) r.fail("name", "another object already has this name; names are how references find objects");
    SceneObject& object = scene_->create_object(name);
    by_name_[name] = &object;
    std::string tag = "Untagged";
    r.read("tag", tag);
    object.set_tag(tag);
    bool active = true;
    r.read("active", active);
    object.set_active(active);
    if (parent) object.set_parent(parent);
    Vec3 position{0.0f}, rotation{0.0f}, scale{1.0f};
    r.read("position", position);
    r.read("rotation", rotation);
    r.read("scale", scale);
    object.set_local_position(position);
    object.set_local_rotation(euler_degrees(rotation));
    object.set_local_scale(scale);

    if (auto* components = r.raw("components")) {
      if (!components->is_array()) r.fail("components", "expected a list");
      for (std::size_t i = 0; i < components->size(); ++i) {
        const auto& cj = (*components)[i];
        LoadContext cc = context;
        cc.field = "components[" + std::to_string(i) + "]";
        JsonReader cr(cj, cc, "component");
        const std::string type = cr.required_string("type");
        cc.field += " (" + type + ")";
        JsonReader typed(cj, cc, type);
        typed.raw("type");
        auto component = parse_component(type, typed, assets_);
        if (typed.has("onClick") || typed.has("onPress") || typed.has("onRelease") || typed.has("onChange")) {
          bindings_.push_back({component.get(), &cj, name});
        }
        object.add_component(std::move(component));
      }
    }
    if (auto* behaviours = r.raw("behaviours")) {
      if (!behaviours->is_array()) r.fail("behaviours", "expected a list");
      for (std::size_t i = 0; i < behaviours->size(); ++i) {
        const auto& bj = (*behaviours)[i];
        LoadContext bc = context;
        bc.field = "behaviours[" + std::to_string(i) + "]";
        JsonReader br(bj, bc, "behaviour");
        const std::string class_name = br.required_string("class");
        const ClassInfo* info = ClassRegistry::instance().find(class_name);
        if (!info) br.fail("class", "unknown behaviour class '" + class_name + "'");
        const nlohmann::json* fields = br.raw("fields");
        br.finish();
        if (fields && !fields->is_object()) br.fail("fields", "expected an object of field values");
        Behaviour& b = object.add_behaviour(info->create());
        if (fields) behaviours_.push_back({&b, info, fields, name});
      }
    }
    const nlohmann::json* children = r.raw("children");
    r.finish();
    if (children) {
      if (!children->is_array()) r.fail("children", "expected a list of objects");
      for (const auto& c : *children) build_object(c, &object);
    }
  }

  void load_fields(const PendingBehaviour& p) {
    for (auto it = p.fields->begin(); it != p.fields->end(); ++it) {
      LoadContext c = base_;
      c.object = p.object;
      c.field = p.info->name + "." + it.key();
      const FieldInfo* f = p.info->field(it.key());
      if (!f) c.fail("class '" + p.info->name + "' has no field '" + it.key() + "'");
      if (f->use != FieldUse::Designer) c.fail("the class sets this field itself; a scene cannot give it a value");
      detail::FieldIn in(it.value(), c);
      f->load(f->address(*p.behaviour), in);
    }
  }

  Runtime& runtime_;
  std::filesystem::path file_;
  int build_index_;
  LoadContext base_;
  SceneAssets assets_;
  std::unique_ptr<RunningScene> scene_;
  std::map<std::string, SceneObject*> by_name_;
  std::vector<PendingBehaviour> behaviours_;
  std::vector<PendingBindings> bindings_;
};

}  // namespace

std::unique_ptr<RunningScene> load_scene_file(Runtime& runtime, const std::filesystem::path& file, int build_index) {
  return Loader(runtime, file, build_index).load();
}

}  // namespace horde
