// The component declarations are the one source of the scene format: content/README.md documents
// every declared type and key, and dumps list fields in declared order.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "effects/ParticleState.h"
#include "platform/Animation.h"
#include "platform/Effects.h"
#include "platform/Physics.h"
#include "platform/Ui.h"
#include "scene/ComponentRegistry.h"
#include "scene/Dump.h"
#include "scene/Fields.h"
#include "support/CoreRuntime.h"

namespace horde::testing {
namespace {

// The text under "### NAME", up to the next heading of that level or above; empty when absent.
std::string section(const std::string& page, const std::string& name) {
  // The newlines on both sides make the whole line match, so looking up "Mesh" finds neither a
  // longer name that begins with it nor a deeper "#### Mesh" heading.
  const std::string heading = "\n### " + name + "\n";
  const std::size_t start = page.find(heading);
  if (start == std::string::npos) return {};
  const std::size_t body = start + heading.size();
  // Starting from the page's length covers the last section: a search that finds no further
  // heading returns npos, the largest size_t, and std::min then keeps the end of the page. Deeper
  // headings such as "#### " do not match either pattern, so their text stays part of the section.
  std::size_t end = page.size();
  for (const char* next : {"\n### ", "\n## "}) end = std::min(end, page.find(next, body));
  return page.substr(body, end - body);
}

TEST(ComponentRegistry, ContentReadmeDocumentsEveryDeclaredTypeAndKey) {
  std::ifstream in(std::filesystem::path(HORDE_SOURCE_DIR) / "content" / "README.md");
  ASSERT_TRUE(in) << "content/README.md is missing";
  std::stringstream text;
  text << '\n' << in.rdbuf();  // so that a heading on the first line has its newline too
  const std::string page = text.str();

  // Gaps are gathered in one string and checked once after the loop, so a single failing run lists
  // every undocumented type and key instead of stopping at the first.
  std::string missing;
  const auto& types = ComponentRegistry::instance().all();
  // With an empty registry the loop below would check nothing and the test would pass, so this
  // must hold first.
  ASSERT_FALSE(types.empty());
  for (const auto& type : types) {
    const std::string body = section(page, type->name);
    // A type with no section is reported once and its keys are skipped; otherwise each of them
    // would be listed as missing too.
    if (body.empty()) {
      missing += "\n  component " + type->name + " (a \"### " + type->name + "\" section)";
      continue;
    }
    for (const ComponentField& f : type->fields) {
      // The backticks are part of the search, so a key counts only when it is written as code and
      // in full: `startSize` in the text does not stand in for `size`, nor does the plain word in
      // a sentence.
      if (body.find("`" + f.name + "`") == std::string::npos) missing += "\n  " + type->name + "." + f.name;
    }
  }
  EXPECT_TRUE(missing.empty()) << "content/README.md does not document:" << missing;
}

TEST(ComponentRegistry, DumpsListFieldsInDeclaredOrder) {
  auto rt = open_text(R"({"objects": [{"name": "Crate",
      "components": [{"type": "RigidBody", "kinematic": true}, {"type": "Collider", "layer": 3}],
      "behaviours": [{"class": "CoreProbe"}]}]})");
  const auto dump = dump_object(*rt->scene()->find_by_name("Crate").get());

  std::vector<std::string> fields;
  // Keys are collected in the order the dump yields them and compared as a whole vector, so a
  // missing, an extra or a moved field fails alike.
  for (const auto& [key, value] : dump["behaviours"][0]["fields"].items()) fields.push_back(key);
  std::vector<std::string> declared;
  for (const FieldInfo& f : ClassRegistry::instance().find("CoreProbe")->fields) declared.push_back(f.name);
  EXPECT_EQ(fields, declared);

  for (const auto& component : dump["components"]) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : component.items()) keys.push_back(key);
    // Each component's dump opens with its "type" key, which is not among the declared fields, so
    // the expected list is seeded with it before the fields are added.
    std::vector<std::string> expected{"type"};
    const ComponentInfo* info = ComponentRegistry::instance().find(component["type"].get<std::string>());
    ASSERT_NE(info, nullptr);
    for (const ComponentField& f : info->fields) {
      // Fields declared as not dumped are left out of the expected keys; the others keep their
      // declared order.
      if (f.dumped) expected.push_back(f.name);
    }
    EXPECT_EQ(keys, expected) << component.dump();
  }
  // The loop above compares key names only. This checks that a value arrives as well: index 1 is
  // the Collider, second in the scene text, with layer 3.
  EXPECT_EQ(dump["components"][1]["layer"], 3);
}

// One of every type, every value away from its default where the file can say so.
constexpr const char* kEveryType = R"({"clips": {"beep": {"layers": [{"duration": 0.1}]}}, "objects": [
  {"name": "Shelf", "active": false, "children": [{"name": "Template", "children": [{"name": "Arm"}], "components": [
    {"type": "Collider", "shape": "sphere", "center": [0, 1, 0], "size": [2, 3, 4], "radius": 0.7, "height": 3,
     "trigger": true, "layer": 5, "navigationStatic": false, "surface": "wood"},
    {"type": "RigidBody", "mass": 3, "drag": 0.2, "angularDrag": 0.3, "useGravity": false, "kinematic": true,
     "velocity": [1, 2, 3]},
    {"type": "NavigationAgent", "speed": 5, "radius": 0.4, "height": 1.5, "acceleration": 4},
    {"type": "SoundSource", "clip": "beep", "volume": 0.5, "loop": true, "playOnStart": true},
    {"type": "AnimationComponent", "states": {"open": {"length": 1, "tracks": [{"target": "Arm", "keys": [{"time": 0}]}]}},
     "startState": "open"},
    {"type": "ParticleEffect", "playOnStart": true, "removeWhenFinished": true, "duration": 2, "looping": true,
     "burst": 3, "rate": 20, "lifetimeMin": 0.5, "lifetimeMax": 2, "speedMin": 2, "speedMax": 3, "coneAngle": 40,
     "spawnRadius": 0.1, "startSize": 0.2, "endSize": 0.3, "startColour": [1, 0, 0, 1], "endColour": [0, 1, 0, 0],
     "gravity": 0.5, "drag": 0.1, "maxParticles": 7},
    {"type": "Camera", "fieldOfView": 75, "near": 0.2, "far": 50, "depth": 2},
    {"type": "Mesh", "shape": "cylinder", "size": [1, 2, 1], "center": [0, 1, 0], "colour": [0.1, 0.2, 0.3]},
    {"type": "Canvas", "enabled": false},
    {"type": "HudLabel", "text": "hello", "rect": {"x": 5, "anchorX": 0}, "fontSize": 20, "colour": [1, 0, 0]},
    {"type": "Button", "label": "Go", "rect": {"width": 300},
     "onClick": [{"object": "Template", "class": "CoreProbe", "operation": "Bump"}]},
    {"type": "Dropdown", "entries": ["a", "b"], "selected": 1},
    {"type": "Slider", "label": "Level", "minimum": 1, "maximum": 3, "value": 2, "setting": "level",
     "target": {"object": "Template", "class": "CoreProbe", "field": "value"}},
    {"type": "Feedback", "targetHealth": ["hp"], "playerHealth": "hp", "healthTag": "Hero", "hurtTag": "Foe",
     "lowHealth": 25, "heartbeatPeriod": 1, "kickDegrees": 2, "kickTime": 0.05},
    {"type": "Footsteps", "stride": 1.2, "surfaces": ["wood"], "sounds": ["Template"], "jump": "Template",
     "land": "Template", "minFall": 0.5, "hardFall": 2, "variation": 0.1},
    {"type": "ImpactSound", "source": 0, "minSpeed": 2, "fullSpeed": 5},
    {"type": "InterfaceSounds", "hover": "Template", "click": "Template"},
    {"type": "PostProcessProfile", "exposure": 0.5, "contrast": 1.2, "saturation": 0.5, "tint": [1, 0.9, 0.8], "vignette": 0.3},
    {"type": "PostProcessVolume", "global": false, "size": [4, 4, 4], "priority": 2, "sharedProfile": "Template",
     "profile": "Template"},
    {"type": "Terrain", "size": [20, 4, 20], "resolution": 17, "seed": 3, "flatBox": [1, 1, 2], "flatHeight": -2,
     "lowColour": [0.1, 0.2, 0.1], "highColour": [0.5, 0.5, 0.4], "detailCount": 9, "heightmapPixelError": 7,
     "detailDensity": 0.4},
    {"type": "Shader"}],
   "behaviours": [{"class": "CoreProbe"}]}]}]})";

// Spawns a copy of the Template object and compares the two component by component through each
// field's own dump function, so a newly declared field with a dump is covered without a change
// here. Fields that cannot be compared this way, and references, are checked by hand at the end.
TEST(ComponentRegistry, ASpawnedCopyCarriesEveryDeclaredField) {
  auto rt = open_text(kEveryType);
  const SceneObject& original = *rt->scene()->find_by_name("Template").get();
  SceneObject& copy = rt->scene()->spawn(original, Vec3(0.0f), identity_rotation());
  // Ties kEveryType to the registry: a type declared without an entry in that scene text makes the
  // counts differ and stops the test here, before any field is compared.
  ASSERT_EQ(copy.components().size(), ComponentRegistry::instance().all().size());

  for (std::size_t i = 0; i < original.components().size(); ++i) {
    const Component& from = *original.components()[i];
    const Component& to = *copy.components()[i];
    const ComponentInfo& info = ComponentRegistry::instance().info_of(from);
    // Components are paired by index, so the copy must hold the same types in the same order. This
    // stops the test before a field's dump function is handed a component of another type.
    ASSERT_EQ(info.name, to.type_name());
    for (const ComponentField& f : info.fields) {
      if (!f.loaded || !f.dump) continue;  // custom codecs without a dump are checked below
      // Each side writes into its own JSON value, so nested fields such as vectors and rects are
      // compared in full without the component types needing an equality operator.
      nlohmann::ordered_json a, b;
      detail::FieldOut out_a(a), out_b(b);
      f.dump(from, out_a);
      f.dump(to, out_b);
      EXPECT_EQ(a, b) << info.name << "." << f.name;
    }
  }
  // Original and copy would also agree if both had kept their defaults, so the checks from here on
  // compare some of the copy's values with the numbers written in kEveryType.
  EXPECT_EQ(copy.find<Collider>()->layer, 5);
  EXPECT_EQ(copy.find<Collider>()->shape, ColliderShape::Sphere);
  EXPECT_TRUE(copy.find<AnimationComponent>()->has_state("open"));
  EXPECT_EQ(copy.find<AnimationComponent>()->last_requested(), "open");
  EXPECT_EQ(copy.find<ParticleEffect>()->state().system.desc().start_colour, glm::vec4(1, 0, 0, 1));
  EXPECT_EQ(copy.find<ParticleEffect>()->state().system.desc().max_particles, 7);
  EXPECT_EQ(copy.find<HudLabel>()->rect.x, 5.0f);
  EXPECT_EQ(copy.find<Button>()->rect.width, 300.0f);
  // Stops the test when the binding was not copied, since the next line reads element 0.
  ASSERT_EQ(copy.find<Button>()->on_click.size(), 1u);
  EXPECT_EQ(copy.find<Button>()->on_click[0].operation, "Bump");
  EXPECT_EQ(copy.find<Slider>()->field, "value");
  // Compares addresses: the copy's slider must still point at the original Template, not at the
  // copy it now belongs to.
  EXPECT_EQ(copy.find<Slider>()->target.try_get(), &original) << "the template's target, as a button's binding";
  // The copy has a PostProcessProfile of its own, being a copy of an object with one of every
  // type, yet its volume must keep using the original's.
  EXPECT_EQ(copy.find<PostProcessVolume>()->profile(), original.find<PostProcessProfile>())
      << "the same profile, as a binding";
  // Compares the resulting heights rather than the settings behind them, so a copy that lost its
  // size, seed or flat box would show up here.
  EXPECT_EQ(copy.find<Terrain>()->heights(), original.find<Terrain>()->heights());
  EXPECT_EQ(copy.find<Terrain>()->applied_pixel_error(), 7.0f);
  EXPECT_EQ(copy.find<Terrain>()->applied_detail_density(), 0.4f);
}

}  // namespace
}  // namespace horde::testing
