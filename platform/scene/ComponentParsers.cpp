/*
 * Turns the JSON of a scene's components, clips and settings into objects, stopping with a message
 * that names the place when a value is refused. parse_component() picks a parser by type name,
 * lets it read the keys it knows, then calls finish(), which refuses keys left unread. Bindings
 * take a second pass: the first only marks their keys as read, and resolve_bindings() later looks
 * up the objects they name. Clips have to be in SceneAssets before components are parsed, since a
 * sound source finds its clip there by name.
 */
#include "scene/ComponentParsers.h"

#include "animation/AnimationSet.h"
#include "audio/ClipLibrary.h"
#include "audio/SoundClip.h"
#include "effects/ParticleState.h"
#include "platform/Animation.h"
#include "platform/Audio.h"
#include "platform/Camera.h"
#include "platform/Mesh.h"
#include "platform/Effects.h"
#include "platform/Navigation.h"
#include "platform/Physics.h"
#include "platform/Ui.h"
#include "platform/Registry.h"
#include "scene/SceneSettings.h"

namespace horde {

namespace {

// A label, button or dropdown without "rect", or with only some of its keys, keeps UiRect's
// defaults for the rest. The nested reader needs its own finish(), as the outer one sees "rect"
// only as a single key that has been read.
void read_rect(JsonReader& r, UiRect& rect) {
  if (auto* j = r.raw("rect")) {
    JsonReader rr(*j, r.context_for("rect"), "rect");
    rr.read("x", rect.x);
    rr.read("y", rect.y);
    rr.read("width", rect.width);
    rr.read("height", rect.height);
    rr.read("anchorX", rect.anchor_x);
    rr.read("anchorY", rect.anchor_y);
    rr.finish();
  }
}

// Reads the fields of every shape whatever the shape is, and checks at the end what a mesh or
// height field can't do without. Vertices must be read before triangles, because the indices are
// checked against the vertices read so far.
std::unique_ptr<Component> parse_collider(JsonReader& r) {
  auto c = std::make_unique<Collider>();
  std::string shape = "box";
  r.read("shape", shape);
  if (shape == "box") c->shape = ColliderShape::Box;
  else if (shape == "sphere") c->shape = ColliderShape::Sphere;
  else if (shape == "capsule") c->shape = ColliderShape::Capsule;
  else if (shape == "mesh") c->shape = ColliderShape::Mesh;
  else if (shape == "heightField") c->shape = ColliderShape::HeightField;
  else r.fail("shape", "unknown shape '" + shape + "' (box, sphere, capsule, mesh, heightField)");
  r.read("center", c->center);
  r.read("size", c->size);
  if (c->size.x < 0 || c->size.y < 0 || c->size.z < 0) r.fail("size", "must not be negative");
  r.read_non_negative("radius", c->radius);
  r.read_non_negative("height", c->height);
  r.read("trigger", c->is_trigger);
  r.read("layer", c->layer);
  if (c->layer < 0 || c->layer > 31) r.fail("layer", "must be 0 to 31");
  r.read("navigationStatic", c->navigation_static);
  if (auto* v = r.raw("vertices")) {
    if (!v->is_array()) r.fail("vertices", "expected a list of [x, y, z]");
    for (const auto& p : *v) {
      if (!p.is_array() || p.size() != 3) r.fail("vertices", "expected a list of [x, y, z]");
      c->vertices.emplace_back(p[0].get<float>(), p[1].get<float>(), p[2].get<float>());
    }
  }
  if (auto* t = r.raw("triangles")) {
    if (!t->is_array()) r.fail("triangles", "expected a list of vertex indices");
    for (const auto& i : *t) {
      // With 4 vertices the indices 0 to 3 pass. A negative or fractional number is not an
      // unsigned one, so it is refused before get() could convert it.
      if (!i.is_number_unsigned() || i.get<std::size_t>() >= c->vertices.size()) {
        r.fail("triangles", "index " + i.dump() + " is not a vertex");
      }
      c->indices.push_back(i.get<std::uint32_t>());
    }
    // Three indices make a triangle, so 7 would leave one over and are refused, while 6 make two
    // triangles.
    if (c->indices.size() % 3) r.fail("triangles", "needs three indices per triangle");
  }
  r.read("rows", c->rows);
  r.read("columns", c->columns);
  r.read_positive("cellSize", c->cell_size);
  if (auto* h = r.raw("heights")) {
    if (!h->is_array()) r.fail("heights", "expected a list of numbers");
    for (const auto& v : *h) {
      if (!v.is_number()) r.fail("heights", "expected a list of numbers");
      c->heights.push_back(v.get<float>());
    }
  }
  if (c->shape == ColliderShape::Mesh && c->indices.empty()) r.fail("triangles", "a mesh collider needs triangles");
  // The number of heights must match exactly: 3 rows of 4 columns need 12, and neither 11 nor 13
  // will do. For other shapes these fields are read but not compared.
  if (c->shape == ColliderShape::HeightField &&
      (c->rows < 2 || c->columns < 2 || c->heights.size() != static_cast<std::size_t>(c->rows * c->columns))) {
    r.fail("heights", "a height field needs rows x columns heights, at least 2 x 2");
  }
  return c;
}

std::unique_ptr<Component> parse_rigid_body(JsonReader& r) {
  auto b = std::make_unique<RigidBody>();
  r.read_positive("mass", b->mass);
  r.read_non_negative("drag", b->drag);
  r.read_non_negative("angularDrag", b->angular_drag);
  r.read("useGravity", b->use_gravity);
  r.read("kinematic", b->is_kinematic);
  // The body is not on an object yet: only a given start velocity is handed on.
  if (r.has("velocity")) {
    Vec3 v{0.0f};
    r.read("velocity", v);
    b->set_velocity(v);
  }
  return b;
}

std::unique_ptr<Component> parse_agent(JsonReader& r) {
  auto a = std::make_unique<NavigationAgent>();
  r.read_non_negative("speed", a->speed);
  r.read_positive("radius", a->radius);
  r.read_positive("height", a->height);
  r.read_non_negative("acceleration", a->acceleration);
  return a;
}

// An unknown clip name is refused here, so a misspelling shows up at load and not as silence in
// play. Without a name the source simply gets no clip from the file.
std::unique_ptr<Component> parse_sound(JsonReader& r, SceneAssets& assets) {
  auto s = std::make_unique<SoundSource>();
  r.read("clip", s->clip_name);
  if (!s->clip_name.empty()) {
    auto it = assets.clips.find(s->clip_name);
    if (it == assets.clips.end()) r.fail("clip", "unknown clip '" + s->clip_name + "'");
    s->set_clip(it->second);
  }
  r.read_non_negative("volume", s->volume);
  r.read("loop", s->loop);
  r.read("playOnStart", s->play_on_start);
  r.read("spatial", s->spatial);
  return s;
}

// Walks states, their tracks and the tracks' keys with a reader for each level, so that an error
// names the entry it is in and a misspelt key is refused at the level where it stands. The
// finished set is handed to the component in one go.
std::unique_ptr<Component> parse_animation(JsonReader& r) {
  auto a = std::make_unique<AnimationComponent>();
  auto set = std::make_shared<AnimationSet>();
  if (auto* states = r.raw("states")) {
    if (!states->is_object()) r.fail("states", "expected an object of named states");
    for (auto it = states->begin(); it != states->end(); ++it) {
      JsonReader sr(it.value(), r.context_for("states." + it.key()), "animation state");
      AnimationState state;
      sr.read_non_negative("length", state.length);
      sr.read("loop", state.loop);
      if (auto* tracks = sr.raw("tracks")) {
        if (!tracks->is_array()) sr.fail("tracks", "expected a list");
        for (std::size_t i = 0; i < tracks->size(); ++i) {
          JsonReader tr((*tracks)[i], sr.context_for("tracks[" + std::to_string(i) + "]"), "track");
          AnimationTrack track;
          tr.read("target", track.target);
          if (auto* keys = tr.raw("keys")) {
            if (!keys->is_array()) tr.fail("keys", "expected a list");
            for (std::size_t k = 0; k < keys->size(); ++k) {
              JsonReader kr((*keys)[k], tr.context_for("keys[" + std::to_string(k) + "]"), "key");
              AnimationKey key;
              Vec3 euler{0.0f};
              kr.read_non_negative("time", key.time);
              kr.read("position", key.position);
              kr.read("rotation", euler);
              kr.finish();
              // The file gives rotations as three angles in degrees, while the key stores the
              // converted rotation. A key without "rotation" is converted from zero angles.
              key.rotation = euler_degrees(euler);
              // Keeps a track's keys in order of time. Equal times are allowed: 0, 0.5, 0.5
              // passes, but 0.4 after 0.5 is refused.
              if (!track.keys.empty() && key.time < track.keys.back().time) {
                tr.fail("keys", "key times must not go backwards");
              }
              track.keys.push_back(key);
            }
          }
          tr.finish();
          state.tracks.push_back(std::move(track));
        }
      }
      sr.finish();
      set->states.emplace(it.key(), std::move(state));
    }
  }
  std::string start;
  r.read("startState", start);
  // Can only be checked once the states have been read, since the start state may be any of them.
  if (!start.empty() && !set->states.count(start)) r.fail("startState", "unknown state '" + start + "'");
  a->set_states(set);
  // Has to follow set_states(), which gives the component the states that play() is to choose
  // from. Without a start state nothing is played here.
  if (!start.empty()) a->play(start);
  return a;
}

std::unique_ptr<Component> parse_effect(JsonReader& r) {
  auto e = std::make_unique<ParticleEffect>();
  r.read("playOnStart", e->play_on_start);
  r.read("removeWhenFinished", e->remove_when_finished);
  // The emitter's keys stand beside "playOnStart" in the same object, so the same reader is passed
  // on and finished later by parse_component().
  parse_emitter(r, e->state());
  return e;
}

std::unique_ptr<Component> parse_camera(JsonReader& r) {
  auto c = std::make_unique<Camera>();
  r.read("fieldOfView", c->field_of_view);
  // Both ends are excluded. Asking for the good range and negating it also refuses a NaN, which
  // would slip through a test for the bad range.
  if (!(c->field_of_view > 0.0f && c->field_of_view < 180.0f)) r.fail("fieldOfView", "must be between 0 and 180 degrees");
  r.read_positive("near", c->near_plane);
  r.read_positive("far", c->far_plane);
  r.read("depth", c->depth);
  return c;
}

// Shape, size, centre and colour of a mesh or of one of its parts.
template <class T>
void read_mesh_shape(JsonReader& r, T& m) {
  // Serves both Mesh and Mesh::Part, which name these fields alike. The shape starts at box for
  // either, so a part that names no shape is a box even when its mesh is a sphere.
  std::string shape = "box";
  r.read("shape", shape);
  if (shape == "box") m.shape = Mesh::Shape::box;
  else if (shape == "sphere") m.shape = Mesh::Shape::sphere;
  else if (shape == "capsule") m.shape = Mesh::Shape::capsule;
  else if (shape == "cylinder") m.shape = Mesh::Shape::cylinder;
  else if (shape == "plane") m.shape = Mesh::Shape::plane;
  else if (shape == "heightField") m.shape = Mesh::Shape::height_field;
  else r.fail("shape", "unknown shape '" + shape + "' (box, sphere, capsule, cylinder, plane, heightField)");
  r.read("size", m.size);
  if (m.size.x < 0.0f || m.size.y < 0.0f || m.size.z < 0.0f) r.fail("size", "must not be negative");
  r.read("center", m.center);
  r.read("colour", m.colour);
  // Checks the colour the mesh or part ends up with, whether it was read or was there before.
  for (int i = 0; i < 3; ++i) {
    if (!(m.colour[i] >= 0.0f && m.colour[i] <= 1.0f)) r.fail("colour", "each channel must be between 0 and 1");
  }
}

std::unique_ptr<Component> parse_mesh(JsonReader& r) {
  auto m = std::make_unique<Mesh>();
  read_mesh_shape(r, *m);
  r.read("drawShape", m->draw_shape);
  if (auto* parts = r.raw("parts")) {
    if (!parts->is_array() || parts->size() > 64) r.fail("parts", "expected a list of at most 64 shapes");
    for (std::size_t i = 0; i < parts->size(); ++i) {
      JsonReader pr((*parts)[i], r.context_for("parts[" + std::to_string(i) + "]"), "mesh part");
      Mesh::Part part;
      // Set before the part is read, so a part without a colour takes the mesh's: under a mesh of
      // [1, 0, 0] it is red too. This is why the mesh's own shape and colour are read before its
      // parts.
      part.colour = m->colour;
      read_mesh_shape(pr, part);
      pr.read("rotation", part.rotation);
      pr.finish();
      m->parts.push_back(part);
    }
  }
  return m;
}

}  // namespace

// Gathers the description in a local and replaces the particle system only at the end, so a
// refused emitter leaves `state` as it was. It doesn't call finish(), because the reader may hold
// keys that belong to the caller, as it does for parse_effect().
void parse_emitter(JsonReader& r, ParticleState& state) {
  effects::EmitterDesc d;
  r.read_non_negative("duration", d.duration);
  r.read("looping", d.looping);
  r.read("burst", d.burst);
  r.read_non_negative("rate", d.rate);
  r.read_non_negative("lifetimeMin", d.lifetime_min);
  r.read_non_negative("lifetimeMax", d.lifetime_max);
  r.read("speedMin", d.speed_min);
  r.read("speedMax", d.speed_max);
  r.read("coneAngle", d.cone_angle);
  r.read_non_negative("spawnRadius", d.spawn_radius);
  r.read_non_negative("startSize", d.start_size);
  r.read_non_negative("endSize", d.end_size);
  // An absent colour keeps the description's default; one that is given must have its alpha as
  // well, so [1, 0, 0] is refused.
  auto colour = [&r](const std::string& key, glm::vec4& c) {
    if (auto* j = r.raw(key)) {
      if (!j->is_array() || j->size() != 4) r.fail(key, "expected [r, g, b, a]");
      for (int i = 0; i < 4; ++i) {
        if (!(*j)[i].is_number()) r.fail(key, "expected [r, g, b, a]");
        c[i] = (*j)[i].get<float>();
      }
    }
  };
  colour("startColour", d.start_colour);
  colour("endColour", d.end_colour);
  r.read("gravity", d.gravity_factor);
  r.read_non_negative("drag", d.drag);
  r.read("maxParticles", d.max_particles);
  // Rules that may span several fields can only be checked once the description is complete, so
  // this comes after the last read and before the system is built from it.
  if (std::string error = effects::validate(d); !error.empty()) r.context().fail(error);
  state.system = effects::ParticleSystem(d);
}

// Recognises no type: the null it returns makes parse_component() go on to report the type as
// unknown.
std::unique_ptr<Component> parse_render_component(const std::string&, JsonReader&) { return nullptr; }

// A new component type needs a branch here, and its parser must touch each key it accepts, even
// one it does not use yet, or the finish() at the end refuses it.
std::unique_ptr<Component> parse_component(const std::string& type, JsonReader& r, SceneAssets& assets) {
  std::unique_ptr<Component> c;
  if (type == "Collider") c = parse_collider(r);
  else if (type == "RigidBody") c = parse_rigid_body(r);
  else if (type == "NavigationAgent") c = parse_agent(r);
  else if (type == "SoundSource") c = parse_sound(r, assets);
  else if (type == "AnimationComponent") c = parse_animation(r);
  else if (type == "ParticleEffect") c = parse_effect(r);
  else if (type == "Camera") c = parse_camera(r);
  else if (type == "Mesh") c = parse_mesh(r);
  else if (type == "Canvas") {
    auto canvas = std::make_unique<Canvas>();
    r.read("enabled", canvas->enabled);
    c = std::move(canvas);
  } else if (type == "HudLabel") {
    auto label = std::make_unique<HudLabel>();
    r.read("text", label->text);
    read_rect(r, label->rect);
    r.read_positive("fontSize", label->font_size);
    r.read("colour", label->colour);
    c = std::move(label);
  } else if (type == "Button") {
    auto button = std::make_unique<Button>();
    r.read("label", button->label);
    read_rect(r, button->rect);
    // Only marks the three keys as read, so that finish() accepts them. Their targets may be
    // objects that have not been loaded yet, so resolve_bindings() reads the contents later.
    r.raw("onClick");
    r.raw("onPress");
    r.raw("onRelease");
    c = std::move(button);
  } else if (type == "Dropdown") {
    auto dropdown = std::make_unique<Dropdown>();
    r.read("entries", dropdown->entries);
    r.read("selected", dropdown->selected);
    read_rect(r, dropdown->rect);
    r.raw("onChange");
    c = std::move(dropdown);
  } else if (auto extra = parse_render_component(type, r)) {
    c = std::move(extra);
  } else {
    r.context().fail("unknown component type '" + type + "'");
  }
  r.finish();
  return c;
}

// Needs the objects of the scene to be there, as targets are found by name. Components other than
// buttons and dropdowns have no bindings and pass through untouched; an absent key leaves its list
// as it was.
void resolve_bindings(Component& component, JsonReader& r) {
  auto read = [&r](const std::string& key, std::vector<OperationBinding>& out) {
    const nlohmann::json* list = r.raw(key);
    if (!list) return;
    if (!list->is_array()) r.fail(key, "expected a list of {\"object\", \"class\", \"operation\"}");
    for (std::size_t i = 0; i < list->size(); ++i) {
      LoadContext c = r.context_for(key + "[" + std::to_string(i) + "]");
      JsonReader br((*list)[i], c, "binding");
      OperationBinding b;
      const std::string object = br.required_string("object");
      b.class_name = br.required_string("class");
      b.operation = br.required_string("operation");
      br.read("argument", b.argument);
      br.finish();
      SceneObject* target = c.find_object(object);
      if (!target) c.fail("no object named '" + object + "'");
      const ClassInfo* info = ClassRegistry::instance().find(b.class_name);
      if (!info) c.fail("unknown behaviour class '" + b.class_name + "'");
      // Object, class and operation are checked while loading, so a wrong name is reported with
      // its place in the file, such as entry onClick[1], and not first noticed when the button is
      // pressed.
      if (!info->operation(b.operation)) c.fail("class '" + b.class_name + "' has no public operation '" + b.operation + "'");
      b.target = target->ref();
      out.push_back(std::move(b));
    }
  };
  if (auto* button = dynamic_cast<Button*>(&component)) {
    read("onClick", button->on_click);
    read("onPress", button->on_press);
    read("onRelease", button->on_release);
  } else if (auto* dropdown = dynamic_cast<Dropdown*>(&component)) {
    read("onChange", dropdown->on_change);
  }
}

// A clip whose name is already in the assets replaces the earlier one. Messages about a clip
// called "step" carry the field "clips.step".
void parse_clips(const nlohmann::json& clips, const LoadContext& context, SceneAssets& assets) {
  if (!clips.is_object()) context.fail("\"clips\" must be an object of named clips");
  for (auto it = clips.begin(); it != clips.end(); ++it) {
    LoadContext c = context;
    c.field = "clips." + it.key();
    assets.clips[it.key()] = load_clip(it.key(), it.value(), c, assets.directory);
  }
}

// Sections and keys that are absent leave `out` as the caller filled it, so defaults belong there.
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
        // Asking for integers first matters, as get<int>() would quietly turn 1.5 into 1.
        if (!pair.is_array() || pair.size() != 2 || !pair[0].is_number_integer() || !pair[1].is_number_integer())
          pr.fail("ignoreLayerPairs", shape);
        const int a = pair[0].get<int>(), b = pair[1].get<int>();
        if (a < 0 || a > 31 || b < 0 || b > 31) pr.fail("ignoreLayerPairs", shape);
        // Pairs are kept as written: [5, 5] is accepted, and a repeated pair is stored twice.
        out.physics.ignored_layer_pairs.emplace_back(a, b);
      }
    }
    pr.finish();
  }
  if (auto* n = r.raw("navigation")) {
    JsonReader nr(*n, r.context_for("navigation"), "navigation settings");
    auto& s = out.navigation;
    nr.read("bake", s.bake);
    nr.read_positive("cellSize", s.cell_size);
    nr.read_positive("cellHeight", s.cell_height);
    nr.read_positive("agentHeight", s.agent_height);
    nr.read_positive("agentRadius", s.agent_radius);
    nr.read_non_negative("agentMaxClimb", s.agent_max_climb);
    nr.read_non_negative("agentMaxSlope", s.agent_max_slope);
    nr.read("maxAgents", s.max_agents);
    // This and the quality check below look at the value held after reading, so they apply to one
    // left at its default as well.
    if (s.max_agents < 1) nr.fail("maxAgents", "must be at least 1");
    nr.read("avoidanceQuality", s.avoidance_quality);
    if (s.avoidance_quality < 0 || s.avoidance_quality > 3) nr.fail("avoidanceQuality", "must be 0 to 3");
    nr.finish();
  }
  r.finish();
}

}  // namespace horde
