#pragma once
// What a weapon class's registry entry declares, gathered as the registry tests compare it with
// the listing they expect.

#include <string>
#include <vector>

#include "platform/Registry.h"

namespace horde::weapons_test {

struct Declared {
  std::vector<std::string> fields;  // in declared order
  std::string headings;             // "HEADING@first field under it " for each heading
  std::vector<std::string> state;   // the fields kept as run-time state
};

inline Declared declared(const ClassInfo& info) {
  Declared d;
  for (const FieldInfo& f : info.fields) {
    d.fields.push_back(f.name);
    if (!f.heading.empty()) d.headings += f.heading + "@" + f.name + " ";
    if (f.use == FieldUse::State) d.state.push_back(f.name);
  }
  return d;
}

}  // namespace horde::weapons_test
