// The grenade: an explosion at every collision that begins, zombies killed without score, rigid
// bodies pushed per collider, the boss pushed but not hurt.

#include "game/weapons/Range.h"

namespace horde::weapons_test {
namespace {

constexpr Vec3 kDrop{10.0f, 1.0f, 10.0f};

struct Blast {
  Range range;
  // Checked, so that a test reading a removed object fails instead of crashing.
  Ref<SceneObject> grenade, near_zombie, far_zombie;

  Blast() {
    Scene& scene = *range.runtime.scene();
    const Quat none = identity_rotation();
    near_zombie = scene.spawn(range.obj("Zombie"), kDrop + Vec3(3.0f, 0.0f, 0.0f), none).ref();
    far_zombie = scene.spawn(range.obj("Zombie"), kDrop + Vec3(-7.0f, 0.0f, 0.0f), none).ref();  // menzil is 5
    range.obj("TwoPartZombie").set_position(kDrop + Vec3(0.0f, 0.0f, 3.5f));
    range.obj("Boss").set_position(kDrop + Vec3(0.0f, 0.5f, -3.5f));
    range.frame();
    grenade = scene.spawn(range.obj("Bomba"), kDrop, none).ref();
    grenade->set_active(true);
  }
  int explosions() { return grenade->find<SoundSource>()->play_count(); }
  /// Calls of the zombie's death sequence, one death sound each.
  static int deaths(SceneObject& zombie) { return zombie.find<SoundSource>(0)->play_count(); }
  void until_explosions(int n) {
    for (int f = 0; f < 600 && explosions() < n; ++f) range.frame();
    ASSERT_EQ(explosions(), n);
  }
};

TEST(Bomba, LandingKillsZombiesInRangeWithoutScoreAndPushesTheBossUnhurt) {
  Blast blast;
  blast.until_explosions(1);
  EXPECT_EQ(blast.grenade->find<ParticleEffect>()->play_count(), 1);
  EXPECT_EQ(Blast::deaths(*blast.near_zombie), 1);
  EXPECT_EQ(Blast::deaths(blast.range.obj("TwoPartZombie")), 2);  // one per collider in range
  EXPECT_EQ(Blast::deaths(*blast.far_zombie), 0);
  // Killed whatever their health, with no damage dealt and nothing scored.
  EXPECT_FLOAT_EQ(blast.near_zombie->find<dusman>()->health, 100.0f);
  EXPECT_EQ(blast.range.controller().skor, 0);
  EXPECT_EQ(blast.range.label("ScoreLabel"), "0");

  EXPECT_FLOAT_EQ(blast.range.on<boss>("Boss").can, 100.0f);
  const Vec3 push = blast.range.on<RigidBody>("Boss").velocity();
  EXPECT_LT(push.z, -0.1f);  // away from the grenade
  // The grenade's own collider is in the sphere too: it is thrown up by its own blast.
  EXPECT_GT(blast.grenade->find<RigidBody>()->velocity().y, 5.0f);
}

TEST(Bomba, ExplodesAgainAtItsNextBounce) {
  Blast blast;
  blast.until_explosions(1);
  // A short hop, so that it lands again before the zombies it killed are removed (3 s).
  blast.grenade->find<RigidBody>()->set_velocity({0.0f, 3.0f, 0.0f});
  blast.until_explosions(2);
  ASSERT_TRUE(blast.near_zombie.valid());
  EXPECT_EQ(Blast::deaths(*blast.near_zombie), 2);  // dying already, and killed again
  EXPECT_EQ(blast.grenade->find<ParticleEffect>()->play_count(), 2);
  EXPECT_TRUE(blast.grenade->active_in_scene());
  EXPECT_EQ(blast.range.controller().skor, 0);
}

TEST(Bomba, ThrownCopyOfALiveTemplateExplodesWhereItLands) {
  Range range;
  range.obj("Bomba").set_active(true);
  range.frame({Key::G});
  const auto copies = range.copies("Bomba");
  ASSERT_EQ(copies.size(), 1u);
  for (int f = 0; f < 300 && copies[0]->find<SoundSource>()->play_count() == 0; ++f) range.frame();
  EXPECT_EQ(copies[0]->find<SoundSource>()->play_count(), 1);
  EXPECT_GT(copies[0]->position().z, 0.7f);  // it flew forward before landing
}

}  // namespace
}  // namespace horde::weapons_test
