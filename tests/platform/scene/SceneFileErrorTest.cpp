// Bad scene files are refused with a message naming the file, the object and the field, and
// the running scene stays as it was.

#include <gtest/gtest.h>

#include <map>

#include "support/CoreRuntime.h"

namespace horde::testing {
namespace {

// Loads one bad scene text after another into a runtime that already has a scene open, and checks
// what each refusal says and leaves behind. A table row gives the whole text, or leaves it empty
// to have it assembled from a shared CoreProbe prefix and a second table of field values under the
// same name. Each load must throw SceneLoadError, and the open scene is compared by pointer
// afterwards and run for a frame at the end. The last test covers a legal neighbour of these
// faults, a reference written as null.
struct BadFile {
  const char* name;  // also the temp file's name
  const char* text;
  std::vector<std::string> expected;  // substrings of the message besides the file name
};

// Wraps one object in a scene.
std::string scene_with(const std::string& object) { return R"({"objects": [{"name": "Anchor"}, )" + object + "]}"; }

TEST(SceneFileErrors, NameTheFileTheObjectAndTheField) {
  // Cut off after "fields": so that a row supplies only the value. The assembly below closes the
  // behaviour, the behaviours array and the object with "}]}", so a change to the nesting here
  // needs the same change there.
  const std::string probe = R"({"name": "Crate", "behaviours": [{"class": "CoreProbe", "fields": )";
  const BadFile cases[] = {
      {"malformed", R"({"objects": [{"name": "Crate",]})", {"not valid JSON"}},
      {"no-objects", R"({"name": "x"})", {"\"objects\""}},
      {"unknown-class",
       R"({"objects": [{"name": "Crate", "behaviours": [{"class": "CoreNoSuchClass"}]}]})",
       {"object 'Crate'", "field 'behaviours[0].class'", "CoreNoSuchClass"}},
      {"unknown-field", "", {"object 'Crate'", "field 'CoreProbe.colour'", "no field 'colour'"}},
      {"state-field", "", {"object 'Crate'", "field 'CoreProbe.updates'", "sets this field itself"}},
      {"wrong-type", "", {"object 'Crate'", "field 'CoreProbe.value'", "expected an integer", "\"five\""}},
      {"wrong-type-list", "", {"object 'Crate'", "field 'CoreProbe.probes[1]'", "expected an object name"}},
      {"no-such-object", "", {"object 'Crate'", "field 'CoreProbe.other'", "no object named 'Ghost'"}},
      {"no-such-target", "", {"object 'Crate'", "field 'CoreProbe.probes[0]'", "'Anchor' has no CoreProbe"}},
      {"unknown-object-key",
       R"({"objects": [{"name": "Crate", "colour": [1, 0, 0]}]})",
       {"object 'Crate'", "unknown object field 'colour'"}},
      {"object-wrong-type",
       R"({"objects": [{"name": "Crate", "active": "yes"}]})",
       {"object 'Crate'", "field 'active'", "expected true or false"}},
      {"duplicate-name",
       R"({"objects": [{"name": "Crate"}, {"name": "Crate"}]})",
       {"object 'Crate'", "another object"}},
      {"unknown-component",
       R"({"objects": [{"name": "Crate", "components": [{"type": "Teleporter"}]}]})",
       {"object 'Crate'", "components[0] (Teleporter)", "unknown component type 'Teleporter'"}},
      {"unknown-component-field",
       R"({"objects": [{"name": "Crate", "components": [{"type": "Canvas", "shown": true}]}]})",
       {"object 'Crate'", "components[0] (Canvas)", "unknown Canvas field 'shown'"}},
      {"negative-radius",
       R"({"objects": [{"name": "Ball", "components": [{"type": "Collider", "shape": "sphere", "radius": -1}]}]})",
       {"object 'Ball'", "components[0] (Collider).radius", "must not be negative"}},
      {"unknown-clip",
       R"({"clips": {"boom": {"layers": [{"wave": "noise", "duration": 1}]}},
          "objects": [{"name": "Speaker", "components": [{"type": "SoundSource", "clip": "bang"}]}]})",
       {"object 'Speaker'", "components[0] (SoundSource).clip", "unknown clip 'bang'"}},
      {"unknown-start-state",
       R"({"objects": [{"name": "Door", "components": [{"type": "AnimationComponent",
          "states": {"idle": {"length": 1}}, "startState": "open"}]}]})",
       {"object 'Door'", "components[0] (AnimationComponent).startState", "unknown state 'open'"}},
      {"child-error",
       R"({"objects": [{"name": "Rack", "children": [{"name": "Shelf", "scale": [1, 2]}]}]})",
       {"object 'Shelf'", "field 'scale'", "expected [x, y, z]"}},
      {"binding-no-operation",
       R"({"objects": [{"name": "Panel", "behaviours": [{"class": "CoreProbe"}],
          "components": [{"type": "Button", "onClick": [{"object": "Panel", "class": "CoreProbe", "operation": "Explode"}]}]}]})",
       {"object 'Panel'", "onClick[0]", "no public operation 'Explode'"}},
  };
  // Keys must match the names of the rows with empty text. A row without its key makes at() throw
  // std::out_of_range, which the catch for SceneLoadError does not take.
  const std::map<std::string, std::string> probe_fields = {
      {"unknown-field", R"({"colour": 1})"},       {"state-field", R"({"updates": 3})"},
      {"wrong-type", R"({"value": "five"})"},      {"wrong-type-list", R"({"probes": ["Crate", 3]})"},
      {"no-such-object", R"({"other": "Ghost"})"}, {"no-such-target", R"({"probes": ["Anchor"]})"},
  };

  auto rt = open_fixture("lifecycle.json");
  Scene* running = rt->scene();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = c.text;
    // For wrong-type this gives an object Crate whose CoreProbe has the fields {"value": "five"},
    // placed after Anchor. Anchor has no behaviours, which the no-such-target row relies on.
    if (text.empty()) text = scene_with(probe + probe_fields.at(c.name) + "}]}");
    const std::string file = std::string("bad-") + c.name + ".json";
    try {
      rt->open_scene_file(write_temp(file, text), 1);
      ADD_FAILURE() << "loaded a bad file";
    } catch (const SceneLoadError& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find(file), std::string::npos) << message;
      for (const auto& part : c.expected) EXPECT_NE(message.find(part), std::string::npos) << message;
    }
    // One runtime serves all rows, so each load also starts from whatever the refusal before it
    // left behind.
    EXPECT_EQ(rt->scene(), running);
  }
  run_frames(*rt, 1);
  // No frame ran before this one, so a count of 1 shows both that the refused loads ran no update
  // on Root and that the scene still runs.
  EXPECT_EQ(behaviour_on(*rt, "Root").updates, 1);
}

// null is accepted as a single reference and as a list item. In the list it keeps its place: three
// entries in the file give three slots, the first one missing, and the indices of the others do
// not shift.
TEST(SceneFileErrors, AReferenceLeftEmptyLoadsAsMissing) {
  auto rt = open_text(scene_with(R"({"name": "Crate", "behaviours": [{"class": "CoreProbe", "fields":
      {"other": null, "probes": [null, "Crate", {"object": "Crate", "index": 0}]}}]})"));
  auto& p = behaviour_on(*rt, "Crate");
  EXPECT_FALSE(p.other.valid());
  ASSERT_EQ(p.probes.size(), 3u);
  EXPECT_FALSE(p.probes.at(0).valid());
  EXPECT_EQ(p.probes.at(1).try_get(), &p);
  // The bare name and the form with an index lead to the same behaviour, since Crate has one
  // CoreProbe, at index 0.
  EXPECT_EQ(p.probes.at(2).try_get(), &p);
}

}  // namespace
}  // namespace horde::testing
