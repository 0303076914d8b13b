// One scene file including another: the included object with the entry's name and pose,
// references both ways, the included file's own clips, nested includes relative to their file,
// and the faults, each named with the including and the included file.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Audio.h"
#include "support/CoreRuntime.h"

namespace horde::testing {
namespace {

// Writes small sets of scene files to a temporary folder, opens the scene that includes them and
// checks the resulting objects or the message that refuses them. The first two tests follow what
// an include entry may replace: name, pose and behaviour fields. The fault table then loads each
// bad set into one runtime with a scene already open, which must stay open. The last test
// generates a chain of files to pin down the nesting limit. Included objects are reached by
// ordinary name lookup, as names are shared across the whole loaded scene.
constexpr const char* kRig = R"({
  "clips": {"beep": {"layers": [{"wave": "square", "freq": 880, "duration": 0.1}]}},
  "object": {"name": "Rig", "tag": "Player", "position": [0, 5, 0], "children": [
    {"name": "Eye", "position": [0, 1, 0],
     "components": [{"type": "SoundSource", "clip": "beep"}],
     "behaviours": [{"class": "CoreProbe", "fields": {"other": "Anchor"}}]},
    {"include": "parts/gun.json", "position": [0.5, 0, 0]}]}})";
constexpr const char* kGun =
    R"({"object": {"name": "Gun", "behaviours": [{"class": "CoreProbe", "fields": {"value": 7}}]}})";

// References cross the file border both ways: Anchor in the scene names Eye in rig.json, and Eye
// names Anchor. Anchor stands before the entry that brings Eye in, so a name can be resolved only
// once the included objects are known.
TEST(SceneInclude, IncludedObjectTakesTheEntrysKeysAndJoinsTheScene) {
  const TempDir dir;
  dir.write("rig.json", kRig);
  std::filesystem::create_directory(dir.file("parts"));
  dir.write("parts/gun.json", kGun);
  const auto scene = dir.write("scene.json", R"({"objects": [
      {"name": "Anchor", "behaviours": [{"class": "CoreProbe", "fields": {"other": "Eye"}}]},
      {"name": "Holder", "children": [{"include": "rig.json", "name": "PlayerRig", "position": [1, 2, 3]}]}]})");
  auto rt = make_runtime();
  rt->open_scene_file(scene, 1);

  SceneObject& rig = *rt->scene()->find_by_name("PlayerRig");
  EXPECT_FALSE(rt->scene()->find_by_name("Rig").valid());
  EXPECT_EQ(rig.parent(), rt->scene()->find_by_name("Holder").try_get());
  // Rig's own [0, 5, 0] is dropped, not added: a sum would give y = 7.
  EXPECT_EQ(rig.position(), Vec3(1, 2, 3));  // the entry's pose replaces the file's
  EXPECT_EQ(rig.tag(), "Player");            // what the entry leaves alone stays
  SceneObject& eye = *rt->scene()->find_by_name("Eye");
  EXPECT_EQ(eye.parent(), &rig);
  EXPECT_EQ(behaviour_on(*rt, "Anchor").other.try_get(), &eye);
  EXPECT_EQ(behaviour_on(*rt, "Eye").other.try_get(), rt->scene()->find_by_name("Anchor").try_get());
  EXPECT_EQ(eye.find<SoundSource>()->clip_name, "beep");
  // beep has one layer with duration 0.1, and the scene file defines no clips that could supply
  // the length instead.
  EXPECT_NEAR(eye.find<SoundSource>()->clip_length(), 0.1f, 0.01f);  // rig.json's own clip
  // parts/gun.json came from rig.json's folder, at the pose rig.json gave it.
  SceneObject& gun = *rt->scene()->find_by_name("Gun");
  EXPECT_EQ(gun.parent(), &rig);
  // The rig at (1, 2, 3) plus the gun's offset (0.5, 0, 0) gives (1.5, 2, 3), so the gun follows
  // the pose from the entry and not the one in rig.json.
  EXPECT_EQ(gun.position(), Vec3(1.5f, 2, 3));
  EXPECT_EQ(behaviour_on(*rt, "Gun").value, 7);
}

// One file placed twice with different values: the entry's fields replace those of the included
// object's first behaviour of each class named, and leave the rest as the file gives them.
TEST(SceneInclude, EntryFieldsReplaceTheIncludedBehavioursValues) {
  const TempDir dir;
  dir.write("crate.json", R"({"object": {"name": "Crate", "behaviours": [
      {"class": "CoreProbe", "fields": {"value": 3, "label": "crate"}},
      {"class": "CoreProbe", "fields": {"value": 4}}]}})");
  // Bare's behaviour has no fields object at all, so the entry's values have nothing to replace
  // and must be added.
  dir.write("bare.json", R"({"object": {"name": "Bare", "behaviours": [{"class": "CoreProbe"}]}})");
  // Plain and Heavy come from one file, so Plain also shows that Heavy's values did not leak into
  // what the file gives.
  const auto scene = dir.write("scene.json", R"({"objects": [
      {"include": "crate.json", "name": "Plain"},
      {"include": "crate.json", "name": "Heavy", "fields": {"CoreProbe": {"value": 30, "other": "Plain"}}},
      {"include": "bare.json", "fields": {"CoreProbe": {"label": "given"}}}]})");
  auto rt = make_runtime();
  rt->open_scene_file(scene, 1);

  EXPECT_EQ(behaviour_on(*rt, "Plain").value, 3);
  const auto& heavy = rt->scene()->find_by_name("Heavy")->behaviours();
  // An assert, because heavy[1] is read below. The casts hold because crate.json gives both
  // behaviours the class CoreProbe.
  ASSERT_EQ(heavy.size(), 2u);
  const auto& first = static_cast<const CoreProbe&>(*heavy[0]);
  EXPECT_EQ(first.value, 30);
  EXPECT_EQ(first.label, "crate");
  // A reference given by the entry is looked up in the whole scene: Plain is a different entry,
  // outside this copy of crate.json.
  EXPECT_EQ(first.other.try_get(), rt->scene()->find_by_name("Plain").try_get());
  EXPECT_EQ(static_cast<const CoreProbe&>(*heavy[1]).value, 4);  // only the first of its class
  EXPECT_EQ(behaviour_on(*rt, "Bare").label, "given");
}

// A fault inside an included file names that file, then "(included by " and the including one. A
// fault in the entry itself, such as an unknown key or a class the included object lacks, names
// scene.json. Field values sit in between: they are judged with the included object, so a bad
// value or unknown field is reported against rig.json although scene.json wrote it.
TEST(SceneInclude, FaultsNameTheIncludingAndTheIncludedFile) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;  // besides scene.json
    // One or more entries without the surrounding array; they go after Anchor in the scene's list.
    const char* scene_objects;
    std::vector<std::string> expected;
  };
  // The message for this one says object 'R', the name from the entry, while bad-reference has an
  // entry without a name and reports Rig.
  const std::string rig_bad_field =
      R"({"object": {"name": "Rig", "behaviours": [{"class": "CoreProbe", "fields": {"value": "x"}}]}})";
  const std::string rig_probe = R"({"object": {"name": "Rig", "behaviours": [{"class": "CoreProbe"}]}})";
  const Case cases[] = {
      {"missing",
       {},
       R"({"include": "nowhere.json", "name": "R"})",
       {"nowhere.json (included by ", "scene.json, object 'R')", "no such file"}},
      {"malformed",
       {{"rig.json", "{\"object\": "}},
       R"({"include": "rig.json"})",
       {"rig.json (included by ", "not valid JSON"}},
      {"no-object",
       {{"rig.json", R"({"objects": []})"}},
       R"({"include": "rig.json"})",
       {"rig.json (included by ", "unknown included file field 'objects'"}},
      {"bad-field",
       {{"rig.json", rig_bad_field}},
       R"({"include": "rig.json", "name": "R"})",
       {"rig.json (included by ", "scene.json, object 'R')", "object 'R'", "field 'CoreProbe.value'"}},
      {"bad-reference",
       {{"rig.json",
         R"({"object": {"name": "Rig", "behaviours": [{"class": "CoreProbe", "fields": {"other": "Ghost"}}]}})"}},
       R"({"include": "rig.json"})",
       {"rig.json (included by ", "object 'Rig'", "no object named 'Ghost'"}},
      {"clip-of-the-scene",
       {{"rig.json", R"({"object": {"name": "Rig", "components": [{"type": "SoundSource", "clip": "boom"}]}})"}},
       R"({"include": "rig.json"})",
       {"rig.json (included by ", "unknown clip 'boom'"}},
      {"name-clash",
       {{"rig.json", R"({"object": {"name": "Rig", "children": [{"name": "Anchor"}]}})"}},
       R"({"include": "rig.json"})",
       {"rig.json (included by ", "object 'Anchor'", "another object already has this name"}},
      {"twice",
       {{"rig.json", R"({"object": {"name": "Rig", "children": [{"name": "Eye"}]}})"}},
       R"({"include": "rig.json", "name": "A"}, {"include": "rig.json", "name": "B"})",
       {"rig.json (included by ", "object 'Eye'", "another object already has this name"}},
      {"entry-key",
       {{"rig.json", R"({"object": {"name": "Rig"}})"}},
       R"({"include": "rig.json", "children": []})",
       {"scene.json", "unknown include field 'children'"}},
      {"itself",
       {{"rig.json", R"({"object": {"name": "Rig", "children": [{"include": "rig.json"}]}})"}},
       R"({"include": "rig.json"})",
       {"rig.json (included by ", "'rig.json' would include itself"}},
      {"cycle",
       {{"a.json", R"({"object": {"name": "A", "children": [{"include": "b.json"}]}})"},
        {"b.json", R"({"object": {"name": "B", "children": [{"include": "a.json"}]}})"}},
       R"({"include": "a.json"})",
       {"b.json (included by ", "a.json (included by ", "'a.json' would include itself"}},
      {"scene-itself", {}, R"({"include": "scene.json"})", {"scene.json", "'scene.json' would include itself"}},
      {"fields-not-object",
       {{"rig.json", rig_probe}},
       R"({"include": "rig.json", "name": "R", "fields": [1]})",
       {"scene.json", "object 'R'", "field 'fields'", "expected an object of behaviour classes"}},
      {"fields-class-not-object",
       {{"rig.json", rig_probe}},
       R"({"include": "rig.json", "name": "R", "fields": {"CoreProbe": 5}})",
       {"scene.json", "object 'R'", "field 'fields.CoreProbe'", "expected an object of field values"}},
      {"fields-class-absent",
       {{"rig.json", rig_probe}},
       R"({"include": "rig.json", "name": "R", "fields": {"CoreLink": {"value": 1}}})",
       {"scene.json", "object 'R'", "field 'fields.CoreLink'", "no behaviour of class 'CoreLink'"}},
      {"fields-bad-value",
       {{"rig.json", rig_probe}},
       R"({"include": "rig.json", "name": "R", "fields": {"CoreProbe": {"value": "x"}}})",
       {"rig.json (included by ", "scene.json, object 'R')", "field 'CoreProbe.value'"}},
      {"fields-unknown",
       {{"rig.json", rig_probe}},
       R"({"include": "rig.json", "name": "R", "fields": {"CoreProbe": {"ghost": 1}}})",
       {"rig.json (included by ", "class 'CoreProbe' has no field 'ghost'"}},
  };
  auto rt = open_fixture("lifecycle.json");
  Scene* running = rt->scene();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Made inside the loop because many cases write a different text under the same name,
    // rig.json.
    const TempDir dir;
    for (const auto& [name, text] : c.files) dir.write(name, text);
    // Anchor is what the name-clash case collides with: its included child is called Anchor too.
    const auto scene =
        dir.write("scene.json", std::string(R"({"objects": [{"name": "Anchor"}, )") + c.scene_objects + "]}");
    try {
      rt->open_scene_file(scene, 1);
      ADD_FAILURE() << "loaded a bad file";
    } catch (const SceneLoadError& e) {
      const std::string message = e.what();
      for (const auto& part : c.expected) EXPECT_NE(message.find(part), std::string::npos) << message;
    }
    // The open scene must survive a fault found several files down, as in the cycle case, and not
    // just one in scene.json.
    EXPECT_EQ(rt->scene(), running);
  }
}

// scene.json does not count towards the limit: the chain f1 to f8 loads, and the one that goes on
// to f9 is refused.
TEST(SceneInclude, NestingStopsAtEightFiles) {
  for (const int depth : {8, 9}) {
    SCOPED_TRACE(depth);
    const TempDir dir;
    for (int i = 1; i <= depth; ++i) {
      // Each file includes the next and the last has no children. Without that end the chain would
      // name a file that was not written, and the load would fail for another reason than depth.
      const std::string child =
          i < depth ? R"(, "children": [{"include": "f)" + std::to_string(i + 1) + R"(.json"}])" : "";
      // For i = 1 this gives {"object": {"name": "F1", "children": [{"include": "f2.json"}]}}, and
      // for the last of eight {"object": {"name": "F8"}}.
      dir.write("f" + std::to_string(i) + ".json",
                R"({"object": {"name": "F)" + std::to_string(i) + "\"" + child + "}}");
    }
    const auto scene = dir.write("scene.json", R"({"objects": [{"include": "f1.json"}]})");
    auto rt = make_runtime();
    if (depth == 8) {
      rt->open_scene_file(scene, 1);
      EXPECT_TRUE(rt->scene()->find_by_name("F8").valid());
    } else {
      try {
        rt->open_scene_file(scene, 1);
        ADD_FAILURE() << "loaded nine nested files";
      } catch (const SceneLoadError& e) {
        // The text is checked because another load error, such as a file not found, would land in
        // this catch as well.
        EXPECT_NE(std::string(e.what()).find("more than 8 files deep"), std::string::npos) << e.what();
      }
    }
  }
}

}  // namespace
}  // namespace horde::testing
