#pragma once
// A name and a value a designer fills in together, for a list of choices: the name is shown,
// the value applied.

#include <string>

#include "platform/Registry.h"

namespace horde {

struct NameValue {
  static constexpr std::string_view kRecordName = "NameValue";

  float value = 0.0f;
  std::string name;

  template <class R, class F>
  static void fields(R& record, F&& field) {
    field("value", record.value);
    field("name", record.name);
  }
};

}  // namespace horde
