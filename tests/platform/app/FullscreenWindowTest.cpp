// F11 in a real window on a bare X server (Xvfb with no window manager, as a kiosk or a fresh
// session has): the picture must fill the display after the toggle and the window again after
// toggling back, with the main menu's buttons where the new size puts them. Each step waits on
// the screen's own appearance, never on the clock alone.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <thread>

#include "app/SettingsScreen.h"
#include "support/Picture.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "ui/UiDrawer.h"

namespace horde::testing {
namespace {

constexpr glm::ivec2 kDisplay{1920, 1080};
constexpr glm::ivec2 kWindow{800, 600};

// A bare X server of its own: no window manager, a display number it picks itself.
class BareDisplay {
 public:
  BareDisplay() {
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(fds[1], 3);
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 1);
      ::dup2(null, 2);
      ::execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1920x1080x24", "-nolisten", "tcp", nullptr);
      ::_exit(127);
    }
    ::close(fds[1]);
    char buffer[32] = {};
    const auto n = ::read(fds[0], buffer, sizeof buffer - 1);  // written once the server listens
    ::close(fds[0]);
    if (n > 0) name_ = ":" + std::to_string(std::atoi(buffer));
  }
  ~BareDisplay() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& name() const { return name_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

struct MenuButtons {
  std::vector<ui::UiDrawer::PixelRect> at(glm::ivec2 size) const {
    std::vector<ui::UiDrawer::PixelRect> out;
    for (const auto& r : scene_rects)
      out.push_back(ui::UiDrawer::place(r.value("x", 0.0f), r.value("y", 0.0f), r["width"], r["height"],
                                        r.value("anchorX", 0.5f), r.value("anchorY", 0.5f), size));
    out.push_back(SettingsScreen::menu_button_place(size));
    return out;
  }
  std::vector<nlohmann::json> scene_rects;  // Start, Quit
};

MenuButtons menu_buttons() {
  std::ifstream in(std::string(HORDE_CONTENT_DIR) + "/scenes/menu.json");
  const auto menu = nlohmann::json::parse(in);
  MenuButtons b;
  // An include entry among the objects has no name of its own.
  for (const auto& o : menu["objects"]) {
    if (o.value("name", "") != "MenuCanvas") continue;
    for (const auto& c : o["children"]) {
      const std::string name = c.value("name", "");
      if (name == "StartButton" || name == "QuitButton") b.scene_rects.push_back(c["components"][0]["rect"]);
    }
  }
  return b;
}

bool dark(Rgb c) { return c.r + c.g + c.b < 30; }

// The menu drawn whole into `area` of the screen: every corner of it is the scene (not the bare
// root's black), and each button has its dark panel with light letters where `area`'s size puts it.
bool menu_fills(const Picture& screen, glm::ivec2 origin, glm::ivec2 area, const MenuButtons& buttons,
                std::string& why) {
  if (screen.size != kDisplay) {
    why = "no screenshot";
    return false;
  }
  const glm::vec2 o(origin);
  for (const glm::vec2 corner : {glm::vec2(0, 0), glm::vec2(1, 0), glm::vec2(0, 1), glm::vec2(1, 1)}) {
    const glm::vec2 at = o + corner * (glm::vec2(area) - 24.0f) + 4.0f;
    if (screen.count(at, at + 16.0f, dark) > 16) {
      why = "the corner at " + std::to_string(int(at.x)) + "," + std::to_string(int(at.y)) + " is not drawn";
      return false;
    }
  }
  for (const auto& r : buttons.at(area)) {
    const glm::vec2 from = o + r.position + 6.0f, to = o + r.position + r.size - 6.0f;
    const float inner = (to.x - from.x) * (to.y - from.y);
    const int panel = screen.count(from, to, [](Rgb c) { return c.r + c.g + c.b < 240; });
    const int letters = screen.count(from, to, [](Rgb c) { return c.r > 200 && c.g > 200; });
    if (panel < inner * 0.5f || letters < 20) {
      why = "no button at " + std::to_string(int(from.x)) + "," + std::to_string(int(from.y)) + " (panel " +
            std::to_string(panel) + " of " + std::to_string(int(inner)) + ", letters " + std::to_string(letters) + ")";
      return false;
    }
  }
  return true;
}

TEST(FullscreenWindow, F11OnABareXServerFillsTheDisplayAndTogglingBackFillsTheWindow) {
  const MenuButtons buttons = menu_buttons();
  ASSERT_EQ(buttons.scene_rects.size(), 2u);
  {
    // The main menu reads Start, Settings, Quit from the top: Quit last.
    const auto r = buttons.at(kWindow);
    EXPECT_LT(r[0].position.y, r[2].position.y);
    EXPECT_LT(r[2].position.y, r[1].position.y);
  }

  BareDisplay display;
  ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
  TempDir dir("horde-fullscreen");
  const std::string env = "env DISPLAY=" + display.name() + " ";
  const pid_t game = ::fork();
  if (game == 0) {
    ::setenv("DISPLAY", display.name().c_str(), 1);
    ::setenv("SDL_VIDEODRIVER", "x11", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    const int log = ::open(dir.file("horde.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(log, 1);
    ::dup2(log, 2);
    const std::string settings = dir.file("settings.json").string();
    ::execl(HORDE_EXE, HORDE_EXE, "--size", "800x600", "--windowed", "--settings", settings.c_str(), nullptr);
    ::_exit(127);
  }
  ASSERT_GT(game, 0);

  int shots = 0;
  // Screenshots until `ready` holds, for at most two minutes (a loaded machine draws slowly).
  auto wait_for = [&](const std::string& step, const std::function<bool(const Picture&, std::string&)>& ready) {
    std::string why;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (std::chrono::steady_clock::now() < deadline) {
      const auto file = dir.file(step + ".ppm");
      run_command(env + "import -window root -depth 8 " + file.string());
      ++shots;
      if (ready(read_ppm(file), why)) {
        // Kept beside the other screenshots for a reader.
        std::filesystem::create_directories("screenshots");
        run_command("convert " + file.string() + " screenshots/fullscreen-" + step + ".png");
        return true;
      }
      if (::waitpid(game, nullptr, WNOHANG) == game) {
        why = "the game exited";
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    ADD_FAILURE() << step << ": " << why;
    return false;
  };
  const glm::ivec2 windowed_at = (kDisplay - kWindow) / 2;  // SDL centres the new window
  auto press_f11 = [&] { run_command(env + "xdotool mousemove 960 540 key F11"); };

  if (wait_for("windowed", [&](const Picture& p, std::string& why) {
        return menu_fills(p, windowed_at, kWindow, buttons, why);
      })) {
    press_f11();
    if (wait_for("fullscreen", [&](const Picture& p, std::string& why) {
          return menu_fills(p, {0, 0}, kDisplay, buttons, why);
        })) {
      press_f11();
      wait_for("windowed-again", [&](const Picture& p, std::string& why) {
        if (!menu_fills(p, windowed_at, kWindow, buttons, why)) return false;
        // Back to its own size: the bare root shows round it.
        if (p.count({0, 0}, {200, 200}, dark) < 200 * 200 * 0.9f) {
          why = "the window still covers the display";
          return false;
        }
        return true;
      });
    }
  }
  ::kill(game, SIGTERM);
  ::waitpid(game, nullptr, 0);
  const auto settings = nlohmann::json::parse(std::ifstream(dir.file("settings.json")), nullptr, false);
  if (!HasFailure()) {
    EXPECT_EQ(settings.value("fullscreen", true), false) << "F11 is saved with the settings";
  }
  RecordProperty("screenshots", shots);
}

}  // namespace
}  // namespace horde::testing
