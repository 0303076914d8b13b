#pragma once
// The on-screen touch controller: one flag per direction, set while its button is held, and
// every frame the player walks and turns by the flags that are set, in its own frame of
// reference (each step acts on the pose the step before it left). The walking steps go through
// the player's capsule as the keys do, so walls and closed doors stop them, gravity holds the
// player to the floor, and a player who looks up walks on the level rather than flying.

#include "platform/Registry.h"

namespace horde {

class controllerQor : public Behaviour {
  HORDE_BEHAVIOUR(controllerQor)
 public:
  Ref<SceneObject> player;
  float moveSpeed = 15.0f;    // scene units per second
  float turnSpeed = 1000.0f;  // degrees per second up and down; left and right turn five times as fast
  bool isForward = false;
  bool isBack = false;
  bool isRight = false;
  bool isLeft = false;
  bool isLookUp = false;
  bool isLookDown = false;
  bool isLookRight = false;
  bool isLookLeft = false;

  void Forward() { isForward = true; }
  void notForward() { isForward = false; }
  void Back() { isBack = true; }
  void notBack() { isBack = false; }
  void Right() { isRight = true; }
  void notRight() { isRight = false; }
  void Left() { isLeft = true; }
  void notLeft() { isLeft = false; }
  void LookUp() { isLookUp = true; }
  void NotLookUp() { isLookUp = false; }
  void LookDown() { isLookDown = true; }
  void NotLookDown() { isLookDown = false; }
  void LookRight() { isLookRight = true; }
  void NotLookRight() { isLookRight = false; }
  void LookLeft() { isLookLeft = true; }
  void NotLookLeft() { isLookLeft = false; }
  void standUp() {}

  static void describe(ClassBuilder<controllerQor>& c) {
    c.heading("MOVE").field("player", &controllerQor::player);
    c.field("moveSpeed", &controllerQor::moveSpeed);
    c.field("turnSpeed", &controllerQor::turnSpeed);
    c.field("isForward", &controllerQor::isForward);
    c.field("isBack", &controllerQor::isBack);
    c.field("isRight", &controllerQor::isRight);
    c.field("isLeft", &controllerQor::isLeft);
    c.field("isLookUp", &controllerQor::isLookUp);
    c.field("isLookDown", &controllerQor::isLookDown);
    c.field("isLookRight", &controllerQor::isLookRight);
    c.field("isLookLeft", &controllerQor::isLookLeft);
    c.operation("Forward", &controllerQor::Forward);
    c.operation("notForward", &controllerQor::notForward);
    c.operation("Back", &controllerQor::Back);
    c.operation("notBack", &controllerQor::notBack);
    c.operation("Right", &controllerQor::Right);
    c.operation("notRight", &controllerQor::notRight);
    c.operation("Left", &controllerQor::Left);
    c.operation("notLeft", &controllerQor::notLeft);
    c.operation("LookUp", &controllerQor::LookUp);
    c.operation("NotLookUp", &controllerQor::NotLookUp);
    c.operation("LookDown", &controllerQor::LookDown);
    c.operation("NotLookDown", &controllerQor::NotLookDown);
    c.operation("LookRight", &controllerQor::LookRight);
    c.operation("NotLookRight", &controllerQor::NotLookRight);
    c.operation("LookLeft", &controllerQor::LookLeft);
    c.operation("NotLookLeft", &controllerQor::NotLookLeft);
    c.operation("standUp", &controllerQor::standUp);
  }

 private:
  void on_update() override;
  void move(Vec3 local);
  void turn(Vec3 local_axis, float degrees);
};

}  // namespace horde
