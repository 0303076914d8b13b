#pragma once
// The bullet visual that firearms spawn at their muzzle: it only sets its copy flying. Hits
// come from the shot's ray; how long a copy lives is the template's business.

#include "platform/Physics.h"
#include "platform/Registry.h"

namespace horde {

class Mermi : public Behaviour {
  HORDE_BEHAVIOUR(Mermi)
 public:
  static constexpr float kSpeed = 250.0f;  // world units per second

  static void describe(ClassBuilder<Mermi>& c) { c.state("rb", &Mermi::rb); }

 private:
  void on_create() override;

  Ref<RigidBody> rb;
};

}  // namespace horde
