#pragma once
// Behaviour classes that exist only in the tests of the runtime core. Their names start with
// "Core" so they never clash with game classes or with other modules' test classes.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Registry.h"
#include "platform/Ui.h"

namespace horde::testing {

/// A routine that adds one to `ticks` after every wait of `interval` seconds, for ever. The
/// shared count also shows when the routine's frame is gone (its use count drops).
Routine count_ticks(double interval, std::shared_ptr<int> ticks);

/// Every hook of every CoreProbe, in call order, as "label.create", "label.update", ...
std::vector<std::string>& journal();

/// Counts its hooks, writes them to the journal, and runs whatever a test installs on it.
class CoreProbe : public Behaviour {
  HORDE_BEHAVIOUR(CoreProbe)
 public:
  std::string label;
  int value = 0;
  Ref<SceneObject> other;
  RefList<CoreProbe> probes;

  int creates = 0;
  int updates = 0;
  int disables = 0;
  long long create_frame = -1;
  long long first_update_frame = -1;

  // Installed by tests; not fields, so spawned copies start without them.
  std::function<void(CoreProbe&)> on_create_fn;
  std::function<void(CoreProbe&)> on_update_fn;

  void Bump() { ++value; }
  void Add(int amount) { value += amount; }

  void start(Routine routine) { start_routine(std::move(routine)); }
  Scene& scene_of() const { return scene(); }

  static void describe(ClassBuilder<CoreProbe>& c) {
    c.field("label", &CoreProbe::label);
    c.field("value", &CoreProbe::value);
    c.field("other", &CoreProbe::other);
    c.field("probes", &CoreProbe::probes);
    c.state("creates", &CoreProbe::creates);
    c.state("updates", &CoreProbe::updates);
    c.state("disables", &CoreProbe::disables);
    c.state("secret", &CoreProbe::secret_);
    c.operation("Bump", &CoreProbe::Bump);
    c.operation("Add", &CoreProbe::Add);
  }

 private:
  void on_create() override;
  void on_update() override;
  void on_disable() override;
  int secret_ = 42;  // private state the dump must still show
};

/// Holds references of every kind, for the spawn copy's remapping.
class CoreLink : public Behaviour {
  HORDE_BEHAVIOUR(CoreLink)
 public:
  Ref<SceneObject> target;
  Ref<CoreProbe> probe;
  Ref<CoreProbe> own_probe;  // a behaviour on this same object
  Ref<Canvas> canvas;
  RefList<CoreProbe> probes;
  float amount = 0.0f;

  static void describe(ClassBuilder<CoreLink>& c) {
    c.field("target", &CoreLink::target);
    c.field("probe", &CoreLink::probe);
    c.field("ownProbe", &CoreLink::own_probe);
    c.field("canvas", &CoreLink::canvas);
    c.field("probes", &CoreLink::probes);
    c.field("amount", &CoreLink::amount);
  }
};

}  // namespace horde::testing
