// The gamepad on SDL's real game controller API, with no window: SDL's virtual joystick
// worked through the test pad's file (HORDE_VIRTUAL_GAMEPAD), its events handled as the
// window handles them, the keys they press read back as the runtime is told them.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>

#include "app/Gamepad.h"
#include "app/HelpPage.h"
#include "app/VirtualGamepad.h"
#include "support/CoreRuntime.h"

namespace horde::testing {
namespace {

TEST(Gamepad, TheDeadZoneIsACircleAndMotionStartsFromNothingAtItsEdge) {
  struct Case {
    glm::vec2 stick;
    float zone;
    float length;  // of what comes out
  };
  for (const Case& c : std::vector<Case>{
           {{0.1f, -0.12f}, 0.2f, 0.0f},    // a small tilt moves nothing
           {{0.15f, 0.15f}, 0.2f, 0.015f},  // each axis inside the zone, the diagonal past it
           {{0.21f, 0.0f}, 0.2f, 0.0125f},  // just past the edge: barely
           {{0.0f, -1.0f}, 0.2f, 1.0f},     // full tilt: full
           {{1.0f, 1.0f}, 0.2f, 1.0f},      // a square pad's corner: no faster than full
           {{0.5f, 0.0f}, 0.6f, 0.0f},
           {{NAN, 0.5f}, 0.2f, 0.0f},
       }) {
    const glm::vec2 out = Gamepad::past_dead_zone(c.stick, c.zone);
    EXPECT_NEAR(glm::length(out), c.length, 0.005f) << c.stick.x << ", " << c.stick.y;
    if (c.length > 0.0f) {
      EXPECT_NEAR(glm::dot(glm::normalize(out), glm::normalize(c.stick)), 1.0f, 1e-5f) << "the direction is kept";
    }
  }
}

// The help page reads the pad's controls from the action table: it must name every control
// the pad's layout has, each for the action the control drives, and no other.
TEST(Gamepad, TheActionTableNamesEveryControlOfThePadForItsAction) {
  std::set<std::string> named;
  for (const PadControl& c : pad_controls()) {
    EXPECT_EQ(std::string(action_info(c.action).gamepad), c.name) << action_info(c.action).id;
    named.insert(c.name);
  }
  for (const ActionInfo& a : action_table()) {
    const std::string control = a.gamepad;
    if (control.empty() || control == "Left stick") continue;  // the stick walks; it is no button
    EXPECT_TRUE(named.contains(control)) << a.id << " names " << control << ", which the pad does not have";
  }
}

// A player reads the pad's layout on the help page: every control of it is there, the sticks
// on the walking and look rows.
TEST(Gamepad, TheHelpPageShowsEveryControlOfThePad) {
  std::set<std::string> shown;
  std::string walk_row, look_row;
  for (const HelpRow& row : help_rows(KeyBindings())) {
    shown.insert(row.gamepad);
    if (row.of == Action::WalkForward) walk_row = row.gamepad;
    if (row.action == "Look") look_row = row.gamepad;
  }
  for (const PadControl& c : pad_controls()) EXPECT_TRUE(shown.contains(c.name)) << c.name;
  EXPECT_EQ(walk_row, "Left stick");
  EXPECT_EQ(look_row, "Right stick");
}

// A test pad file and the window's side of the pad, events pumped as the window's loop does.
class PadRig {
 public:
  PadRig() : file_(scratch_dir() / "pad-rig.txt") {
    std::ofstream(file_, std::ios::trunc).flush();
    setenv(VirtualGamepad::kVariable, file_.c_str(), 1);
    virtual_ = VirtualGamepad::from_environment();
    unsetenv(VirtualGamepad::kVariable);
  }
  ~PadRig() {
    virtual_.reset();
    pump();
  }
  bool ready() const { return virtual_ != nullptr; }
  /// Appends lines to the pad's file, reads them, and handles every event they made.
  std::vector<KeyEvent> send(const std::string& lines, PadMode mode = PadMode::Play) {
    std::ofstream(file_, std::ios::app) << lines;
    virtual_->poll();
    return pump(mode);
  }
  std::vector<KeyEvent> pump(PadMode mode = PadMode::Play) {
    std::vector<KeyEvent> out;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      const auto o = pad.handle(e, keys, out, mode);
      if (o.start) starts++;
      weapon_steps += o.weapon_step;
    }
    return out;
  }

  Gamepad pad;  // first: it starts SDL's controllers
  KeyEdges keys;
  int starts = 0;
  int weapon_steps = 0;

 private:
  std::filesystem::path file_;
  std::unique_ptr<VirtualGamepad> virtual_;
};

std::string edges(const std::vector<KeyEvent>& out) {
  std::string s;
  for (const KeyEvent& k : out) {
    if (!s.empty()) s += ' ';
    s += key_name(k.key);
    s += k.down ? '+' : '-';
  }
  return s;
}

TEST(Gamepad, ButtonsAndTriggersPressTheGamesKeysAndAPadPulledOutLetsGoOfThem) {
  PadRig rig;
  ASSERT_TRUE(rig.ready());
  EXPECT_FALSE(rig.pad.connected());
  rig.send("attach\n");
  ASSERT_TRUE(rig.pad.connected()) << "plugged in while running, it is opened";

  struct Step {
    const char* lines;
    const char* edges;
  };
  for (const Step& s : std::vector<Step>{
           {"press a\nrelease a\n", "Space+ Space-"},  // a press and release read at once: both
           {"press x\n", "r+"},
           {"press b\n", "e+ f+"},  // use: pick up while held, and the door ahead
           {"press y\nrelease y\npress dpup\nrelease dpup\n", "b+ b- g+ g-"},
           {"press back\n", "Tab+"},
           // A trigger fires past half way and lets go only below a third: no chatter between.
           {"axis righttrigger 0.6\n", "Mouse0+"},
           {"axis righttrigger 0.4\n", ""},
           {"axis righttrigger 0.2\n", "Mouse0-"},
           {"axis lefttrigger 1\n", "Mouse1+"},
           {"press rightshoulder\nrelease rightshoulder\npress start\n", ""},  // the window's own
       }) {
    EXPECT_EQ(edges(rig.send(s.lines)), s.edges) << s.lines;
  }
  EXPECT_EQ(rig.weapon_steps, 1);
  EXPECT_EQ(rig.starts, 1);

  // A key the keyboard holds too stays down until both let go.
  std::vector<KeyEvent> keyboard;
  rig.keys.edge(Key::R, true, keyboard);
  EXPECT_TRUE(keyboard.empty());

  // Walking, looking and holding R, E (and F), Tab and the left trigger as it goes: every key
  // the pad alone held comes up, and the sticks read nothing.
  rig.send("axis lefty -1\naxis rightx 0.5\n");
  EXPECT_NEAR(rig.pad.walk(0.2f).y, 1.0f, 1e-3f);
  EXPECT_GT(rig.pad.look(0.2f).x, 0.0f);
  const auto let_go = rig.send("detach\n");
  EXPECT_EQ(let_go.size(), 4u) << edges(let_go);
  for (Key k : {Key::E, Key::F, Key::Tab, Key::Mouse1}) EXPECT_FALSE(rig.keys.held(k)) << key_name(k) << " stuck";
  EXPECT_FALSE(rig.pad.connected());
  EXPECT_EQ(rig.pad.walk(0.2f), glm::vec2(0.0f));
  EXPECT_EQ(rig.pad.look(0.2f), glm::vec2(0.0f));
  EXPECT_TRUE(rig.keys.held(Key::R)) << "the keyboard still holds R";

  // Plugged in again, it plays again. On a screen of the scene the D-pad and A move between
  // its buttons and the triggers and shoulders do nothing, but Y still closes the weapon menu;
  // on the window's screens no button presses a key.
  rig.send("attach\n");
  EXPECT_TRUE(rig.pad.connected());
  EXPECT_EQ(edges(rig.send("press a\nrelease a\npress dpup\nrelease dpup\npress rightshoulder\n"
                           "axis righttrigger 1\naxis righttrigger 0\npress y\nrelease y\n",
                           PadMode::SceneScreen)),
            "b+ b-");
  EXPECT_EQ(rig.weapon_steps, 1) << "no step on a screen";
  EXPECT_EQ(edges(rig.send("press y\nrelease y\naxis righttrigger 1\n", PadMode::WindowScreen)), "");
  EXPECT_EQ(edges(rig.send("axis righttrigger 0\naxis righttrigger 1\n")), "Mouse0+")
      << "a trigger pulled on a screen fires once eased back and pulled again";
}

TEST(Gamepad, BadLinesInTheTestPadsFileAreReportedWithFileAndLineAndSkipped) {
  PadRig rig;
  ASSERT_TRUE(rig.ready());
  ::testing::internal::CaptureStderr();
  rig.send(
      "press a\n"          // 1: nothing attached yet
      "attach\n"           // 2
      "axis leftx 2\n"     // 3: out of range
      "axis sideways 0\n"  // 4
      "push a\n"           // 5
      "press banana\n"     // 6
      "attach\n"           // 7: twice
      + std::string(300, 'x') +
      "\n"                              // 8: too long
      "axis lefttrigger -0.5\n");       // 9
  rig.send("press a   # a comment\n");  // 10: fine
  const std::string said = ::testing::internal::GetCapturedStderr();
  for (const char* where : {":1: no virtual gamepad", ":3: 'leftx' goes from -1 to 1", ":4: unknown axis",
                            ":5: unknown command", ":6: unknown button", ":7: the virtual gamepad is already attached",
                            ":8: longer than", ":9: 'lefttrigger' goes from 0 to 1"}) {
    EXPECT_NE(said.find(where), std::string::npos) << where << " in:\n" << said;
  }
  EXPECT_EQ(said.find(":10:"), std::string::npos) << said;
  EXPECT_TRUE(rig.keys.held(Key::Space)) << "the good line after the bad ones still acts";
}

}  // namespace
}  // namespace horde::testing
