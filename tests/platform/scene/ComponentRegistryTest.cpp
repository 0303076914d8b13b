// The component declarations are the one source of the scene format: content/README.md documents
// every declared type and key, and dumps list fields in declared order.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/Physics.h"
#include "scene/ComponentRegistry.h"
#include "scene/Dump.h"
#include "support/CoreRuntime.h"

namespace horde::testing {
namespace {

// The text under "### NAME", up to the next heading of that level or above; empty when absent.
std::string section(const std::string& page, const std::string& name) {
  const std::string heading = "\n### " + name + "\n";
  const std::size_t start = page.find(heading);
  if (start == std::string::npos) return {};
  const std::size_t body = start + heading.size();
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

  std::string missing;
  const auto& types = ComponentRegistry::instance().all();
  ASSERT_FALSE(types.empty());
  for (const auto& type : types) {
    const std::string body = section(page, type->name);
    if (body.empty()) {
      missing += "\n  component " + type->name + " (a \"### " + type->name + "\" section)";
      continue;
    }
    for (const ComponentField& f : type->fields) {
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
  for (const auto& [key, value] : dump["behaviours"][0]["fields"].items()) fields.push_back(key);
  std::vector<std::string> declared;
  for (const FieldInfo& f : ClassRegistry::instance().find("CoreProbe")->fields) declared.push_back(f.name);
  EXPECT_EQ(fields, declared);

  for (const auto& component : dump["components"]) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : component.items()) keys.push_back(key);
    std::vector<std::string> expected{"type"};
    const ComponentInfo* info = ComponentRegistry::instance().find(component["type"].get<std::string>());
    ASSERT_NE(info, nullptr);
    for (const ComponentField& f : info->fields) {
      if (f.dumped) expected.push_back(f.name);
    }
    EXPECT_EQ(keys, expected) << component.dump();
  }
  EXPECT_EQ(dump["components"][1]["layer"], 3);
}

}  // namespace
}  // namespace horde::testing
