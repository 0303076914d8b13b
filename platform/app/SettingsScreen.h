#pragma once
// The platform's own screens over the game: the pause screen (Escape during play), the
// settings screen (from the pause screen or the main menu's Settings button), and that button.
// They are not part of any scene: the game is frozen (no frames run) while one is open, so they
// leave no trace in a replay. Drawn with Dear ImGui in a context of its own, beside the UI
// drawer's.

#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "app/Settings.h"
#include "ui/UiDrawer.h"

namespace horde::render {
class GraphicsContext;
}

namespace horde {

class SettingsScreen {
 public:
  enum class Page { None, Pause, Settings };

  explicit SettingsScreen(const render::GraphicsContext& context);
  ~SettingsScreen();
  SettingsScreen(const SettingsScreen&) = delete;
  SettingsScreen& operator=(const SettingsScreen&) = delete;

  struct Outcome {
    bool resume = false;            // the pause screen closed: play on
    bool quit = false;              // quit the game
    bool restart = false;           // the pause screen closed: restart the level
    bool main_menu = false;         // the pause screen closed: back to the main menu
    bool settings_changed = false;  // a value moved this frame: apply it
    bool settings_closed = false;   // the settings page closed: save
    bool pointer_over = false;      // the pointer is on one of these screens
  };

  /// Where the main menu's Settings button sits on a framebuffer of `size` pixels.
  static ui::UiDrawer::PixelRect menu_button_place(glm::ivec2 size);

  /// A gamepad on these screens, as of this drawn frame: the D-pad or left stick moves from
  /// control to control (and, with A held, tweaks a slider), A chooses. Each press counts once
  /// even when it came and went between two drawn frames.
  using PadNavigation = ui::PadNavigation;
  /// What the next draw() takes from the pad.
  void set_pad_navigation(const PadNavigation& pad) { pad_ = pad; }

  /// A button of the pause screen as last drawn, in framebuffer pixels: where a player (or a
  /// window test's pointer) finds it.
  struct ShownButton {
    std::string label;
    glm::vec2 position, size;
    bool hovered = false;  // the pointer is over it
  };
  const std::vector<ShownButton>& shown_buttons() const { return shown_; }

  Page page() const { return page_; }
  bool open() const { return page_ != Page::None; }
  void show(Page page);
  /// Escape: settings go back to where they came from, the pause screen resumes.
  Outcome back();

  /// Draws the open page, or with `menu_button` the main menu's Settings button, over the
  /// framebuffer of `size` pixels. The pointer is in framebuffer pixels. With `level`, the
  /// pause screen offers Restart and Main menu.
  Outcome draw(Settings& settings, glm::ivec2 size, glm::vec2 pointer, bool pointer_down, float real_dt,
               bool menu_button, bool level);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  Page page_ = Page::None;
  Page settings_from_ = Page::None;
  PadNavigation pad_;
  std::vector<ShownButton> shown_;
};

}  // namespace horde
