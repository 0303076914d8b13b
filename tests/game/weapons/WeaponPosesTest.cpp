// The weapons in the player's hand, in both levels: whatever state a weapon is in the middle
// of when another one starts (a shot during a reload, a bolt cycle cut short by a reload), the
// later state's end leaves every part of the weapon where it rests. A magazine left hanging
// below the gun, a bolt left open, would be seen for the rest of the level.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Animation.h"
#include "platform/SceneObject.h"
#include "support/Play.h"

namespace horde {
namespace {

struct Pose {
  SceneObject* object;
  Vec3 position;
  Quat rotation;
};

void collect(SceneObject& o, std::vector<Pose>& out) {
  for (SceneObject* child : o.children()) {
    out.push_back({child, child->local_position(), child->local_rotation()});
    collect(*child, out);
  }
}

struct Held {
  int scene;
  Key slot;
  const char* weapon;
};

TEST(WeaponPoses, EveryStateCutShortByAnotherEndsWithEveryPartAtRest) {
  const Held table[] = {
      {1, Key::Alpha1, "Keles"}, {1, Key::Alpha2, "Alien"},  {1, Key::Alpha3, "Lazer"}, {1, Key::Q, "Pompali"},
      {1, Key::Alpha4, "Sniper"}, {1, Key::Alpha5, "Bicak"}, {2, Key::Alpha2, "Nah"},   {2, Key::Alpha4, "NahNah"},
  };
  const char* const states[] = {"ak-47_animasyon", "pompikates", "sarjor_degistir", "sniperates",
                                "mermicikar",      "bicak",      "obur_bicak",      "nah"};
  testing::PlaySession session(HORDE_CONTENT_DIR);
  for (const Held& held : table) {
    SCOPED_TRACE(held.weapon);
    if (session.runtime.active_scene_index() != held.scene) {
      session.runtime.open_scene(held.scene);
      session.frames(2);
    }
    session.tap(held.slot);
    session.frame();
    SceneObject& weapon = session.obj(held.weapon);
    ASSERT_TRUE(weapon.active_in_scene());
    auto& animator = session.on<AnimationComponent>(held.weapon);
    std::vector<Pose> rest;
    collect(weapon, rest);
    std::vector<std::string> held_states;
    for (const char* s : states)
      if (animator.has_state(s)) held_states.emplace_back(s);
    ASSERT_GE(held_states.size(), 1u);

    for (const std::string& first : held_states) {
      for (const std::string& second : held_states) {
        SCOPED_TRACE(first + " cut short by " + second);
        animator.play(first);
        session.frames(15);  // a quarter of a second in: reload parts are out by then
        animator.play(second);
        session.wait(1.0);  // longer than any state
        ASSERT_EQ(animator.state(), second);
        for (const Pose& p : rest) {
          EXPECT_LT(glm::length(p.object->local_position() - p.position), 1e-4f) << p.object->name();
          EXPECT_GT(std::abs(glm::dot(p.object->local_rotation(), p.rotation)), 1.0f - 1e-5f) << p.object->name();
        }
      }
    }
  }
}

}  // namespace
}  // namespace horde
