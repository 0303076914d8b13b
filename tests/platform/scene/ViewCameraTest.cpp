// The view camera: the one the picture is drawn and heard from, looked up once a frame and again
// only after the scene changed what the rule may find. A stale answer would draw from, or
// point the listener at, a camera that is gone.

#include <gtest/gtest.h>

#include "audio/Placement.h"
#include "platform/Camera.h"
#include "support/CoreRuntime.h"

namespace horde::testing {
namespace {

const char* kCameras = R"({"objects": [
  {"name": "Director", "behaviours": [{"class": "CoreProbe", "fields": {"label": "director"}}]},
  {"name": "Player", "tag": "Player", "position": [0, 0, 0], "children": [
    {"name": "Body", "position": [0, 1, 0], "children": [
      {"name": "DeepCamera", "position": [0, 3, 0], "components": [{"type": "Camera"}]}]},
    {"name": "PlayerCamera", "position": [0, 1.6, 0], "components": [{"type": "Camera"}]}]},
  {"name": "Overview", "position": [10, 20, 0], "components": [{"type": "Camera", "depth": 5}]},
  {"name": "Low", "position": [-4, 2, 0], "components": [{"type": "Camera", "depth": 1}]}
]})";

std::string view_camera_name(Runtime& rt) {
  const Camera* camera = rt.scene()->view_camera();
  return camera ? camera->object().name() : "none";
}

TEST(ViewCamera, FollowsTheSceneWithinAndBetweenFrames) {
  auto rt = open_text(kCameras);
  run_frames(*rt, 1);
  EXPECT_EQ(view_camera_name(*rt), "PlayerCamera") << "breadth-first under the player";
  EXPECT_EQ(rt->listener().position, object_named(*rt, "PlayerCamera").position());

  // Changed during the frame's game code: the listener and the picture both see it.
  behaviour_on<CoreProbe>(*rt, "Director").on_update_fn = [](CoreProbe& p) {
    if (p.updates == 2) p.scene_of().find_by_name("PlayerCamera")->set_active(false);
  };
  run_frames(*rt, 1);
  EXPECT_EQ(view_camera_name(*rt), "DeepCamera");
  EXPECT_EQ(rt->listener().position, object_named(*rt, "DeepCamera").position());

  // Removed at the end of a frame, after the frame's lookup: the next ask finds another.
  behaviour_on<CoreProbe>(*rt, "Director").on_update_fn = [](CoreProbe& p) {
    if (p.updates == 3) p.scene_of().remove(*p.scene_of().find_with_tag("Player"));
  };
  run_frames(*rt, 1);
  EXPECT_EQ(view_camera_name(*rt), "Overview") << "the removed player's camera is not kept";
  run_frames(*rt, 1);
  EXPECT_EQ(rt->listener().position, Vec3(10, 20, 0));

  // A field the rule reads, changed by game code with nothing else moving: seen next frame.
  behaviour_on<CoreProbe>(*rt, "Director").on_update_fn = [](CoreProbe& p) {
    if (p.updates == 5) p.scene_of().find_by_name("Overview")->find<Camera>()->depth = 0;
  };
  run_frames(*rt, 1);
  EXPECT_EQ(view_camera_name(*rt), "Low");

  // Changed outside a frame (a test, the window's UI): seen at the next ask.
  SceneObject& holder = rt->scene()->create_object("Holder");
  holder.set_tag("Player");
  object_named(*rt, "Overview").set_parent(&holder);
  EXPECT_EQ(view_camera_name(*rt), "Overview") << "now under the player";
  object_named(*rt, "Overview").set_active(false);
  EXPECT_EQ(view_camera_name(*rt), "Low");
  object_named(*rt, "Low").set_active(false);
  EXPECT_EQ(view_camera_name(*rt), "none");
  run_frames(*rt, 1);
  EXPECT_FALSE(rt->listener().present);
}

}  // namespace
}  // namespace horde::testing
