#pragma once
// The first level played headless by a bot: the player holds position in the middle of the
// arena, where the zombies come for it, and turns to the nearest living zombie with the input
// script's commands. The bot needs the zombies' positions each frame, so it drives the frame
// loop in-process with the same commands a script file gives, instead of a fixed file.

#include <limits>
#include <string>
#include <vector>

#include "app/InputScript.h"
#include "app/Runtime.h"
#include "enemies/dusman.h"
#include "level/kontrol.h"
#include "scene/RunningScene.h"
#include "weapons/keles.h"

namespace horde::testing {

inline ScriptCommand command(ScriptCommand::Kind kind, Vec3 v = Vec3(0.0f), Key key = Key::None) {
  ScriptCommand c{};
  c.kind = kind;
  c.vector = v;
  c.key = key;
  return c;
}

class FirstLevelBot {
 public:
  static constexpr float kDt = 1.0f / 60.0f;

  /// The first level opened on a silent runtime with a seed of its own.
  FirstLevelBot() : runtime(RuntimeOptions{HORDE_CONTENT_DIR, 7, false}) {
    runtime.open_scene(1);
    eye_ = &*scene().find_by_name("PlayerCamera");
    game_over_ = &*scene().find_by_name("GameOverCanvas");
    rifle_ = scene().find_by_name("Keles")->find<keles>();
    controller_ = scene().find_with_tag("Anakontrolcu")->find<kontrol>();
  }

  Scene& scene() { return *runtime.scene(); }
  SceneObject& eye() { return *eye_; }
  SceneObject& game_over() { return *game_over_; }
  keles& rifle() { return *rifle_; }
  kontrol& controller() { return *controller_; }

  /// Where the player holds position, and this frame's command that keeps it there.
  Vec3 stand() const { return {0.0f, 1.0f, 0.0f}; }
  ScriptCommand hold_position() const { return command(ScriptCommand::Kind::Place, stand()); }

  /// The living zombie in the scene nearest to where the player stands, or null.
  const SceneObject* nearest_zombie() {
    const SceneObject* nearest = nullptr;
    float best = std::numeric_limits<float>::max();
    for (const auto& o : scene().objects()) {
      const dusman* z = o->find<dusman>();
      if (!z || !o->active_in_scene() || z->health <= 0.0f) continue;
      const float d = glm::distance(o->position(), stand());
      if (d < best) best = d, nearest = o.get();
    }
    return nearest;
  }
  /// From the eye to the middle of the zombie's capsule (0.9 above its feet, scaled with it).
  Vec3 line_to(const SceneObject& zombie) {
    const Vec3 centre = zombie.position() + Vec3(0.0f, 0.9f * zombie.local_scale().y, 0.0f);
    return centre - eye().position();
  }
  /// The fire button held or let go this frame.
  static ScriptCommand trigger(bool down) {
    return command(down ? ScriptCommand::Kind::Down : ScriptCommand::Kind::Up, {}, Key::Mouse0);
  }
  /// The reload key: held once a second while no zombie is in sight and the magazine is not full.
  ScriptCommand reload(const SceneObject* nearest, long long frame) {
    const bool due = !nearest && rifle().KalanMermi < rifle().SarjorKapasite && frame % 60 == 0;
    return command(due ? ScriptCommand::Kind::Down : ScriptCommand::Kind::Up, {}, Key::R);
  }

  /// Runs one frame of `commands`; what the input script warned of (empty when nothing).
  std::string frame(const std::vector<ScriptCommand>& commands) {
    std::string warning;
    runtime.frame(script_frame(commands, kDt, warning));
    return warning;
  }

  Runtime runtime;

 private:
  SceneObject* eye_ = nullptr;
  SceneObject* game_over_ = nullptr;
  keles* rifle_ = nullptr;
  kontrol* controller_ = nullptr;
};

}  // namespace horde::testing
