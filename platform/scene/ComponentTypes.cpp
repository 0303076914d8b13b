// The declarations of every component type of the runtime: the fields a scene file may set,
// in the order they are read and dumped, with their rules, and what the state dump shows.
// A new component type adds its describe() here and a line in the registry's list at the end.
// Keys are the scene file's own names; content/README.md documents each one (a test keeps it so).

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "animation/AnimationSet.h"
#include "scene/SceneHost.h"
#include "audio/SoundClip.h"
#include "effects/ParticleState.h"
#include "navigation/SceneNavigation.h"
#include "platform/Animation.h"
#include "platform/Audio.h"
#include "platform/Camera.h"
#include "platform/Effects.h"
#include "platform/Graphics.h"
#include "platform/ImageEffect.h"
#include "platform/Behaviour.h"
#include "platform/Registry.h"
#include "platform/Mesh.h"
#include "platform/Navigation.h"
#include "platform/Physics.h"
#include "platform/Ui.h"
#include "scene/ComponentRegistry.h"
#include "scene/Feedback.h"
#include "scene/Footsteps.h"
#include "scene/ImpactSound.h"
#include "scene/InterfaceSounds.h"
#include "scene/Fields.h"
#include "scene/JsonFile.h"
#include "scene/JsonReader.h"
#include "scene/RunningScene.h"

namespace horde {

namespace {

using detail::FieldIn;
using detail::FieldOut;

// A structured value read with its own strict reader: "field.key" in messages, unknown keys refused.
JsonReader reader_of(FieldIn& in, const char* what) { return JsonReader(in.value(), in.context(), what); }

// Works on a copy, so the caller's context keeps its own path while the element's messages name
// the entry: "onClick" with i = 2 becomes "onClick[2]".
LoadContext element_context(const FieldIn& in, std::size_t i) {
  LoadContext c = in.context();
  c.field += "[" + std::to_string(i) + "]";
  return c;
}

// Physics -------------------------------------------------------------------------------------

void load_triangles(Collider& c, FieldIn& in) {
  // Indices are checked against the vertices already in the collider, so "vertices" has to be
  // declared, and thus read, before "triangles".
  const auto& list = in.value();
  if (!list.is_array()) in.fail("expected a list of vertex indices");
  c.indices.clear();
  for (const auto& i : list) {
    // The unsigned test turns away negative and fractional numbers before get() runs. The
    // comparison is made in 64 bits, so 4294967296 is refused here instead of wrapping to 0 in the
    // 32-bit store below.
    if (!i.is_number_unsigned() || i.get<std::uint64_t>() >= c.vertices.size()) {
      in.fail("index " + detail::brief(i) + " is not a vertex");
    }
    c.indices.push_back(i.get<std::uint32_t>());
  }
  // An empty list passes, as 0 % 3 is 0; whether the shape needs triangles at all is decided by
  // the check in describe().
  if (c.indices.size() % 3) in.fail("needs three indices per triangle");
}

// A collider's extent, in units. Past it Bullet loses precision and a static one trips Recast
// while baking; the bake's own grid budget bounds the level as a whole.
constexpr float kMaxColliderExtent = 1000.0f;
// Twenty times the levels' hills: past this the noise lattice and the float positions of the
// terrain's vertices lose their meaning.
constexpr float kMaxTerrainExtent = 6000.0f;
// Height-field samples per side: 1024 x 1024 floats is 4 MB, and the product fits an int.
constexpr int kMaxHeightFieldSide = 1024;

}  // namespace

// All shapes share one flat set of fields, so the rule on a field holds whatever the shape is.
// What a particular shape needs is tested in the check at the end, once all the fields are in.
void Collider::describe(ComponentBuilder<Collider>& c) {
  c.choice("shape", &Collider::shape,
           {{"box", ColliderShape::Box},
            {"sphere", ColliderShape::Sphere},
            {"capsule", ColliderShape::Capsule},
            {"mesh", ColliderShape::Mesh},
            {"heightField", ColliderShape::HeightField}});
  c.field("center", &Collider::center);
  // Rules run in the order they are chained, and the first problem ends the load: a size of [-1,
  // 2000, 1] is reported as negative, not as too large.
  c.field("size", &Collider::size).rule(non_negative_components()).rule(each_at_most(kMaxColliderExtent, "units"));
  c.field("radius", &Collider::radius).rule(non_negative()).rule(at_most(kMaxColliderExtent, "units"));
  c.field("height", &Collider::height).rule(non_negative()).rule(at_most(kMaxColliderExtent, "units"));
  c.field("trigger", &Collider::is_trigger).dumped();
  c.field("layer", &Collider::layer).rule(in_range(0, 31)).dumped();
  c.field("navigationStatic", &Collider::navigation_static);
  c.field("surface", &Collider::surface);
  c.field("vertices", &Collider::vertices);
  c.custom("triangles", {"list of vertex indices, three per triangle", load_triangles,
                         [](Collider& d, const Collider& s) { d.indices = s.indices; }});
  // Zero is accepted here because other shapes have no rows or columns; the check below asks for
  // at least 2 of each when the shape is a height field.
  c.field("rows", &Collider::rows).rule(at_least(0)).rule(at_most(kMaxHeightFieldSide));
  c.field("columns", &Collider::columns).rule(at_least(0)).rule(at_most(kMaxHeightFieldSide));
  // A tenth of the extent limit, so a cell may be up to 100 units wide. Zero is refused.
  c.field("cellSize", &Collider::cell_size).rule(positive()).rule(at_most(kMaxColliderExtent / 10.0f, "units"));
  c.field("heights", &Collider::heights);
  // Returns the first problem found, or an empty FieldProblem when the shape has what it needs. A
  // height field with 3 rows and 4 columns must list exactly 12 heights; 11 or 13 are refused
  // under the key "heights".
  c.check([](const Collider& c) -> FieldProblem {
    if (c.shape == ColliderShape::Mesh && c.indices.empty()) return {"triangles", "a mesh collider needs triangles"};
    // The two minimum tests come first, so negative counts never reach the conversion to size_t,
    // where they would turn into huge numbers.
    if (c.shape == ColliderShape::HeightField &&
        (c.rows < 2 || c.columns < 2 ||
         c.heights.size() != static_cast<std::size_t>(c.rows) * static_cast<std::size_t>(c.columns))) {
      return {"heights", "a height field needs rows x columns heights, at least 2 x 2"};
    }
    return {};
  });
}

void RigidBody::describe(ComponentBuilder<RigidBody>& c) {
  // Zero is refused here, while the two drags below accept it.
  c.field("mass", &RigidBody::mass).rule(positive()).dumped();
  c.field("drag", &RigidBody::drag).rule(non_negative());
  c.field("angularDrag", &RigidBody::angular_drag).rule(non_negative());
  c.field("useGravity", &RigidBody::use_gravity);
  c.field("kinematic", &RigidBody::is_kinematic).dumped();
  // Loaded: the start velocity, handed on when the body is built. Dumped: the body's velocity now.
  c.custom("velocity", {"[x, y, z]",
                        [](RigidBody& b, FieldIn& in) {
                          // The value is read into a local first and handed over through the
                          // setter. The spawn copy takes initial_velocity_ and the dump asks
                          // velocity(), so the two can show different values for a body in motion.
                          Vec3 v{0.0f};
                          detail::load(in, v);
                          b.set_velocity(v);
                        },
                        [](RigidBody& d, const RigidBody& s) { d.initial_velocity_ = s.initial_velocity_; },
                        [](const RigidBody& b, FieldOut& out) { detail::dump(out, b.velocity()); }});
}

// Navigation ----------------------------------------------------------------------------------

void NavigationAgent::describe(ComponentBuilder<NavigationAgent>& c) {
  // Zero speed and zero acceleration are accepted, while radius and height must be greater than 0.
  c.field("speed", &NavigationAgent::speed).rule(non_negative());
  // The crowd is made for agents up to its largest radius; a wider one would trip Detour.
  c.field("radius", &NavigationAgent::radius).rule(positive()).rule(at_most(SceneNavigation::kMaxAgentRadius, "units"));
  c.field("height", &NavigationAgent::height).rule(positive()).rule(at_most(100.0f, "units"));
  c.field("acceleration", &NavigationAgent::acceleration).rule(non_negative());
  // Declared as state, so a scene file cannot set it and a spawned copy does not inherit the
  // original's destination. An agent without one shows null, which keeps the key present in the
  // dump.
  c.state("destination", "[x, y, z] or null", [](const NavigationAgent& a, FieldOut& out) {
    if (a.destination_)
      detail::dump(out, *a.destination_);
    else
      out.value() = nullptr;
  });
  c.state("velocity", &NavigationAgent::velocity);
}

// Audio ---------------------------------------------------------------------------------------

void SoundSource::describe(ComponentBuilder<SoundSource>& c) {
  // Keeps both the name and the clip it resolves to: the dump shows the name, and a spawned copy
  // takes over the resolved clip without a second lookup.
  c.custom("clip", {"name in the scene's clips",
                    [](SoundSource& s, FieldIn& in) {
                      detail::load(in, s.clip_name);
                      // An empty name means no clip, so it is not looked up and not reported as
                      // unknown.
                      if (s.clip_name.empty()) return;
                      // Looks among the clips the context already knows, so the scene's clip table
                      // has to be parsed before its components.
                      auto clip = in.context().find_clip(s.clip_name);
                      if (!clip) in.fail("unknown clip '" + s.clip_name + "'");
                      s.clip_ = std::move(clip);
                    },
                    [](SoundSource& d, const SoundSource& s) {
                      d.clip_name = s.clip_name;
                      d.clip_ = s.clip_;
                    },
                    [](const SoundSource& s, FieldOut& out) { detail::dump(out, s.clip_name); }});
  c.field("volume", &SoundSource::volume).rule(non_negative());
  c.field("loop", &SoundSource::loop);
  c.field("playOnStart", &SoundSource::play_on_start);
  c.field("spatial", &SoundSource::spatial);
  c.field("pitchSpread", &SoundSource::pitch_spread).rule(between(0.0f, 12.0f));
  // Counters and play state belong to one source: they are dumped, but a spawned copy starts with
  // its own.
  c.state("plays", &SoundSource::play_count_);
  c.state("playing", &SoundSource::playing_);
}

// Animation -----------------------------------------------------------------------------------

namespace {
// This limit and those for states and tracks multiply: 64 states of 64 tracks of 1024 keys come to
// 4,194,304 keys for one component.
constexpr std::size_t kMaxKeysPerTrack = 1024;

// Reads one track: the object it moves, then its keys in time order. The owner must already have
// its whole subtree, since a target is looked up there by name; an empty target skips the lookup.
AnimationTrack load_track(JsonReader& tr, SceneObject& owner) {
  AnimationTrack track;
  tr.read("target", track.target);
  // A track moves an object of the component's own subtree, named here.
  if (!track.target.empty() && !owner.find_in_subtree(track.target)) {
    tr.fail("target", "no object named '" + track.target + "' in the subtree of '" + owner.name() + "'");
  }
  if (auto* keys = tr.raw("keys")) {
    if (!keys->is_array()) tr.fail("keys", "expected a list");
    if (keys->size() > kMaxKeysPerTrack)
      tr.fail("keys", "more than " + std::to_string(kMaxKeysPerTrack) + " keys, the most a track may hold");
    for (std::size_t k = 0; k < keys->size(); ++k) {
      JsonReader kr((*keys)[k], tr.context_for("keys[" + std::to_string(k) + "]"), "key");
      AnimationKey key;
      Vec3 euler{0.0f};
      kr.read_non_negative("time", key.time);
      // The raw lookup tells a key that gives a position of [0, 0, 0] from one that gives none. A
      // single key with a position marks the whole track as moving, and the keys without one keep
      // the AnimationKey default; rotation works the same way.
      if (kr.raw("position")) track.moves = true;
      if (kr.raw("rotation")) track.turns = true;
      kr.read("position", key.position);
      kr.read("rotation", euler);
      kr.finish();
      // The file gives three angles in degrees, converted once here. A key without a rotation goes
      // through with zero angles.
      key.rotation = euler_degrees(euler);
      // Each key is compared with the last one stored, so equal times are allowed: 0, 0.5, 0.5
      // passes, while 0, 0.5, 0.4 fails.
      if (!track.keys.empty() && key.time < track.keys.back().time) tr.fail("keys", "key times must not go backwards");
      track.keys.push_back(key);
    }
  }
  tr.finish();
  return track;
}

// An operation the event calls on the component's own object: the first of its behaviours whose
// class has it, taking no argument.
constexpr std::size_t kMaxEventsPerState = 256;
constexpr std::size_t kMaxTracksPerState = 64;
constexpr std::size_t kMaxStates = 64;
// The description of the "layers" field spells this 8 out in words, so change the two together.
constexpr std::size_t kMaxLayers = 8;

// Binds the event to a class while loading, so a wrong name is reported with the scene file's
// path. The state's length must already be read, because the event's time is held against it.
AnimationEvent load_event(JsonReader& er, const AnimationState& state, SceneObject& owner) {
  AnimationEvent e;
  er.read_non_negative("time", e.time);
  e.operation = er.required_string("call");
  er.finish();
  // An event exactly at the end is allowed: with a length of 2, a time of 2 passes and 2.1 fails.
  if (e.time > state.length) er.fail("time", "past the state's length");
  for (const auto& b : owner.behaviours()) {
    const ClassInfo* info = ClassRegistry::instance().find(b->class_name());
    // A class the registry does not know gives no operation, and the search goes on to the next
    // behaviour.
    const OperationInfo* op = info ? info->operation(e.operation) : nullptr;
    if (!op) continue;
    // The first behaviour that has the operation decides. If its version takes an argument the
    // load fails, even when a later behaviour has one of the same name without an argument.
    if (op->takes_int) er.fail("call", "operation '" + e.operation + "' takes an argument; an event passes none");
    // The class is stored with the operation, which records which of several behaviours the event
    // was matched to.
    e.class_name = std::string(b->class_name());
    return e;
  }
  // Reached when no behaviour matched; fail does not return, so no event is handed back from here.
  er.fail("call", "no behaviour of '" + owner.name() + "' has a public operation '" + e.operation + "'");
}

// {NAME: {"length", "loop", "tracks": [{"target", "keys": [{"time", "position", "rotation"}]}],
//         "events": [{"time", "call"}]}}
std::shared_ptr<const AnimationSet> load_states(FieldIn& in, SceneObject& owner) {
  // Builds the whole set aside and returns it when every state has passed, so the component is not
  // given a half-read set. The set is const from then on, which lets spawned copies share it.
  const auto& states = in.value();
  if (!states.is_object()) in.fail("expected an object of named states");
  if (states.size() > kMaxStates) in.fail("more than " + std::to_string(kMaxStates) + " states, the most a set may hold");
  auto set = std::make_shared<AnimationSet>();
  for (auto it = states.begin(); it != states.end(); ++it) {
    LoadContext sc = in.context();
    // Extends a copy of the path with the state's name: "states" becomes "states.walk" for a state
    // called walk.
    sc.field += "." + it.key();
    JsonReader sr(it.value(), sc, "animation state");
    AnimationState state;
    // Length comes before the events on purpose: load_event compares each time with state.length,
    // which would still hold its default if it were read later.
    sr.read_non_negative("length", state.length);
    sr.read("loop", state.loop);
    if (auto* tracks = sr.raw("tracks")) {
      if (!tracks->is_array()) sr.fail("tracks", "expected a list");
      if (tracks->size() > kMaxTracksPerState)
        sr.fail("tracks", "more than " + std::to_string(kMaxTracksPerState) + " tracks, the most a state may hold");
      for (std::size_t i = 0; i < tracks->size(); ++i) {
        JsonReader tr((*tracks)[i], sr.context_for("tracks[" + std::to_string(i) + "]"), "track");
        state.tracks.push_back(load_track(tr, owner));
      }
    }
    if (auto* events = sr.raw("events")) {
      if (!events->is_array()) sr.fail("events", "expected a list");
      if (events->size() > kMaxEventsPerState)
        sr.fail("events", "more than " + std::to_string(kMaxEventsPerState) + " events, the most a state may hold");
      for (std::size_t i = 0; i < events->size(); ++i) {
        JsonReader er((*events)[i], sr.context_for("events[" + std::to_string(i) + "]"), "event");
        state.events.push_back(load_event(er, state, owner));
      }
      // The file may list events in any order. A stable sort keeps events of equal time in file
      // order: A at 0.8, B at 0.2 and C at 0.2 become B, C, A.
      std::stable_sort(state.events.begin(), state.events.end(),
                       [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
    }
    // Refuses keys that no read above asked for, so a misspelt "lenght" fails instead of leaving
    // the default in place.
    sr.finish();
    set->states.emplace(it.key(), std::move(state));
  }
  return set;
}

}  // namespace

// The order of the three custom fields matters. Both "startState" and "layers" ask has_state(),
// which needs the set that "states" stores, and spawn copies run through the fields in the same
// order.
void AnimationComponent::describe(ComponentBuilder<AnimationComponent>& c) {
  // Read once every object exists, since a track names an object of the subtree.
  CustomField<AnimationComponent> states{
      "object of named states", [](AnimationComponent& a, FieldIn& in) { a.set_ = load_states(in, a.object()); },
      [](AnimationComponent& d, const AnimationComponent& s) { d.set_ = s.set_; }};
  states.after_objects = true;
  c.custom("states", states);
  // Requested at load, and again by each spawned copy; read after the states.
  CustomField<AnimationComponent> start{"name of a state",
                                        [](AnimationComponent& a, FieldIn& in) {
                                          detail::load(in, a.start_state_);
                                          // An empty name means nothing is requested at the start.
                                          if (a.start_state_.empty()) return;
                                          if (!a.has_state(a.start_state_))
                                            in.fail("unknown state '" + a.start_state_ + "'");
                                          a.play(a.start_state_);
                                        },
                                        [](AnimationComponent& d, const AnimationComponent& s) {
                                          // The copy has its state set by now, because "states" is
                                          // declared earlier and was copied first; play() on a
                                          // component without its set would have no state to find.
                                          d.start_state_ = s.start_state_;
                                          if (!d.start_state_.empty()) d.play(d.start_state_);
                                        }};
  start.after_objects = true;
  c.custom("startState", start);
  // [{"state", "by": "speed", "full"} or {"state", "by": "nearness", "near", "from", "to"}]
  CustomField<AnimationComponent> layers{
      "list of at most 8 layers, each a looping state with by (speed or nearness) and its figures",
      [](AnimationComponent& a, FieldIn& in) {
        const auto& list = in.value();
        if (!list.is_array()) in.fail("expected a list of layers");
        if (list.size() > kMaxLayers) in.fail("more than " + std::to_string(kMaxLayers) + " layers");
        // Layers are collected aside and stored at the end, so an error in a later entry leaves
        // layers_ untouched.
        auto out = std::make_shared<std::vector<AnimationLayer>>();
        for (std::size_t i = 0; i < list.size(); ++i) {
          LoadContext lc = in.context();
          lc.field += "[" + std::to_string(i) + "]";
          JsonReader lr(list[i], lc, "layer");
          AnimationLayer layer;
          layer.state = lr.required_string("state");
          // Looked up in the set loaded by "states", so a layer cannot name a state the component
          // lacks.
          if (!a.has_state(layer.state)) lr.fail("state", "unknown state '" + layer.state + "'");
          const std::string by = lr.required_string("by");
          if (by == "speed") {
            layer.by = AnimationLayer::Parameter::speed;
            lr.read_non_negative("full", layer.full);
            // read_non_negative lets zero through, so zero is refused separately here.
            if (layer.full <= 0.0f) lr.fail("full", "must be above 0: the speed at which the layer is whole");
          } else if (by == "nearness") {
            layer.by = AnimationLayer::Parameter::nearness;
            // Kept as a name; nothing here looks the object up.
            layer.near = lr.required_string("near");
            lr.read_non_negative("from", layer.from);
            lr.read_non_negative("to", layer.to);
            // Equal distances are accepted: from 10 to 2 passes, 5 to 5 passes, and from 2 to 10
            // fails.
            if (layer.to > layer.from) lr.fail("to", "must not be farther than from");
          } else {
            lr.fail("by", "expected speed or nearness, not '" + by + "'");
          }
          // Each branch reads just the keys of its own kind, so finish() refuses the others: a
          // "full" in a nearness layer counts as an unknown key.
          lr.finish();
          out->push_back(std::move(layer));
        }
        a.layers_ = std::move(out);
      },
      [](AnimationComponent& d, const AnimationComponent& s) { d.layers_ = s.layers_; }};
  layers.after_objects = true;
  c.custom("layers", layers);
  // These three are what the component reports about itself; the play() made by a load or a copy
  // is on the new component's own account, as they are not copied.
  c.state("requests", &AnimationComponent::request_count_);
  c.state("lastRequested", &AnimationComponent::last_requested_);
  c.state("state", &AnimationComponent::state_);
}

// Effects -------------------------------------------------------------------------------------

namespace {

// One codec for both colours: the pointer to member chooses which one it reads and copies. It
// passes no dump function, so the colours stay out of the state dump.
CustomField<ParticleEffect> colour_field(glm::vec4 effects::EmitterDesc::*member) {
  return {"[r, g, b, a], each 0 to 1",
          [member](ParticleEffect& e, FieldIn& in) {
            const auto& j = in.value();
            // Exactly four numbers are required; a colour of three is refused instead of being
            // given an alpha.
            if (!j.is_array() || j.size() != 4) in.fail("expected [r, g, b, a]");
            glm::vec4 c;
            for (int i = 0; i < 4; ++i) {
              const auto f = detail::float_of(j[i]);
              if (!f) in.fail("expected [r, g, b, a], got " + detail::brief(j));
              // Written as a negated range test so that NaN would fail as well. Both ends are
              // allowed: 0 and 1 pass, 1.01 fails.
              if (!(*f >= 0.0f && *f <= 1.0f)) in.fail("each channel must be between 0 and 1, got " + detail::brief(j));
              c[i] = *f;
            }
            // Stored after all four channels have passed, so a bad channel leaves the former
            // colour whole.
            e.state().desc.*member = c;
          },
          [member](ParticleEffect& d, const ParticleEffect& s) { d.state().desc.*member = s.state().desc.*member; }};
}

}  // namespace

// The fields write into the emitter description, the check judges it as a whole, and on_loaded
// then builds the simulation from it. A new setting therefore belongs in the description, with its
// limits here.
void ParticleEffect::describe(ComponentBuilder<ParticleEffect>& c) {
  using effects::EmitterDesc;
  c.field("playOnStart", &ParticleEffect::play_on_start);
  c.field("removeWhenFinished", &ParticleEffect::remove_when_finished);
  // The emitter's settings, kept beside the simulation they build.
  auto emitter = [](ParticleEffect& e) -> EmitterDesc& { return e.state_->desc; };
  // Zero passes this rule because an emitter that does not loop may have no duration; the check
  // below refuses it for a looping one.
  c.field("duration", emitter, &EmitterDesc::duration).rule(non_negative());
  c.field("looping", emitter, &EmitterDesc::looping);
  c.field("burst", emitter, &EmitterDesc::burst).rule(at_least(0)).rule(at_most(10000));
  c.field("rate", emitter, &EmitterDesc::rate).rule(non_negative()).rule(at_most(100000.0f, "per second"));
  // The rule alone would let zero through; the check below demands more than zero and that
  // lifetimeMax is no smaller.
  c.field("lifetimeMin", emitter, &EmitterDesc::lifetime_min).rule(non_negative());
  c.field("lifetimeMax", emitter, &EmitterDesc::lifetime_max).rule(non_negative());
  c.field("speedMin", emitter, &EmitterDesc::speed_min).rule(non_negative());
  c.field("speedMax", emitter, &EmitterDesc::speed_max).rule(non_negative());
  c.field("coneAngle", emitter, &EmitterDesc::cone_angle).rule(between(0.0f, 180.0f));
  c.field("spawnRadius", emitter, &EmitterDesc::spawn_radius).rule(non_negative());
  c.field("startSize", emitter, &EmitterDesc::start_size).rule(non_negative());
  c.field("endSize", emitter, &EmitterDesc::end_size).rule(non_negative());
  c.custom("startColour", colour_field(&EmitterDesc::start_colour));
  c.custom("endColour", colour_field(&EmitterDesc::end_colour));
  c.field("gravity", emitter, &EmitterDesc::gravity_factor);
  c.field("drag", emitter, &EmitterDesc::drag).rule(non_negative());
  // Reserved up front: the bound is memory, and a scene's effects share a budget besides.
  c.field("maxParticles", emitter, &EmitterDesc::max_particles).rule(at_least(0)).rule(at_most(10000));
  // Reports the first problem it meets, so the order below decides the message. With lifetimeMin 2
  // and lifetimeMax 1 the answer falls on "lifetimeMax", while equal values pass as a fixed
  // lifetime.
  c.check([](const ParticleEffect& e) -> FieldProblem {
    const EmitterDesc& d = e.state_->desc;
    if (d.looping && d.duration <= 0.0f) return {"duration", "a looping emitter needs a duration greater than 0"};
    if (d.lifetime_min <= 0.0f) return {"lifetimeMin", "must be greater than 0"};
    if (d.lifetime_max < d.lifetime_min) return {"lifetimeMax", "must not be less than lifetimeMin"};
    if (d.speed_max < d.speed_min) return {"speedMax", "must not be less than speedMin"};
    // The simulation's own guard, should a rule above ever fall behind it.
    return {"", effects::validate(d)};
  });
  // Runs after the checks, so the simulation is built from settings that have passed them.
  c.on_loaded([](ParticleEffect& e) { e.state_->build(); });
  // Each copy gets its own stream, drawn from the runtime's seed, so that spawned effects do not
  // look identical and a run's seed decides them.
  c.on_copied([](ParticleEffect& copy, const ParticleEffect& original) {
    // The copied fields are already in place, as this hook runs after them. The scene is reached
    // through the original, and each copy takes the next seed, so the order of spawns affects
    // which effect gets which seed.
    copy.state_->build_copy(RunningScene::of(original.object().scene()).host().numbering().next_effect_seed());
  });
  c.state("plays", &ParticleEffect::play_count_);
  c.state("playing", &ParticleEffect::is_playing);
  c.state("particles", &ParticleEffect::live_particles);
}

// Render --------------------------------------------------------------------------------------

void Camera::describe(ComponentBuilder<Camera>& c) {
  // Both ends are excluded because a perspective projection scales by the tangent of half the
  // angle: at 0 degrees it is zero, and towards 180 it grows without bound.
  c.field("fieldOfView", &Camera::field_of_view).rule(between_exclusive(0.0f, 180.0f, "degrees")).dumped();
  // A perspective projection cannot have its near plane at the eye, so zero is refused along with
  // negative distances.
  c.field("near", &Camera::near_plane).rule(positive());
  c.field("far", &Camera::far_plane).rule(positive());
  c.field("depth", &Camera::depth).dumped();
}

namespace {

// Read both by the mesh's own "shape" field and by mesh_shape() for its parts, so a shape added
// here is accepted in both places. The message in mesh_shape() lists the names by hand and needs
// the same addition.
const std::initializer_list<std::pair<const char*, Mesh::Shape>> kMeshShapes = {
    {"box", Mesh::Shape::Box},           {"sphere", Mesh::Shape::Sphere}, {"capsule", Mesh::Shape::Capsule},
    {"cylinder", Mesh::Shape::Cylinder}, {"plane", Mesh::Shape::Plane},   {"heightField", Mesh::Shape::HeightField}};
// The description of "parts" names this limit in words too; keep both the same.
constexpr std::size_t kMaxMeshParts = 64;

Mesh::Shape mesh_shape(JsonReader& r) {
  // A part that leaves out its shape becomes a box, as the name is looked up in the table either
  // way.
  std::string name = "box";
  r.read("shape", name);
  for (const auto& [key, shape] : kMeshShapes) {
    if (name == key) return shape;
  }
  r.fail("shape", "unknown shape '" + name + "' (box, sphere, capsule, cylinder, plane, heightField)");
}

// Each part: shape, size, center, rotation and colour, the mesh's own colour by default.
void load_parts(Mesh& m, FieldIn& in) {
  const auto& list = in.value();
  if (!list.is_array() || list.size() > kMaxMeshParts) {
    in.fail("expected a list of at most " + std::to_string(kMaxMeshParts) + " shapes");
  }
  // The list replaces whatever parts the mesh had, so an empty list leaves it with none.
  m.parts.clear();
  for (std::size_t i = 0; i < list.size(); ++i) {
    JsonReader r(list[i], element_context(in, i), "mesh part");
    Mesh::Part part;
    // Set before the read so that a part without a "colour" takes the mesh's. This relies on the
    // mesh's colour being loaded already, which is why "colour" is declared ahead of "parts".
    part.colour = m.colour;
    part.shape = mesh_shape(r);
    r.read("size", part.size);
    // Parts are read through a JsonReader, which does not run the Rule objects, so the limits that
    // Mesh's own size and colour have as rules are tested by hand here.
    if (part.size.x < 0.0f || part.size.y < 0.0f || part.size.z < 0.0f) r.fail("size", "must not be negative");
    r.read("center", part.center);
    r.read("rotation", part.rotation);
    r.read("colour", part.colour);
    for (int k = 0; k < 3; ++k) {
      if (!(part.colour[k] >= 0.0f && part.colour[k] <= 1.0f)) r.fail("colour", "each channel must be between 0 and 1");
    }
    r.finish();
    m.parts.push_back(part);
  }
}

}  // namespace

// Keep "colour" before "parts": the parts take the mesh's colour as their default while they load.
void Mesh::describe(ComponentBuilder<Mesh>& c) {
  c.choice("shape", &Mesh::shape, kMeshShapes).dumped();
  c.field("size", &Mesh::size).rule(non_negative_components());
  c.field("center", &Mesh::center);
  c.field("colour", &Mesh::colour).rule(unit_channels()).dumped();
  c.custom("parts", {"list of at most 64 shapes, each with shape, size, center, rotation and colour", load_parts,
                     [](Mesh& d, const Mesh& s) { d.parts = s.parts; }});
  c.field("drawShape", &Mesh::draw_shape);
}

// UI ------------------------------------------------------------------------------------------

namespace {

// {"x", "y", "width", "height", "anchorX", "anchorY"}
template <class C>
CustomField<C> rect_field() {
  // Serves any component with a member called rect, here HudLabel, Button, Dropdown and Slider.
  // There is no dump function, so rectangles are not part of the state dump.
  return {"{x, y, width, height, anchorX, anchorY}",
          [](C& c, FieldIn& in) {
            JsonReader r = reader_of(in, "rect");
            r.read("x", c.rect.x);
            r.read("y", c.rect.y);
            r.read("width", c.rect.width);
            r.read("height", c.rect.height);
            r.read("anchorX", c.rect.anchor_x);
            r.read("anchorY", c.rect.anchor_y);
            // Unknown keys end the load, so a misspelt "widht" is reported and does not silently
            // leave the width at its default.
            r.finish();
          },
          [](C& d, const C& s) { d.rect = s.rect; }};
}

// [{"object", "class", "operation", "argument"}], read once every object exists. A spawned copy
// calls the same operations on the same objects.
template <class C>
CustomField<C> bindings_field(std::vector<OperationBinding> C::*member) {
  // One codec for all the lists of operations; the pointer to member says which list of the
  // component it fills. A failure in an entry names its place, such as "onClick[0]".
  CustomField<C> f;
  f.type = "list of {object, class, operation, argument}";
  // A binding may name an object that comes later in the file, so the list waits until all of them
  // exist.
  f.after_objects = true;
  f.load = [member](C& c, FieldIn& in) {
    const auto& list = in.value();
    if (!list.is_array()) in.fail("expected a list of {\"object\", \"class\", \"operation\"}");
    for (std::size_t i = 0; i < list.size(); ++i) {
      LoadContext bc = element_context(in, i);
      JsonReader br(list[i], bc, "binding");
      OperationBinding b;
      const std::string object = br.required_string("object");
      b.class_name = br.required_string("class");
      b.operation = br.required_string("operation");
      br.read("argument", b.argument);
      br.finish();
      // The object, the class and the operation are each looked up while loading, so a misspelt
      // name stops the load with a message and not the click that would have used it.
      SceneObject* target = bc.find_object(object);
      if (!target) bc.fail("no object named '" + object + "'");
      const ClassInfo* info = ClassRegistry::instance().find(b.class_name);
      if (!info) bc.fail("unknown behaviour class '" + b.class_name + "'");
      if (!info->operation(b.operation))
        bc.fail("class '" + b.class_name + "' has no public operation '" + b.operation + "'");
      // The binding holds a reference taken from the object, not the raw pointer found above.
      b.target = target->ref();
      (c.*member).push_back(std::move(b));
    }
  };
  // Copies the references as they are, without looking names up again.
  f.copy = [member](C& d, const C& s) { d.*member = s.*member; };
  return f;
}

}  // namespace

void Canvas::describe(ComponentBuilder<Canvas>& c) {
  c.field("enabled", &Canvas::enabled).dumped();
  c.field("touchControls", &Canvas::touch_controls);
}

void HudLabel::describe(ComponentBuilder<HudLabel>& c) {
  c.field("text", &HudLabel::text).dumped();
  c.custom("rect", rect_field<HudLabel>());
  c.field("fontSize", &HudLabel::font_size).rule(positive());
  c.field("colour", &HudLabel::colour);
}

// The three lists differ just in the member they fill. The click count is state: it is dumped, but
// a spawned button does not take it over from the original.
void Button::describe(ComponentBuilder<Button>& c) {
  c.field("label", &Button::label).dumped();
  c.custom("rect", rect_field<Button>());
  c.custom("onClick", bindings_field(&Button::on_click));
  c.custom("onPress", bindings_field(&Button::on_press));
  c.custom("onRelease", bindings_field(&Button::on_release));
  c.field("key", &Button::key);
  c.state("clicks", &Button::clicks_);
}

void Dropdown::describe(ComponentBuilder<Dropdown>& c) {
  c.field("entries", &Dropdown::entries).dumped();
  c.field("selected", &Dropdown::selected).dumped();
  c.custom("rect", rect_field<Dropdown>());
  c.custom("onChange", bindings_field(&Dropdown::on_change));
}

namespace {
// {"object", "class", "field"}: a number field of a behaviour, checked against the registry.
CustomField<Slider> slider_target() {
  // Finds the behaviour field the slider works on and checks that the class really declares it.
  // Waits for all objects, as the target may stand later in the file.
  CustomField<Slider> f;
  f.type = "{object, class, field}";
  f.after_objects = true;
  f.load = [](Slider& s, FieldIn& in) {
    JsonReader r = reader_of(in, "slider target");
    const std::string object = r.required_string("object");
    s.class_name = r.required_string("class");
    s.field = r.required_string("field");
    r.finish();
    // Comes after finish(), so an unknown key in the entry is reported ahead of a missing object.
    SceneObject* target = in.context().find_object(object);
    if (!target) in.fail("no object named '" + object + "'");
    const ClassInfo* info = ClassRegistry::instance().find(s.class_name);
    if (!info) in.fail("unknown behaviour class '" + s.class_name + "'");
    if (!info->field(s.field)) in.fail("class '" + s.class_name + "' has no field '" + s.field + "'");
    s.target = target->ref();
  };
  f.copy = [](Slider& d, const Slider& s) {
    // A spawned slider refers to the same object and field as its original.
    d.target = s.target;
    d.class_name = s.class_name;
    d.field = s.field;
  };
  return f;
}
}  // namespace

void Slider::describe(ComponentBuilder<Slider>& c) {
  c.field("label", &Slider::label);
  c.custom("rect", rect_field<Slider>());
  c.field("minimum", &Slider::minimum);
  c.field("maximum", &Slider::maximum);
  c.field("value", &Slider::value).dumped();
  c.custom("target", slider_target());
  c.field("setting", &Slider::setting);
}

// Graphics ------------------------------------------------------------------------------------

void PostProcessProfile::describe(ComponentBuilder<PostProcessProfile>& c) {
  // between() includes its ends, so -8 and 8 are both accepted, as are 0 and 4 for the contrast
  // and saturation below.
  c.field("exposure", &PostProcessProfile::exposure).rule(between(-8.0f, 8.0f));
  c.field("contrast", &PostProcessProfile::contrast).rule(between(0.0f, 4.0f));
  c.field("saturation", &PostProcessProfile::saturation).rule(between(0.0f, 4.0f));
  // Has no upper bound, unlike the colours held to unit_channels(), so a tint of [1.5, 1, 1] is
  // accepted.
  c.field("tint", &PostProcessProfile::tint).rule(non_negative_components());
  c.field("vignette", &PostProcessProfile::vignette).rule(between(0.0f, 1.0f));
  c.field("label", &PostProcessProfile::label);
}

namespace {
// A profile named by its object, resolved once every object exists.
CustomField<PostProcessVolume> profile_field(Ref<PostProcessProfile> PostProcessVolume::*member) {
  // One codec for both profile references of a volume. It waits for all objects because the
  // profile sits on an object named in the file, which may come later.
  CustomField<PostProcessVolume> f;
  f.type = "name of an object with a PostProcessProfile, or null";
  f.after_objects = true;
  f.load = [member](PostProcessVolume& v, FieldIn& in) {
    detail::load_ref(in, v.*member, PostProcessProfile::kTypeName, &detail::resolve_target<PostProcessProfile>);
  };
  // Copies the reference, so a spawned volume refers to the same profile object as its original,
  // not to a copy of it.
  f.copy = [member](PostProcessVolume& d, const PostProcessVolume& s) { d.*member = s.*member; };
  f.dump = [member](const PostProcessVolume& v, FieldOut& out) {
    // try_get() returns null when there is no profile to show, and the dump then writes null so
    // that the key is still there.
    const PostProcessProfile* p = (v.*member).try_get();
    if (p)
      out.value() = p->profile_name();
    else
      out.value() = nullptr;
  };
  return f;
}
}  // namespace

void PostProcessVolume::describe(ComponentBuilder<PostProcessVolume>& c) {
  c.field("global", &PostProcessVolume::global);
  c.field("size", &PostProcessVolume::size).rule(non_negative_components());
  c.field("priority", &PostProcessVolume::priority);
  c.custom("sharedProfile", profile_field(&PostProcessVolume::shared_profile));
  c.custom("profile", profile_field(&PostProcessVolume::own_profile));
}

void Terrain::describe(ComponentBuilder<Terrain>& c) {
  c.field("size", &Terrain::size).rule(non_negative_components()).rule(each_at_most(kMaxTerrainExtent, "m"));
  // The range catches values far off; the check at the end then narrows it to the six sizes that
  // are a power of two plus one.
  c.field("resolution", &Terrain::resolution).rule(in_range(17, 513));
  c.field("seed", &Terrain::seed);
  c.field("flatBox", &Terrain::flat_box);
  c.field("flatHeight", &Terrain::flat_height);
  c.field("lowColour", &Terrain::low_colour).rule(unit_channels());
  c.field("highColour", &Terrain::high_colour).rule(unit_channels());
  c.field("detailCount", &Terrain::detail_count).rule(in_range(0, 50000));
  c.custom("heightmapPixelError",
           {"number of pixels, at least 1",
            [](Terrain& t, FieldIn& in) {
              float v = 0.0f;
              detail::load(in, v);
              if (!(v >= 1.0f && v <= 1000.0f)) in.fail("must be from 1 to 1000 pixels");
              // Set and flush go together: the dump and the spawn copy read the applied values,
              // not the ones just requested.
              t.set_heightmap_pixel_error(v);
              t.flush();
            },
            [](Terrain& d, const Terrain& s) {
              // Carries both pixel error and detail density across with a single flush. The copy
              // function of "detailDensity" is empty for that reason, so dropping a line here
              // would lose that value in spawned terrains.
              d.set_heightmap_pixel_error(s.applied_pixel_error());
              d.set_detail_density(s.applied_detail_density());
              d.flush();
            },
            [](const Terrain& t, FieldOut& out) { detail::dump(out, t.applied_pixel_error()); }});
  c.custom("detailDensity", {"number from 0 to 1",
                             [](Terrain& t, FieldIn& in) {
                               float v = 0.0f;
                               detail::load(in, v);
                               // Both ends pass: 0 and 1 are accepted, 1.5 is refused.
                               if (!(v >= 0.0f && v <= 1.0f)) in.fail("must be from 0 to 1");
                               t.set_detail_density(v);
                               t.flush();
                             },
                             [](Terrain&, const Terrain&) {},  // copied with the pixel error
                             [](const Terrain& t, FieldOut& out) { detail::dump(out, t.applied_detail_density()); }});
  c.check([](const Terrain& t) -> FieldProblem {
    // A power of two has a single bit set, so cells & (cells - 1) is 0 for it. A resolution of 65
    // gives 64 & 63 = 0 and passes; 100 gives 99 & 98 = 98 and fails.
    const int cells = t.resolution - 1;
    if (cells < 16 || (cells & (cells - 1)) != 0)
      return {"resolution", "must be 2^n + 1 samples (17, 33, 65, 129, 257 or 513)"};
    return {};
  });
}

namespace {
// 65,536 bytes, passed to read_content_file as the limit for one shader body.
constexpr std::uintmax_t kMaxShaderBytes = 64 * 1024;
}

void Shader::describe(ComponentBuilder<Shader>& c) {
  c.custom("file", {"path of a fragment shader body, from the scene file's folder",
                    [](Shader& s, FieldIn& in) {
                      // Tested first so that a number or an object gives this message and not an
                      // exception from get().
                      if (!in.value().is_string()) in.fail("expected a file name");
                      s.file = in.value().get<std::string>();
                      // The text is read while loading and kept beside the name. A spawned copy
                      // takes over both and does not go back to the disk, and the dump shows the
                      // name alone.
                      s.source = read_content_file(in.context().directory / s.file, kMaxShaderBytes, in.context(), s.file);
                    },
                    [](Shader& d, const Shader& s) {
                      d.file = s.file;
                      d.source = s.source;
                    },
                    [](const Shader& s, FieldOut& out) { out.value() = s.file; }});
}

// Feedback -------------------------------------------------------------------------------------

namespace {
// The message in the check below writes this 8 out as text, so change the two together.
constexpr std::size_t kMaxHealthFields = 8;
}

void Feedback::describe(ComponentBuilder<Feedback>& c) {
  c.field("targetHealth", &Feedback::target_health);
  c.field("playerHealth", &Feedback::player_health);
  c.field("healthTag", &Feedback::health_tag);
  c.field("hurtTag", &Feedback::hurt_tag);
  c.field("lowHealth", &Feedback::low_health);
  c.field("heartbeatPeriod", &Feedback::heartbeat_period).rule(between(0.2f, 5.0f));
  c.field("kickDegrees", &Feedback::kick_degrees).rule(between(0.0f, 10.0f));
  c.field("kickTime", &Feedback::kick_time).rule(between(0.0f, 1.0f));
  c.check([](const Feedback& f) -> FieldProblem {
    // The rule factories at hand judge numbers and vectors of three, so the length of a list is
    // tested in a check instead.
    if (f.target_health.size() > kMaxHealthFields) return {"targetHealth", "lists at most 8 field names"};
    return {};
  });
}

// Footsteps -----------------------------------------------------------------------------------

namespace {

// An object of `owner`'s subtree that carries a sound source, by name.
void check_sound_holder(const SceneObject& owner, const std::string& name, FieldIn& in) {
  // An empty name stands for no sound and passes; the caller has to refuse it where a sound is
  // required.
  if (name.empty()) return;
  // The cast is there because the search needs a non-const object; the holder it finds is just
  // inspected here, not changed.
  SceneObject* holder = const_cast<SceneObject&>(owner).find_in_subtree(name);
  if (!holder) in.fail("no object named '" + name + "' in the subtree of '" + owner.name() + "'");
  // Finding the object is not enough: it must carry the SoundSource itself, so naming a parent of
  // the right object fails.
  if (!holder->find<SoundSource>()) in.fail("object '" + name + "' has no SoundSource");
}

// Shared by Footsteps and InterfaceSounds. The component stores the name and not the source, so a
// spawned copy carries over a plain string and holds no link into the original's subtree.
template <class C>
CustomField<C> sound_holder(std::string C::*member) {
  CustomField<C> f{"name of an object of this subtree with a SoundSource",
                           [member](C& s, FieldIn& in) {
                             detail::load(in, s.*member);
                             check_sound_holder(s.object(), s.*member, in);
                           },
                           [member](C& d, const C& s) { d.*member = s.*member; },
                           [member](const C& s, FieldOut& out) { detail::dump(out, s.*member); }};
  // The lookup goes through the subtree, which is complete once all objects of the file exist.
  f.after_objects = true;
  return f;
}

}  // namespace

// The entries of "sounds" match those of "surfaces" by position, so the two lists must have the
// same length. "sounds" is read after all objects exist, when "surfaces" is already loaded.
void Footsteps::describe(ComponentBuilder<Footsteps>& c) {
  c.field("stride", &Footsteps::stride).rule(between(0.2f, 20.0f));
  c.field("surfaces", &Footsteps::surfaces);
  CustomField<Footsteps> sounds{"list of names of objects of this subtree with SoundSources, one per surface",
                                [](Footsteps& s, FieldIn& in) {
                                  detail::Codec<std::vector<std::string>>::load(in, s.sounds);
                                  if (s.sounds.size() > kMaxSurfaces)
                                    in.fail("more than " + std::to_string(kMaxSurfaces) + " surfaces");
                                  // With three surfaces and two names the load fails with "needs
                                  // one name for each of the 3 surfaces".
                                  if (s.sounds.size() != s.surfaces.size())
                                    in.fail("needs one name for each of the " + std::to_string(s.surfaces.size()) +
                                            " surfaces");
                                  for (const std::string& name : s.sounds) {
                                    // Tested here because check_sound_holder() lets an empty name
                                    // pass, which suits "jump" and "land" but would leave a
                                    // surface without a sound.
                                    if (name.empty()) in.fail("an empty name");
                                    check_sound_holder(s.object(), name, in);
                                  }
                                },
                                [](Footsteps& d, const Footsteps& s) { d.sounds = s.sounds; },
                                [](const Footsteps& s, FieldOut& out) { detail::Codec<std::vector<std::string>>::dump(out, s.sounds); }};
  sounds.after_objects = true;
  c.custom("sounds", sounds);
  c.custom("jump", sound_holder(&Footsteps::jump));
  c.custom("land", sound_holder(&Footsteps::land));
  c.field("minFall", &Footsteps::min_fall).rule(between(0.0f, 100.0f));
  c.field("hardFall", &Footsteps::hard_fall).rule(between(0.0f, 100.0f));
  c.field("variation", &Footsteps::variation).rule(between(0.0f, 1.0f));
  // Counters and last values are shown in the dump and left out of spawn copies, so a new walker
  // starts its own count.
  c.state("steps", &Footsteps::steps_);
  c.state("jumps", &Footsteps::jumps_);
  c.state("landings", &Footsteps::landings_);
  c.state("lastLanding", &Footsteps::last_landing_);
  c.state("surface", &Footsteps::last_surface_);
}

void InterfaceSounds::describe(ComponentBuilder<InterfaceSounds>& c) {
  // Both names may be empty, which leaves that sound out; a name that is given must lead to an
  // object with a SoundSource in this subtree.
  c.custom("hover", sound_holder(&InterfaceSounds::hover));
  c.custom("click", sound_holder(&InterfaceSounds::click));
  // No counts in the dump: the pointer's hovers and the runtime screens' presses are not in a
  // replay, and a replay's dump must be the window's.
}

void ImpactSound::describe(ComponentBuilder<ImpactSound>& c) {
  c.field("source", &ImpactSound::source).rule(in_range(0, 63));
  c.field("minSpeed", &ImpactSound::min_speed).rule(between(0.0f, 1000.0f));
  c.field("fullSpeed", &ImpactSound::full_speed).rule(between(0.0f, 1000.0f));
  // Kept by the component while it runs; a scene file cannot set these two, and spawned copies do
  // not take them over.
  c.state("impacts", &ImpactSound::impacts_);
  c.state("lastLevel", &ImpactSound::last_level_);
}

// The registry ---------------------------------------------------------------------------------

ComponentRegistry::ComponentRegistry() {
  // Runs once, when the registry is first asked for. Each line creates the type's info and fills
  // it through describe(), and the order here is the order all() lists them in. Type names must
  // differ, since find() returns the first match, and a component whose type is missing here ends
  // the program in info_of().
  add<Collider>();
  add<RigidBody>();
  add<NavigationAgent>();
  add<SoundSource>();
  add<AnimationComponent>();
  add<ParticleEffect>();
  add<Camera>();
  add<Mesh>();
  add<Canvas>();
  add<HudLabel>();
  add<Button>();
  add<Dropdown>();
  add<Slider>();
  add<Feedback>();
  add<Footsteps>();
  add<ImpactSound>();
  add<InterfaceSounds>();
  add<PostProcessProfile>();
  add<PostProcessVolume>();
  add<Terrain>();
  add<Shader>();
}

}  // namespace horde
