// Pictures of every weapon in the hand, at rest and in the middle of each of its animated
// states (shot, reload, bolt, swing), drawn by the real renderer with no display, in a GL 3.3
// core and a GL ES 3.0 context, and saved under screenshots/ in the build folder. The states
// are started by the keys and buttons a player presses. A moving part is found on the picture
// by drawing it once more with the part hidden: the pixels that change are the part's.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "level/kontrol.h"
#include "level/kontrol2.h"
#include "platform/Animation.h"
#include "platform/SceneObject.h"
#include "render/GraphicsContext.h"
#include "render/Renderer.h"
#include "scene/RunningScene.h"
#include "support/GlSurface.h"
#include "support/Picture.h"
#include "support/Play.h"

namespace horde {
namespace {

using render::GlApi;
using testing::Picture;
using testing::Rgb;



// Where two pictures of the same moment differ: how many pixels, and their centre.
struct Blob {
  int pixels = 0;
  glm::vec2 centre{0.0f};
};

Blob difference(const Picture& a, const Picture& b, int threshold = 12) {
  Blob blob;
  glm::dvec2 sum(0.0);
  for (int y = 0; y < a.size.y; ++y)
    for (int x = 0; x < a.size.x; ++x) {
      const Rgb p = a.at(x, y), q = b.at(x, y);
      if (std::abs(p.r - q.r) > threshold || std::abs(p.g - q.g) > threshold || std::abs(p.b - q.b) > threshold) {
        ++blob.pixels;
        sum += glm::dvec2(x, y);
      }
    }
  if (blob.pixels > 0) blob.centre = glm::vec2(sum / static_cast<double>(blob.pixels));
  return blob;
}

using testing::api_name;

// Each weapon's own colours, as the level's light and grade show them.
bool rifle_wood(Rgb c) { return c.r > 60 && c.r * 4 > c.g * 5 && c.g * 10 > c.b * 13; }
bool alien_glow(Rgb c) { return (c.b > c.g + 40 && c.r > c.g + 20) || (c.g > c.r + 60 && c.g > c.b + 40); }
bool laser_blue(Rgb c) { return c.b > c.r + 70 && c.b > c.g + 20; }
bool gun_black(Rgb c) { return std::max({c.r, c.g, c.b}) < 60; }
bool blade_steel(Rgb c) { return c.r > 180 && c.g > 180 && c.b > 180; }
// The submachine gun's sand frame and the club's wood, lit: more saturated than the second
// level's sandstone and timber.
bool sand(Rgb c) { return c.r > 180 && c.r > c.b + 90 && c.g > c.b + 50; }
bool club_wood(Rgb c) { return c.r > 150 && c.r > c.b + 100 && c.r > c.g + 45; }

enum class Start {
  shot,    // a tap of the left button
  swing,   // a tap of the right button
  reload,  // a shot, then a tap of R once the shot's states are over
  bolt,    // a shot, then the bolt's state a second later
};

// One state in the middle of play: `part` is found `into` seconds after the state began and
// must have moved at least `pixels` from where it rests, along `direction` (on the picture,
// y down) when one is given; a part that `appears` is hidden inside the weapon at rest.
struct Motion {
  const char* state;
  Start start;
  float into;
  const char* part;
  glm::vec2 direction;
  float pixels;
  bool appears = false;
};

struct Held {
  int scene;
  Key slot;
  const char* weapon;
  bool (*colour)(Rgb);
  std::vector<Motion> motions;
};

const glm::vec2 kAny{0.0f}, kLeft{-1.0f, 0.0f};

class WeaponScreenshot : public testing::GlSurfaceTest<GlApi> {
 protected:
  static constexpr glm::ivec2 kSize{960, 540};

  void SetUp() override {
    std::string error;
    if (!open_surface("Horde weapon screenshot", kSize, GetParam(), error))
      GTEST_SKIP() << "no GL context of this flavour here: " << error;
  }

  void open_level(int scene) {
    session_ = std::make_unique<testing::PlaySession>(HORDE_CONTENT_DIR);
    renderer_->set_quality(&session_->runtime.quality());
    session_->runtime.open_scene(scene);
    // No waves: a zombie at arm's length would hide the weapon.
    session_->obj("Director").set_active(false);
    for (const auto& b : session_->obj("Controller").behaviours()) {
      if (auto* one = dynamic_cast<kontrol*>(b.get())) one->Dusmancikmasuresi = 1e6f;
      if (auto* two = dynamic_cast<kontrol2*>(b.get())) two->Dusmancikmasuresi = 1e6f;
    }
    session_->frames(3);
    for (const auto& o : session_->runtime.scene()->objects())
      if (o->tag() == "Dusman" && o->active_in_scene()) o->set_active(false);
  }

  Picture picture() {
    renderer_->draw(*session_->runtime.scene(), kSize);
    Picture p{render::read_pixels(kSize), kSize};
    EXPECT_EQ(render::gl_errors(), "");
    return p;
  }
  // The picture, and where `part` is on it.
  Blob locate(const Picture& shown, const std::string& part) { return locate(shown, session_->obj(part)); }
  Blob locate(const Picture& shown, SceneObject& o) {
    o.set_active(false);
    const Picture hidden = picture();
    o.set_active(true);
    return difference(shown, hidden);
  }
  void save(const Picture& p, const std::string& name) {
    testing::save_screenshot(p.rgba, p.size, name + "_" + api_name(GetParam()));
  }

  // Presses `key` in one frame and lets it go in the next.
  void tap(Key key) {
    session_->frame({key});
    session_->frame({}, {key});
  }
  // Starts the motion's state as a player would, and plays on until `into` seconds of it
  // have passed.
  void play_into(const Held& held, const Motion& m) {
    auto& animator = session_->on<AnimationComponent>(held.weapon);
    const int requests = animator.request_count();
    if (m.start == Start::reload || m.start == Start::bolt) {
      tap(Key::Mouse0);
      if (m.start == Start::reload) {
        session_->wait(1.5);
        session_->frame({Key::R});
      }
    } else {
      session_->frame({m.start == Start::shot ? Key::Mouse0 : Key::Mouse1});
    }
    for (int i = 0; i < 120 && animator.state() != m.state; ++i) session_->frame();
    ASSERT_EQ(animator.state(), m.state) << held.weapon;
    ASSERT_GT(animator.request_count(), requests);
    // The frame that began the state counts as its first sixtieth; the buttons go up in the next.
    const int frames = static_cast<int>(std::lround(m.into * 60.0f));
    for (int i = 0; i < frames; ++i) session_->frame({}, {Key::Mouse0, Key::Mouse1, Key::R});
  }

  void check(const Held& held) {
    SCOPED_TRACE(held.weapon);
    if (!session_ || session_->runtime.active_scene_index() != held.scene) open_level(held.scene);
    tap(held.slot);
    session_->frames(2);
    ASSERT_TRUE(session_->obj(held.weapon).active_in_scene());

    // In the lower right, the weapon's colours, which the yard behind it lacks.
    const Picture rest = picture();
    save(rest, std::string("weapon_") + held.weapon + "_rest");
    const std::string model = std::string(held.weapon) + "Model";
    SceneObject& model_object = session_->obj(model);
    model_object.set_active(false);
    const Picture bare = picture();
    model_object.set_active(true);
    const glm::vec2 lower_right(kSize.x * 0.55f, kSize.y * 0.55f);
    const float area = (kSize.x - lower_right.x) * (kSize.y - lower_right.y);
    EXPECT_GT(rest.count(lower_right, kSize, held.colour), area * 0.01f);
    EXPECT_LT(bare.count(lower_right, kSize, held.colour), area * 0.002f);
    const Blob weapon = difference(rest, bare);
    EXPECT_GT(weapon.centre.x, kSize.x * 0.5f) << "held right of the middle";
    EXPECT_GT(weapon.centre.y, kSize.y * 0.5f) << "held below the middle";

    for (const Motion& m : held.motions) {
      SCOPED_TRACE(std::string(m.state) + " " + m.part);
      session_->wait(1.5);  // every earlier state and bolt cycle is over
      const Picture before = picture();
      const Blob at_rest = locate(before, m.part);
      const Blob weapon_at_rest = locate(before, model);
      play_into(held, m);
      const Picture mid = picture();
      save(mid, std::string("weapon_") + held.weapon + "_" + m.state + "_" + m.part);
      const Blob moved = locate(mid, m.part);
      EXPECT_GT(moved.pixels, 60) << "the part is in view";
      if (m.appears) {
        EXPECT_LT(at_rest.pixels, 20) << "hidden at rest";
        continue;
      }
      ASSERT_GT(at_rest.pixels, 100) << "the part is in view at rest";
      // A part's move within the weapon, which may itself be lifted or turned meanwhile.
      glm::vec2 shift = moved.centre - at_rest.centre;
      if (m.part != model) shift -= locate(mid, model).centre - weapon_at_rest.centre;
      const float along = m.direction == kAny ? glm::length(shift) : glm::dot(shift, glm::normalize(m.direction));
      EXPECT_GT(along, m.pixels) << "moved by (" << shift.x << ", " << shift.y << ")";
      if (m.start == Start::shot && m.part == model && session_->runtime.scene()->find_by_name(model_flash(held)).try_get()) {
        EXPECT_GT(locate(mid, model_flash(held)).pixels, 20) << "the muzzle flash burns";
      }
    }
  }

  static std::string model_flash(const Held& held) { return std::string(held.weapon) + "Flash"; }

  std::unique_ptr<testing::PlaySession> session_;
};

TEST_P(WeaponScreenshot, EveryWeaponInHandAndInTheMiddleOfEachState) {
  const std::vector<Held> table = {
      {1, Key::Alpha1, "Keles", rifle_wood,
       {{"ak-47_animasyon", Start::shot, 0.033f, "KelesModel", kAny, 3.0f},
        {"sarjor_degistir", Start::reload, 0.25f, "KelesMag", kAny, 25.0f}}},
      {1, Key::Alpha2, "Alien", alien_glow,
       {{"ak-47_animasyon", Start::shot, 0.033f, "AlienModel", kAny, 2.0f},
        {"sarjor_degistir", Start::reload, 0.25f, "AlienCell", kAny, 25.0f}}},
      {1, Key::Alpha3, "Lazer", laser_blue,
       {{"ak-47_animasyon", Start::shot, 0.033f, "LazerModel", kAny, 2.0f},
        {"sarjor_degistir", Start::reload, 0.22f, "LazerCell", kAny, 25.0f}}},
      {1, Key::Q, "Pompali", rifle_wood,
       {{"pompikates", Start::shot, 0.033f, "PompaliModel", kAny, 4.0f},
        {"pompikates", Start::shot, 0.33f, "PompaliPump", glm::vec2(1.0f, 1.0f), 8.0f},
        {"pompikates", Start::shot, 0.36f, "PompaliShell", kAny, 0.0f, true},
        {"sarjor_degistir", Start::reload, 0.15f, "PompaliShell", kAny, 0.0f, true}}},
      {1, Key::Alpha4, "Sniper", gun_black,
       {{"sniperates", Start::shot, 0.033f, "SniperModel", kAny, 3.0f},
        {"mermicikar", Start::bolt, 0.12f, "SniperBolt", kAny, 10.0f},
        {"mermicikar", Start::bolt, 0.2f, "SniperCase", kAny, 0.0f, true},
        {"sarjor_degistir", Start::reload, 0.22f, "SniperMag", kAny, 20.0f}}},
      {1, Key::Alpha5, "Bicak", blade_steel,
       {{"bicak", Start::shot, 0.1f, "BicakModel", kAny, 15.0f},
        {"obur_bicak", Start::swing, 0.18f, "BicakModel", kLeft, 40.0f}}},
      {2, Key::Alpha2, "Nah", sand,
       {{"ak-47_animasyon", Start::shot, 0.033f, "NahModel", kAny, 2.0f},
        {"sarjor_degistir", Start::reload, 0.24f, "NahMag", kAny, 25.0f}}},
      {2, Key::Alpha4, "NahNah", club_wood, {{"nah", Start::shot, 0.22f, "NahNahModel", kLeft, 40.0f}}},
  };
  for (const Held& held : table) check(held);
}

// With the power-up taken, key G throws a live grenade from the lower right: it is seen
// leaving the hand and flying on towards the middle of the view.
TEST_P(WeaponScreenshot, AThrownGrenadeIsSeenLeavingTheHand) {
  open_level(1);
  session_->obj("Bomba").set_active(true);  // what the power-up pickup does
  session_->frame({Key::G});
  session_->frame({}, {Key::G});
  const auto copies = session_->copies("Bomba");
  ASSERT_EQ(copies.size(), 1u);
  SceneObject& grenade = *copies[0];
  const Picture leaving = picture();
  save(leaving, "grenade_thrown");
  const Blob at_hand = locate(leaving, grenade);
  EXPECT_GT(at_hand.pixels, 150);
  EXPECT_GT(at_hand.centre.x, kSize.x * 0.55f) << "from the right hand";
  EXPECT_GT(at_hand.centre.y, kSize.y * 0.5f) << "below the middle";
  session_->frames(6);
  const Blob flying = locate(picture(), grenade);
  EXPECT_GT(flying.pixels, 10);
  EXPECT_LT(flying.pixels, at_hand.pixels) << "farther away";
  EXPECT_LT(glm::length(flying.centre - glm::vec2(kSize) * 0.5f), glm::length(at_hand.centre - glm::vec2(kSize) * 0.5f))
      << "nearer the middle of the view";
}

INSTANTIATE_TEST_SUITE_P(Contexts, WeaponScreenshot, ::testing::Values(GlApi::desktop_core, GlApi::es),
                         [](const ::testing::TestParamInfo<GlApi>& info) { return std::string(api_name(info.param)); });

}  // namespace
}  // namespace horde
