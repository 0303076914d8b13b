/*
 * Backs the runtime tests with one process-wide journal and a probe whose hooks count themselves,
 * append to that journal and, on create and update, then run the callback a test installed.
 */
#include "support/CoreBehaviours.h"

namespace horde::testing {

std::vector<std::string>& journal() {
  static std::vector<std::string> entries;
  return entries;
}

Routine count_ticks(double interval, std::shared_ptr<int> ticks) {
  for (;;) {
    co_await wait(interval);
    ++*ticks;
  }
}

void CoreProbe::on_create() {
  ++creates;
  create_frame = time().frame();
  journal().push_back(label + ".create");
  if (on_create_fn) on_create_fn(*this);
}

void CoreProbe::on_update() {
  ++updates;
  // The field starts at -1, meaning no update yet, so later updates leave the first frame number
  // alone.
  if (first_update_frame < 0) first_update_frame = time().frame();
  journal().push_back(label + ".update");
  if (on_update_fn) on_update_fn(*this);
}

void CoreProbe::on_disable() {
  ++disables;
  journal().push_back(label + ".disable");
}

}  // namespace horde::testing

namespace horde {
using testing::CoreLink;
using testing::CoreProbe;
HORDE_REGISTER(CoreProbe);
HORDE_REGISTER(CoreLink);
}  // namespace horde
