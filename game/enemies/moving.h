#pragma once

#include "platform/Animation.h"
#include "platform/Navigation.h"
#include "platform/Registry.h"

namespace horde {

/// A walker: holds an agent, a target and an animation component; it only finds the latter.
class moving : public Behaviour {
  HORDE_BEHAVIOUR(moving)
 public:
  static void describe(ClassBuilder<moving>& c) {
    c.state("ajan", &moving::ajan).state("hedef", &moving::hedef).state("animatorum", &moving::animatorum);
  }

 private:
  void on_create() override;

  Ref<NavigationAgent> ajan;
  Ref<SceneObject> hedef;
  Ref<AnimationComponent> animatorum;
};

}  // namespace horde
