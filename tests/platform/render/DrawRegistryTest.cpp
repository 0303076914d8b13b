// The scene's draw list follows its components as they attach and detach, so the renderer never
// walks the scene: a spawned walker's meshes join it, a removed one's leave it, the scene's end
// empties it, and a deactivated object stays listed (the gather skips it) until it goes.
#include <gtest/gtest.h>

#include <algorithm>

#include "hooks/SceneHooks.h"
#include "platform/Graphics.h"
#include "platform/Mesh.h"
#include "platform/SceneObject.h"
#include "support/Play.h"

namespace horde::testing {
namespace {

int meshes_under(const DrawRegistry& registry, const SceneObject& root) {
  return static_cast<int>(std::count_if(registry.meshes().begin(), registry.meshes().end(), [&](const Mesh* m) {
    for (const SceneObject* o = &m->object(); o; o = o->parent()) {
      if (o == &root) return true;
    }
    return false;
  }));
}

TEST(DrawRegistry, FollowsSpawnRemovalAndTheSceneEnd) {
  PlaySession session(HORDE_CONTENT_DIR);
  session.runtime.open_scene(1);
  session.frame();
  const DrawRegistry& registry = SceneHooks::of(*session.runtime.scene()).drawables();
  EXPECT_FALSE(registry.terrains().empty());
  EXPECT_FALSE(registry.volumes().empty());
  const std::size_t before = registry.meshes().size();

  SceneObject& walker = session.runtime.scene()->spawn(session.obj("ZombieWalker"), Vec3(0, 0, 5), Quat(1, 0, 0, 0));
  const int own = meshes_under(registry, walker);
  EXPECT_GT(own, 0);
  EXPECT_EQ(registry.meshes().size(), before + static_cast<std::size_t>(own));

  walker.set_active(false);
  session.frame();
  EXPECT_EQ(meshes_under(registry, walker), own) << "an inactive object stays listed";

  session.runtime.scene()->remove(walker);
  session.frame();
  EXPECT_EQ(registry.meshes().size(), before);

  session.runtime.open_scene(0);
  session.frame();
  const DrawRegistry& menu = SceneHooks::of(*session.runtime.scene()).drawables();
  EXPECT_TRUE(menu.terrains().empty());
  for (const Mesh* m : menu.meshes()) EXPECT_EQ(&m->object().scene(), session.runtime.scene());
}

}  // namespace
}  // namespace horde::testing
