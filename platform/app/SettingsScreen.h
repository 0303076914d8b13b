#pragma once
// The platform's own screens over the game: the pause screen (Escape during play), the
// settings screen (from the pause screen or the main menu's Settings button) with its controls
// page (rebinding), the help page (from the main menu's Help button or the pause screen), the
// menu's two buttons, and the first-start hint line.
// They are not part of any scene: the game is frozen (no frames run) while one is open, so they
// leave no trace in a replay. Drawn with Dear ImGui in a context of its own, beside the UI
// drawer's.

#include <cstdint>
#include <memory>
#include <optional>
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
  enum class Page { None, Pause, Settings, Controls, Help };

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
    bool keys_changed = false;      // the bindings changed (reset to defaults): save
    bool pointer_over = false;      // the pointer is on one of these screens
    std::uint64_t hovered = 0;      // the control under the pointer, the same id while it stays (0: none)
    bool pressed = false;           // a control was pressed this frame
    float content_bottom = 0.0f;    // the help or settings page: where its rows end, in pixels from the top
  };

  /// Where the main menu's Settings button sits on a framebuffer of `size` pixels.
  static ui::UiDrawer::PixelRect menu_button_place(glm::ivec2 size);
  /// The help page's Back button, below its table.
  static ui::UiDrawer::PixelRect help_back_place(glm::ivec2 size);
  /// The main menu's Help button, beside Settings.
  static ui::UiDrawer::PixelRect menu_help_place(glm::ivec2 size);
  /// The settings page's button to the controls page.
  static ui::UiDrawer::PixelRect controls_button_place(glm::ivec2 size);
  /// The controls page's key button of a rebindable action, and its reset button.
  static ui::UiDrawer::PixelRect binding_place(Action action, glm::ivec2 size);
  static ui::UiDrawer::PixelRect reset_keys_place(glm::ivec2 size);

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
  /// Escape: a page goes back to where it came from, the pause screen resumes.
  Outcome back();

  /// True while the controls page waits for the key of an action it rebinds.
  bool capturing() const { return capturing_.has_value(); }
  /// The physical key (or mouse button) the player pressed for it: true when the binding
  /// changed. A key another action holds is refused with a message naming that action;
  /// Escape cancels.
  bool capture(KeyBindings& keys, Key physical);
  /// The open page's name in dumps ("pause", "settings", "controls", "help"; "" for none), and
  /// the settings-file name of the action awaiting a key ("" for none).
  static const char* page_name(Page page);
  const char* awaiting() const { return capturing_ ? action_info(*capturing_).id : ""; }
  /// What the controls page says now: the action waiting for a key, or why one was refused.
  const std::string& message() const { return message_; }

  /// The first-start hint line shown over play while no page is open; empty hides it.
  void set_hint(std::string text) { hint_ = std::move(text); }

  /// Draws the open page, or with `menu_button` the main menu's Settings button, over the
  /// framebuffer of `size` pixels. The pointer is in framebuffer pixels. With `level`, the
  /// pause screen offers Restart and Main menu.
  Outcome draw(Settings& settings, glm::ivec2 size, glm::vec2 pointer, bool pointer_down, float real_dt,
               bool menu_button, bool level = false);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  void close_all() {
    page_ = Page::None;
    trail_.clear();
    capturing_.reset();
  }

  Page page_ = Page::None;
  std::vector<Page> trail_;  // the pages this one was opened from, the latest last
  std::optional<Action> capturing_;
  std::string message_;
  std::string hint_;
  PadNavigation pad_;
  std::vector<ShownButton> shown_;
};

}  // namespace horde
