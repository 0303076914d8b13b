// The door sequence of key F on the headless runtime: the 4-unit ray, the moves along world z by
// tag, the time the door is out of the world, the one-sequence-per-tag flags, time scale 0 and a
// scene load in the middle of a sequence.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "level/kontrol.h"
#include "platform/Physics.h"
#include "scene/RunningScene.h"
#include "support/Play.h"

namespace horde {
namespace {

const std::filesystem::path kDir = std::filesystem::path(HORDE_FIXTURES_DIR) / "level";

// The player stands at the origin, the camera 1.6 above the floor; the doors stand 3 units away:
// KapiA ("kapi") ahead along +z, KapiB ("kapi", turned) behind along -z, Kapi2 ("kapi2",
// turned) to the left along -x.
class Doors : public testing::PlaySession {
 public:
  Doors() : PlaySession(kDir) {
    runtime.open_scene(1);
    frame();
  }

  kontrol& k() { return on<kontrol>("Controller"); }
  bool flag(std::string_view name) {
    return *static_cast<bool*>(ClassRegistry::instance().info_of(k()).field(name)->address(k()));
  }
  /// Stands the player at `feet` and turns the camera to look along `direction`.
  void aim(Vec3 feet, Vec3 direction) {
    obj("Player").set_position(feet);
    obj("PlayerCamera").set_rotation(look_rotation(direction));
  }
  void look(Vec3 direction) { aim({0.0f, 1.0f, 0.0f}, direction); }
  /// Presses F (down this frame, up the next).
  void press_f() { tap(Key::F); }
  Vec3 at(std::string_view door) { return obj(door).position(); }
  int door_sounds() { return on<SoundSource>("space_door").play_count(); }
};

constexpr Vec3 kAhead{0.0f, 0.0f, 1.0f};
constexpr Vec3 kBehind{0.0f, 0.0f, -1.0f};
constexpr Vec3 kLeft{-1.0f, 0.0f, 0.0f};

TEST(Doors, OpenWithinFourUnitsOnly) {
  struct Case {
    float distance;  // from the camera to the door's near face
    bool opens;
  };
  for (const Case c : {Case{3.9f, true}, Case{4.5f, false}}) {
    SCOPED_TRACE(c.distance);
    Doors d;
    const Vec3 start = d.at("KapiA");
    d.aim({0.0f, 1.0f, start.z - 0.15f - c.distance}, kAhead);
    d.frame();
    d.press_f();
    EXPECT_EQ(d.at("KapiA").z != start.z, c.opens);
    EXPECT_EQ(d.door_sounds(), c.opens ? 1 : 0);
    EXPECT_EQ(d.flag("karar"), !c.opens);
  }
}

TEST(Doors, SequenceMovesHidesAndPutsTheDoorBackAlongZByTag) {
  struct Case {
    const char* door;
    Vec3 look;
    float sign;  // "kapi" towards -z, "kapi2" towards +z, whichever way the door faces
    const char* flag;
  };
  for (const Case c : {Case{"KapiA", kAhead, -1.0f, "karar"}, Case{"KapiB", kBehind, -1.0f, "karar"},
                       Case{"Kapi2", kLeft, 1.0f, "karar2"}}) {
    SCOPED_TRACE(c.door);
    Doors d;
    d.look(c.look);
    const Vec3 start = d.at(c.door);
    auto offset = [&] {
      const Vec3 p = d.at(c.door);
      EXPECT_FLOAT_EQ(p.x, start.x);
      EXPECT_FLOAT_EQ(p.y, start.y);
      return (p.z - start.z) * c.sign;
    };
    const double t0 = d.now();
    d.press_f();
    EXPECT_FLOAT_EQ(offset(), 1.0f);
    EXPECT_FALSE(d.flag(c.flag));
    EXPECT_EQ(d.door_sounds(), 1);

    d.wait(t0 + 1.1 - d.now());
    EXPECT_FLOAT_EQ(offset(), 3.0f);
    EXPECT_TRUE(d.obj(c.door).active_self());

    // Out of the world from 1.5 s to 6.5 s: the ray passes where it stood, nothing overlaps there.
    for (double t : {1.6, 6.4}) {
      d.wait(t0 + t - d.now());
      EXPECT_FALSE(d.obj(c.door).active_self()) << t;
      const SceneObject& eye = d.obj("PlayerCamera");
      const auto hit = d.runtime.scene()->physics().ray_cast(eye.position(), eye.forward(), 4.0f);
      EXPECT_FALSE(hit && hit->object.get() == &d.obj(c.door)) << t;
      EXPECT_TRUE(d.runtime.scene()->physics().sphere_overlap(d.at(c.door), 0.4f).empty()) << t;
    }

    d.wait(t0 + 6.6 - d.now());
    EXPECT_TRUE(d.obj(c.door).active_self());
    EXPECT_FLOAT_EQ(offset(), 1.0f);
    EXPECT_EQ(d.door_sounds(), 2);
    EXPECT_FALSE(d.flag(c.flag));

    d.wait(t0 + 7.6 - d.now());
    EXPECT_FLOAT_EQ(offset(), 0.0f);
    EXPECT_TRUE(d.flag(c.flag));

    d.press_f();  // and it opens again
    EXPECT_FLOAT_EQ(offset(), 1.0f);
    EXPECT_EQ(d.door_sounds(), 3);
  }
}

TEST(Doors, OneSequencePerTagAtATime) {
  Doors d;
  const Vec3 a = d.at("KapiA"), b = d.at("KapiB"), two = d.at("Kapi2");
  d.look(kAhead);
  const double t0 = d.now();
  d.press_f();
  d.wait(0.5);
  d.press_f();  // the same door, within 7.5 s
  EXPECT_FLOAT_EQ(d.at("KapiA").z, a.z - 1.0f);
  d.look(kBehind);
  d.press_f();  // another "kapi" door
  EXPECT_EQ(d.at("KapiB"), b);
  EXPECT_EQ(d.door_sounds(), 1);

  d.look(kLeft);
  d.press_f();  // a "kapi2" door runs beside it
  EXPECT_FLOAT_EQ(d.at("Kapi2").z, two.z + 1.0f);
  EXPECT_EQ(d.door_sounds(), 2);

  // Just before the first run ends: its door is back in place but for the last unit.
  d.wait(t0 + 7.3 - d.now());
  d.look(kAhead);
  d.press_f();
  EXPECT_FLOAT_EQ(d.at("KapiA").z, a.z - 1.0f);
  EXPECT_EQ(d.door_sounds(), 4);  // each run's two, and no third

  // The first run acts on its own door to the end, wherever the player looks.
  d.look(kLeft);
  d.wait(8.0);
  EXPECT_EQ(d.at("KapiA"), a);
  EXPECT_EQ(d.at("KapiB"), b);
  EXPECT_EQ(d.at("Kapi2"), two);
  EXPECT_TRUE(d.flag("karar"));
  EXPECT_TRUE(d.flag("karar2"));
}

TEST(Doors, AtTimeScaleZeroTheFirstStepRunsAndTheRestWaits) {
  Doors d;
  const Vec3 a = d.at("KapiA");
  d.look(kAhead);
  d.runtime.clock().set_scale(0.0f);
  d.press_f();
  EXPECT_FLOAT_EQ(d.at("KapiA").z, a.z - 1.0f);
  EXPECT_EQ(d.door_sounds(), 1);
  d.frames(300);
  EXPECT_FLOAT_EQ(d.at("KapiA").z, a.z - 1.0f);
  EXPECT_TRUE(d.obj("KapiA").active_self());

  d.runtime.clock().set_scale(1.0f);
  d.wait(1.1);
  EXPECT_FLOAT_EQ(d.at("KapiA").z, a.z - 3.0f);
}

TEST(Doors, SceneLoadInTheMiddleEndsTheSequence) {
  Doors d;
  const Vec3 a = d.at("KapiA");
  d.look(kAhead);
  d.press_f();
  d.wait(2.0);  // the door is out of the world
  ASSERT_FALSE(d.obj("KapiA").active_self());
  d.call("Controller", "kontrol", "Restartla");
  d.wait(10.0);
  EXPECT_TRUE(d.obj("KapiA").active_self());
  EXPECT_EQ(d.at("KapiA"), a);
  EXPECT_EQ(d.door_sounds(), 0);
  EXPECT_TRUE(d.flag("karar"));
  EXPECT_TRUE(d.runtime.scene()->physics().ray_cast(d.obj("PlayerCamera").position(), kAhead, 4.0f).has_value());
}

// The first level's store rooms: each door opens from the hall and lets the player through.
TEST(Doors, FirstLevelDoorsOpenTheWayIntoTheStoreRooms) {
  struct Case {
    const char* door;
    float side;  // the way in, from the hall
    float slide;
  };
  for (const Case c : {Case{"StoreSouthDoor", 1.0f, -3.0f}, Case{"StoreEastDoor", 1.0f, 3.0f}}) {
    SCOPED_TRACE(c.door);
    testing::PlaySession s(HORDE_CONTENT_DIR);
    s.runtime.open_scene(1);
    s.frame();
    const Vec3 door = s.obj(c.door).position();
    s.obj("Player").set_position({door.x - c.side * 3.0f, 1.0f, door.z});
    s.obj("PlayerCamera").set_rotation(look_rotation({c.side, 0.0f, 0.0f}));
    s.tap(Key::F);
    s.wait(1.2);
    EXPECT_FLOAT_EQ(s.obj(c.door).position().z, door.z + c.slide);
    s.wait(0.5);
    ASSERT_FALSE(s.obj(c.door).active_self());
    const SceneObject& eye = s.obj("PlayerCamera");
    const auto hit = s.runtime.scene()->physics().ray_cast(eye.position(), eye.forward(), 20.0f);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->object->name(), "WallEast");  // through the doorway to the outer wall
  }
}

}  // namespace
}  // namespace horde
