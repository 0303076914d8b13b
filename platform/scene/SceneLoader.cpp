#include "scene/SceneLoader.h"

#include <algorithm>
#include <deque>
#include <map>

#include "audio/SoundClip.h"
#include "hooks/SceneObjectAccess.h"
#include "navigation/SceneNavigation.h"
#include "platform/Behaviour.h"
#include "platform/Effects.h"
#include "platform/Registry.h"
#include "platform/SceneObject.h"
#include "scene/ClipLibrary.h"
#include "scene/ComponentRegistry.h"
#include "scene/Fields.h"
#include "scene/JsonFile.h"
#include "scene/JsonReader.h"
#include "scene/SceneBounds.h"
#include "scene/SceneHost.h"
#include "scene/SceneSettings.h"

namespace horde {

namespace {

// What one scene file may ask of the runtime. Each bound is far above the shipped levels (118
// objects, nested 5 deep) and, all reached at once, keeps a scene well under 1 GiB. Each counts
// every copy that includes bring in; scene/SceneBounds.h has the bounds on the whole scene.
constexpr int kMaxHierarchyDepth = 32;  // also bounds every walk of the tree at run time
constexpr std::size_t kMaxObjects = 10000;
constexpr std::size_t kMaxComponents = 20000;
constexpr std::size_t kMaxBehaviours = 20000;
constexpr int kMaxCrowdAgents = 4096;
// The text of the scene and of every included copy: each copy is parsed and built again.
constexpr std::uintmax_t kMaxSceneBytes = kMaxSceneFileBytes;

using Clips = std::map<std::string, std::shared_ptr<const SoundClip>>;

void parse_clips(const nlohmann::json& clips, const LoadContext& context, const std::filesystem::path& directory,
                 Clips& out, ClipLoading& loading) {
  if (!clips.is_object()) context.fail("\"clips\" must be an object of named clips");
  for (auto it = clips.begin(); it != clips.end(); ++it) {
    LoadContext c = context;
    c.field = "clips." + it.key();
    out[it.key()] = load_clip(it.key(), it.value(), c, directory, loading);
  }
}

void parse_settings(const nlohmann::json& settings, const LoadContext& context, SceneSettings& out) {
  LoadContext c = context;
  c.field = "settings";
  JsonReader r(settings, c, "settings");
  if (auto* p = r.raw("physics")) {
    JsonReader pr(*p, r.context_for("physics"), "physics settings");
    pr.read("gravity", out.physics.gravity);
    pr.read("raysHitTriggers", out.physics.rays_hit_triggers);
    if (auto* pairs = pr.raw("ignoreLayerPairs")) {
      const char* shape = "expected a list of [layer, layer] pairs, layers 0 to 31";
      if (!pairs->is_array()) pr.fail("ignoreLayerPairs", shape);
      for (const auto& pair : *pairs) {
        if (!pair.is_array() || pair.size() != 2) pr.fail("ignoreLayerPairs", shape);
        const auto a = detail::int32_of(pair[0]), b = detail::int32_of(pair[1]);
        if (!a || !b || *a < 0 || *a > 31 || *b < 0 || *b > 31) pr.fail("ignoreLayerPairs", shape);
        out.physics.ignored_layer_pairs.emplace_back(*a, *b);
      }
    }
    pr.finish();
  }
  if (auto* n = r.raw("navigation")) {
    JsonReader nr(*n, r.context_for("navigation"), "navigation settings");
    auto& s = out.navigation;
    nr.read("bake", s.bake);
    // Bounded so that the bake's voxel counts (a length over a cell) stay small integers.
    nr.read_between("cellSize", s.cell_size, 0.05f, 10.0f);
    nr.read_between("cellHeight", s.cell_height, 0.05f, 10.0f);
    nr.read_between("agentHeight", s.agent_height, 0.1f, 100.0f);
    nr.read_between("agentRadius", s.agent_radius, 0.01f, 10.0f);
    nr.read_between("agentMaxClimb", s.agent_max_climb, 0.0f, 100.0f);
    nr.read_between("agentMaxSlope", s.agent_max_slope, 0.0f, 90.0f);
    nr.read_between("maxAgents", s.max_agents, 1, kMaxCrowdAgents);
    nr.read_between("avoidanceQuality", s.avoidance_quality, 0, 3);
    nr.finish();
  }
  r.finish();
}

struct PendingBehaviour {
  Behaviour* behaviour;
  const ClassInfo* info;
  const nlohmann::json* fields;
  LoadContext context;  // the file that holds it, and the object
};

// The file whose objects are being built: the scene file, or a file it includes.
struct FileScope {
  LoadContext context;  // names the file (and who includes it) in messages
  std::filesystem::path path;
  std::vector<std::filesystem::path> chain;  // the including files, outermost first, then this one
};

// Includes nest at most this deep; a file that includes itself, directly or not, is refused.
constexpr std::size_t kMaxIncludeDepth = 8;

// A component field read once every object exists (operation bindings).
struct PendingField {
  Component* component;
  const ComponentField* field;
  const nlohmann::json* value;
  LoadContext context;
};

class Loader {
 public:
  Loader(SceneHost& runtime, const std::filesystem::path& file, int build_index)
      : runtime_(runtime), file_(file), build_index_(build_index) {
    base_.file = file.string();
    base_.directory = file.parent_path();
    base_.find_object = [this](const std::string& name) -> SceneObject* {
      auto it = by_name_.find(name);
      return it == by_name_.end() ? nullptr : it->second;
    };
    base_.find_clip = [this](const std::string& name) -> std::shared_ptr<const SoundClip> {
      auto it = clips_.find(name);
      return it == clips_.end() ? nullptr : it->second;
    };
  }

  std::unique_ptr<RunningScene> load() {
    try {
      return load_checked();
    } catch (const nlohmann::json::exception& e) {
      // Every value is type-checked before it is read; this keeps a slip from taking the game down.
      base_.fail(std::string("unreadable value: ") + e.what());
    }
  }

 private:
  // A scene or included file, parsed, its text counted against the scene's.
  nlohmann::json read_scene_text(const std::filesystem::path& file, const LoadContext& context) {
    const std::string text = read_content_file(file, kMaxSceneFileBytes, context);
    bytes_ += text.size();
    if (bytes_ > kMaxSceneBytes) {
      context.fail("the scene and the files it includes come to more than " + std::to_string(kMaxSceneBytes) +
                   " bytes together (each include counts again), the most a scene may have");
    }
    return parse_json_text(text, context);
  }

  std::unique_ptr<RunningScene> load_checked() {
    const nlohmann::json root = read_scene_text(file_, base_);
    JsonReader top(root, base_, "scene");
    std::string title;
    top.read("name", title);
    SceneSettings settings;
    if (auto* s = top.raw("settings")) parse_settings(*s, base_, settings);
    if (auto* c = top.raw("clips")) parse_clips(*c, base_, file_.parent_path(), clips_, clip_loading_);
    const nlohmann::json* objects = top.raw("objects");
    top.finish();
    if (!objects || !objects->is_array()) base_.fail("needs an \"objects\" list");

    scene_ = std::make_unique<RunningScene>(runtime_, build_index_, settings);
    std::error_code ec;  // the file was just read: its path resolves
    std::filesystem::path canonical = std::filesystem::weakly_canonical(file_, ec);
    FileScope scope{base_, file_, {ec ? file_ : canonical}};
    for (const auto& o : *objects) build_object(o, nullptr, scope, 1);
    for (auto& p : behaviours_) load_fields(p);
    for (auto& p : pending_fields_) {
      detail::FieldIn in(*p.value, p.context);
      p.field->load(*p.component, in);
    }
    check_scene_bounds(*scene_, settings, base_);
    if (std::string problem = scene_->scene_navigation().bake_problem(); !problem.empty()) {
      LoadContext c = base_;
      c.field = "settings.navigation.cellSize";
      c.fail(problem);
    }
    // Accepted: the clips' samples, begun as each clip was read, go on being made beside the
    // start and the first frames; a clip waits for its own when it is first played.
    scene_->keep_background_work(std::move(clip_loading_.work));
    return std::move(scene_);
  }

  // `depth` is the object's level in the hierarchy, 1 for a top-level object; an included
  // object stands at the level of the entry that includes it.
  void build_object(const nlohmann::json& j, SceneObject* parent, const FileScope& scope, int depth) {
    if (j.is_object() && j.contains("include")) {
      include_object(j, parent, scope, depth);
      return;
    }
    LoadContext context = scope.context;
    if (j.is_object() && j.contains("name") && j["name"].is_string()) context.object = j["name"].get<std::string>();
    JsonReader r(j, context, "object");
    const std::string name = r.required_string("name");
    if (by_name_.size() >= kMaxObjects) {
      context.fail("the scene has more than " + std::to_string(kMaxObjects) +
                   " objects, the most a scene file may hold");
    }
    if (by_name_.count(name))
      r.fail("name", "another object already has this name; names are how references find objects");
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
        if (++component_count_ > kMaxComponents) {
          cc.fail("the scene has more than " + std::to_string(kMaxComponents) +
                  " components, the most a scene file may hold");
        }
        JsonReader cr(cj, cc, "component");
        const std::string type = cr.required_string("type");
        cc.field += " (" + type + ")";
        SceneObjectAccess::add_component(object, load_component(type, cj, cc));
      }
    }
    if (auto* behaviours = r.raw("behaviours")) {
      if (!behaviours->is_array()) r.fail("behaviours", "expected a list");
      for (std::size_t i = 0; i < behaviours->size(); ++i) {
        const auto& bj = (*behaviours)[i];
        LoadContext bc = context;
        bc.field = "behaviours[" + std::to_string(i) + "]";
        if (++behaviour_count_ > kMaxBehaviours) {
          bc.fail("the scene has more than " + std::to_string(kMaxBehaviours) +
                  " behaviours, the most a scene file may hold");
        }
        JsonReader br(bj, bc, "behaviour");
        const std::string class_name = br.required_string("class");
        const ClassInfo* info = ClassRegistry::instance().find(class_name);
        if (!info) br.fail("class", "unknown behaviour class '" + class_name + "'");
        const nlohmann::json* fields = br.raw("fields");
        br.finish();
        if (fields && !fields->is_object()) br.fail("fields", "expected an object of field values");
        Behaviour& b = SceneObjectAccess::add_behaviour(object, info->create());
        if (fields) behaviours_.push_back({&b, info, fields, context});
      }
    }
    const nlohmann::json* children = r.raw("children");
    r.finish();
    if (children) {
      if (!children->is_array()) r.fail("children", "expected a list of objects");
      if (!children->empty() && depth >= kMaxHierarchyDepth) {
        r.fail("children", "the hierarchy is deeper than " + std::to_string(kMaxHierarchyDepth) +
                               " levels, the deepest a scene file may nest objects");
      }
      for (const auto& c : *children) build_object(c, &object, scope, depth + 1);
    }
  }

  // An object entry {"include": FILE, ...} stands for the one object that FILE holds, with its
  // children; the entry's own keys (name, tag, active, pose) replace the included object's. The
  // included file's objects join the scene's one list of names, and its clips serve its own
  // components.
  void include_object(const nlohmann::json& entry, SceneObject* parent, const FileScope& scope, int depth) {
    LoadContext context = scope.context;
    if (entry.contains("name") && entry["name"].is_string()) context.object = entry["name"].get<std::string>();
    JsonReader r(entry, context, "include");
    const std::string target = r.required_string("include");
    std::vector<std::pair<std::string, const nlohmann::json*>> overrides;
    for (const char* key : {"name", "tag", "active", "position", "rotation", "scale"}) {
      if (const auto* v = r.raw(key)) overrides.emplace_back(key, v);
    }
    const nlohmann::json* field_overrides = r.raw("fields");
    r.finish();
    if (field_overrides && !field_overrides->is_object()) {
      r.fail("fields", "expected an object of behaviour classes, each with its field values");
    }
    if (scope.chain.size() > kMaxIncludeDepth) {
      r.fail("include", "includes nest more than " + std::to_string(kMaxIncludeDepth) + " files deep");
    }
    const std::filesystem::path file = scope.path.parent_path() / target;
    std::error_code ec;
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(file, ec);
    if (ec) r.fail("include", "cannot include '" + target + "': " + path_problem(ec));
    if (std::find(scope.chain.begin(), scope.chain.end(), canonical) != scope.chain.end()) {
      r.fail("include", "'" + target + "' would include itself: it is this file or one that includes it");
    }

    FileScope inner{base_, file, scope.chain};
    inner.chain.push_back(canonical);
    inner.context.directory = file.parent_path();
    // Cut here as well as in the message: the chain of includers must keep the scene file's name.
    inner.context.file = printable(file.string(), 100) + " (included by " + scope.context.file +
                         (context.object.empty() ? "" : ", object '" + printable(context.object, 40) + "'") + ")";
    nlohmann::json root = read_scene_text(file, inner.context);
    JsonReader top(root, inner.context, "included file");
    Clips& clips = included_clips_.emplace_back();
    if (auto* c = top.raw("clips")) parse_clips(*c, inner.context, file.parent_path(), clips, clip_loading_);
    inner.context.find_clip = [&clips](const std::string& name) -> std::shared_ptr<const SoundClip> {
      auto it = clips.find(name);
      return it == clips.end() ? nullptr : it->second;
    };
    const nlohmann::json* object = top.raw("object");
    top.finish();
    if (!object || !object->is_object()) inner.context.fail("needs an \"object\": the one object it holds");
    // Moved, not copied: an included mesh can be most of the scene's 8 MiB of text.
    nlohmann::json& merged = included_.emplace_back(std::move(root["object"]));
    for (const auto& [key, value] : overrides) merged[key] = *value;
    if (field_overrides) override_fields(merged, *field_overrides, r);
    build_object(merged, parent, inner, depth);
  }

  // {"fields": {CLASS: {FIELD: VALUE}}} of an include entry: the values replace (or add to) the
  // fields of the included object's first behaviour of that class, so one file serves levels
  // that give it different values (a boss's health). The values are checked as the file's own.
  static void override_fields(nlohmann::json& object, const nlohmann::json& by_class, const JsonReader& entry) {
    for (auto it = by_class.begin(); it != by_class.end(); ++it) {
      const std::string key = "fields." + it.key();
      if (!it.value().is_object()) entry.fail(key, "expected an object of field values");
      nlohmann::json* target = nullptr;
      if (auto b = object.find("behaviours"); b != object.end() && b->is_array()) {
        for (auto& behaviour : *b) {
          if (behaviour.is_object() && behaviour.value("class", nlohmann::json()) == it.key()) {
            target = &behaviour;
            break;
          }
        }
      }
      if (!target) entry.fail(key, "the included object has no behaviour of class '" + it.key() + "'");
      nlohmann::json& fields = (*target)["fields"];
      if (fields.is_null()) fields = nlohmann::json::object();
      if (!fields.is_object()) continue;  // refused as the included file's own fault
      for (auto f = it.value().begin(); f != it.value().end(); ++f) fields[f.key()] = f.value();
    }
  }

  // Fields in their declared order (a later field may read an earlier one), then the rules
  // between them; keys the type does not declare are refused.
  std::unique_ptr<Component> load_component(const std::string& type, const nlohmann::json& j,
                                            const LoadContext& context) {
    const ComponentInfo* info = ComponentRegistry::instance().find(type);
    if (!info) context.fail("unknown component type '" + type + "'");
    std::unique_ptr<Component> component = info->create();
    for (const ComponentField& f : info->fields) {
      auto it = j.find(f.name);
      if (!f.loaded || it == j.end()) continue;
      LoadContext fc = context;
      fc.field += "." + f.name;
      if (f.after_objects) {
        pending_fields_.push_back({component.get(), &f, &*it, std::move(fc)});
        continue;
      }
      detail::FieldIn in(*it, fc);
      f.load(*component, in);
    }
    for (auto it = j.begin(); it != j.end(); ++it) {
      const ComponentField* f = info->field(it.key());
      if (it.key() != "type" && !(f && f->loaded)) context.fail("unknown " + type + " field '" + it.key() + "'");
    }
    for (const auto& check : info->checks) {
      FieldProblem problem = check(*component);
      if (problem.message.empty()) continue;
      LoadContext fc = context;
      if (!problem.field.empty()) fc.field += "." + problem.field;
      fc.fail(problem.message);
    }
    if (info->loaded) info->loaded(*component);
    return component;
  }

  void load_fields(const PendingBehaviour& p) {
    for (auto it = p.fields->begin(); it != p.fields->end(); ++it) {
      LoadContext c = p.context;
      c.field = p.info->name + "." + it.key();
      const FieldInfo* f = p.info->field(it.key());
      if (!f) c.fail("class '" + p.info->name + "' has no field '" + it.key() + "'");
      if (f->use != FieldUse::Designer) c.fail("the class sets this field itself; a scene cannot give it a value");
      detail::FieldIn in(it.value(), c);
      f->load(f->address(*p.behaviour), in);
    }
  }

  SceneHost& runtime_;
  std::filesystem::path file_;
  int build_index_;
  LoadContext base_;
  Clips clips_;
  std::unique_ptr<RunningScene> scene_;
  std::map<std::string, SceneObject*> by_name_;
  std::vector<PendingBehaviour> behaviours_;
  std::vector<PendingField> pending_fields_;
  // What included files hold, kept for the whole load: pending fields point into it. A deque
  // keeps its elements in place as it grows.
  std::deque<nlohmann::json> included_;
  std::deque<Clips> included_clips_;
  ClipLoading clip_loading_;
  std::uintmax_t bytes_ = 0;
  std::size_t component_count_ = 0;
  std::size_t behaviour_count_ = 0;
};

}  // namespace

std::unique_ptr<RunningScene> load_scene_file(SceneHost& runtime, const std::filesystem::path& file, int build_index) {
  return Loader(runtime, file, build_index).load();
}

}  // namespace horde
