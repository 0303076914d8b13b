/*
 * Draws the pause, settings, controls and help pages, two extra main menu buttons and a hint line
 * with Dear ImGui, in a context kept apart from the UI drawer's. One page is current at a time:
 * show() puts the page it leaves on a trail and back() returns along it. draw() feeds pointer and
 * pad state to ImGui, builds the current page, edits the caller's Settings in place and reports in
 * an Outcome what happened. Rebinding a key spans calls: a click inside draw() starts the wait and
 * capture() ends it with the next physical key.
 */
#include "app/SettingsScreen.h"

#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <filesystem>

#include "app/HelpPage.h"
#include "render/GraphicsContext.h"
#include "ui/UiDrawer.h"

namespace horde {

namespace {
constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kBoldFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr float kFontSize = 30.0f;        // at 1920 x 1080
constexpr float kButtonFontSize = 36.0f;  // as the scene's own menu buttons
constexpr float kSmallFontSize = 22.0f;   // the help page's table

using ui::UiDrawer;
using PixelRect = UiDrawer::PixelRect;

// The pages with buttons a player (or a window test) aims at are laid out on the 1920 x 1080
// reference layout, so every button's place is known before it is drawn.
constexpr float kSettingsWidth = 1000.0f, kSettingsHeight = 1040.0f;
// Half of this is one column of key rows, so two columns of 900 fit.
constexpr float kControlsWidth = 1800.0f, kControlsHeight = 1000.0f;
// The controls panel's top edge is at -500, so 150 units stay free above the rows for the title
// and the message line.
constexpr float kRowHeight = 56.0f, kRowsTop = -350.0f;
// 13 rows of 56 end at -350 + 728 = 378, just above the bottom buttons, whose top is at 430 - 36 =
// 394. Two columns hold 26 actions; row 26 would start at 940, beyond the panel's right edge at
// 900.
constexpr int kRowsPerColumn = 13;
constexpr float kKeyButtonWidth = 360.0f, kKeyButtonHeight = 48.0f;

// Rebindable actions in the table's order; their index places their row.
std::vector<Action> rebindable_actions() {
  std::vector<Action> out;
  for (const ActionInfo& a : action_table()) {
    if (a.rebindable) out.push_back(a.action);
  }
  return out;
}

// A rectangle in a row of the controls page: `x` from the left of the row's column, centred in
// the row's height.
PixelRect row_place(int row, float x, float width, float height, glm::ivec2 size) {
  // Row 15 falls in column 15 / 13 = 1 at position 15 % 13 = 2, so its left is -900 + 40 + 900 =
  // 40 and its top -350 + 2 * 56 = -238. place() is given the rectangle's centre, hence the added
  // halves.
  const int column = row / kRowsPerColumn;
  const float left = -kControlsWidth / 2.0f + 40.0f + static_cast<float>(column) * (kControlsWidth / 2.0f);
  const float top = kRowsTop + static_cast<float>(row % kRowsPerColumn) * kRowHeight;
  return UiDrawer::place(left + x + width / 2.0f, top + kRowHeight / 2.0f, width, height, 0.5f, 0.5f, size);
}

ImVec2 im(glm::vec2 v) { return ImVec2(v.x, v.y); }

}  // namespace

// The ImGui context and the fonts made for it. The font pointers belong to the context's atlas and
// are replaced by each build_font().
struct SettingsScreen::Impl {
  ImGuiContext* imgui = nullptr;
  // The layout scale the fonts were last built for; 0 until the first build, which makes draw()
  // build them.
  float font_scale = 0.0f;
  ImFont* font = nullptr;
  ImFont* bold = nullptr;
  ImFont* small = nullptr;

  // Switches to this screen's context for the life of the scope; the UI drawer's comes back.
  struct Current {
    ImGuiContext* previous;
    explicit Current(ImGuiContext* mine) : previous(ImGui::GetCurrentContext()) { ImGui::SetCurrentContext(mine); }
    ~Current() { ImGui::SetCurrentContext(previous); }
  };

  // Needs this screen's context current and no ImGui frame open: clearing the atlas invalidates
  // the ImFont pointers held so far. draw() therefore calls it before NewFrame().
  void build_font(float scale) {
    ImGuiIO& io = ImGui::GetIO();
    ImGui_ImplOpenGL3_DestroyFontsTexture();
    io.Fonts->Clear();
    // Whole pixels, with a floor that keeps text readable in a small window: scale 0.5 gives 15
    // pixels, while 0.2 would give 6 and is held at 10.
    const float px = std::max(10.0f, std::round(kFontSize * scale));
    auto load = [&](const char* file, float size) {
      // The file is looked for first because ImGui asserts on a font file it cannot open. Where it
      // is absent, ImGui's built-in font is used at the same size.
      ImFont* f = std::filesystem::exists(file) ? io.Fonts->AddFontFromFileTTF(file, size) : nullptr;
      if (!f) {
        ImFontConfig config;
        config.SizePixels = size;
        f = io.Fonts->AddFontDefault(&config);
      }
      return f;
    };
    // Added first, because ImGui takes the atlas's first font as its default.
    font = load(kFont, px);
    bold = load(kBoldFont, std::max(10.0f, std::round(kButtonFontSize * scale)));
    small = load(kFont, std::max(9.0f, std::round(kSmallFontSize * scale)));
    ImGui_ImplOpenGL3_CreateFontsTexture();
    font_scale = scale;
  }
};

// Needs a current OpenGL context for the ImGui backend. No font is built here, since the size of
// the picture is first known in draw(). Whichever ImGui context was current is put back at the
// end.
SettingsScreen::SettingsScreen(const render::GraphicsContext& context) : impl_(std::make_unique<Impl>()) {
  ImGuiContext* previous = ImGui::GetCurrentContext();
  impl_->imgui = ImGui::CreateContext();
  ImGui::SetCurrentContext(impl_->imgui);
  ImGuiIO& io = ImGui::GetIO();
  // Null names keep ImGui from writing its layout and log files into the working directory.
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
  // Has an effect only while the HasGamepad backend flag is set too, which draw() does from the
  // pad's state.
  io.ConfigFlags |= ImGuiConfigFlags_NavEnableGamepad;
  // The string heads the backend's shaders, and an OpenGL ES context does not take the desktop
  // version line.
  ImGui_ImplOpenGL3_Init(context.api() == render::GlApi::es ? "#version 300 es" : "#version 330 core");
  ImGui::StyleColorsDark();
  ImGuiStyle& style = ImGui::GetStyle();
  style.WindowRounding = 10.0f;
  style.FrameRounding = 6.0f;
  style.GrabRounding = 6.0f;
  auto* c = style.Colors;
  c[ImGuiCol_WindowBg] = ImVec4(0.07f, 0.08f, 0.07f, 0.94f);
  c[ImGuiCol_Button] = ImVec4(0.16f, 0.18f, 0.15f, 1.0f);
  c[ImGuiCol_ButtonHovered] = ImVec4(0.42f, 0.16f, 0.12f, 1.0f);
  c[ImGuiCol_ButtonActive] = ImVec4(0.62f, 0.20f, 0.14f, 1.0f);
  c[ImGuiCol_FrameBg] = ImVec4(0.16f, 0.18f, 0.15f, 1.0f);
  c[ImGuiCol_SliderGrab] = ImVec4(0.80f, 0.35f, 0.20f, 1.0f);
  c[ImGuiCol_SliderGrabActive] = ImVec4(0.95f, 0.45f, 0.25f, 1.0f);
  c[ImGuiCol_CheckMark] = ImVec4(0.95f, 0.45f, 0.25f, 1.0f);
  ImGui::SetCurrentContext(previous);
}

// The backend keeps its data with the context, so it is shut down while that context is current
// and still exists.
SettingsScreen::~SettingsScreen() {
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(impl_->imgui);
  ImGui_ImplOpenGL3_Shutdown();
  ImGui::DestroyContext(impl_->imgui);
  // If this screen's context was the current one it has just been destroyed, so none is made
  // current instead of a dangling pointer.
  ImGui::SetCurrentContext(previous == impl_->imgui ? nullptr : previous);
}

ui::UiDrawer::PixelRect SettingsScreen::menu_button_place(glm::ivec2 size) {
  // Between the main menu's own buttons: Start at 0 below the centre, Quit last at 200.
  return ui::UiDrawer::place(0.0f, 100.0f, 320.0f, 72.0f, 0.5f, 0.5f, size);
}

// Centred at 460 and 64 high, it ends at 492, inside the help panel's bottom edge at 520.
ui::UiDrawer::PixelRect SettingsScreen::help_back_place(glm::ivec2 size) {
  return ui::UiDrawer::place(0.0f, 460.0f, 400.0f, 64.0f, 0.5f, 0.5f, size);
}

// Beside the Settings button: that one ends 160 right of the centre, and this one runs from 180 to
// 380 at the same height.
ui::UiDrawer::PixelRect SettingsScreen::menu_help_place(glm::ivec2 size) {
  return ui::UiDrawer::place(280.0f, 100.0f, 200.0f, 72.0f, 0.5f, 0.5f, size);
}

// Left half of the bottom row: it spans -440 to -10, and draw() puts Back at 10 to 440.
ui::UiDrawer::PixelRect SettingsScreen::controls_button_place(glm::ivec2 size) {
  return ui::UiDrawer::place(-225.0f, 440.0f, 430.0f, 72.0f, 0.5f, 0.5f, size);
}

// The action's index among the rebindable ones is its row, as in draw(), so both agree on the
// place. An action that cannot be rebound gets an empty rectangle at -1, -1.
ui::UiDrawer::PixelRect SettingsScreen::binding_place(Action action, glm::ivec2 size) {
  const auto actions = rebindable_actions();
  const auto at = std::find(actions.begin(), actions.end(), action);
  if (at == actions.end()) return {glm::vec2(-1.0f), glm::vec2(0.0f)};
  const int row = static_cast<int>(at - actions.begin());
  return row_place(row, 440.0f, kKeyButtonWidth, kKeyButtonHeight, size);
}

// Spans -550 to -50; the Back button of the same page spans 50 to 550.
ui::UiDrawer::PixelRect SettingsScreen::reset_keys_place(glm::ivec2 size) {
  return ui::UiDrawer::place(-300.0f, 430.0f, 500.0f, 72.0f, 0.5f, 0.5f, size);
}

const char* SettingsScreen::page_name(Page page) {
  switch (page) {
    case Page::Pause:
      return "pause";
    case Page::Settings:
      return "settings";
    case Page::Controls:
      return "controls";
    case Page::Help:
      return "help";
    case Page::None:
      break;
  }
  return "";
}

// The page already up is not pushed again, or back() would seem to do nothing once. Pause and then
// Settings leave None, Pause on the trail, so two steps back lead through Pause to play.
void SettingsScreen::show(Page page) {
  if (page == page_) return;
  trail_.push_back(page_);
  page_ = page;
}

// Takes one step back and reports only what leaving that page means: settings_closed for Settings,
// resume for Pause. Going from Controls to Settings reports neither, so the settings count as
// closed only when their own page is left.
SettingsScreen::Outcome SettingsScreen::back() {
  Outcome out;
  if (page_ == Page::None) return out;
  if (capturing_) {
    // Escape while a key is awaited only stops waiting.
    capturing_.reset();
    message_.clear();
    return out;
  }
  const Page leaving = page_;
  page_ = trail_.empty() ? Page::None : trail_.back();
  if (!trail_.empty()) trail_.pop_back();
  message_.clear();
  out.settings_closed = leaving == Page::Settings;
  out.resume = leaving == Page::Pause;
  return out;
}

// Offers a physical key to the row that waits for one. True only when `keys` was changed; false
// when no row waits, on Escape, and when another action holds the key.
bool SettingsScreen::capture(KeyBindings& keys, Key physical) {
  if (!capturing_) return false;
  const Action action = *capturing_;
  // Tested before bind(), so Escape cannot be bound here and always remains a way out of the wait.
  if (physical == Key::Escape) {
    capturing_.reset();
    message_.clear();
    return false;
  }
  // The wait ends whether or not the key is accepted; after a refusal the player has to click the
  // row again.
  capturing_.reset();
  if (const auto refused = keys.bind(action, physical)) {
    // draw() recognises a refusal by the words " is the key of " and colours it red, so a change
    // of wording has to be made in both places.
    message_ = key_words(physical) + " is the key of " + action_info(refused->holder).words + ": give " +
               action_info(refused->holder).words + " another key first, or choose another for " +
               action_info(action).words;
    return false;
  }
  message_ = action_info(action).words + std::string(" is now ") + key_words(physical);
  return true;
}

namespace {

// No auto-resize here, unlike the `panel` flags in draw(): begin_panel() gives the size.
constexpr ImGuiWindowFlags kFixedPanel =
    ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings;

// A fixed panel on the reference layout, centred.
void begin_panel(const char* id, float width, float height, glm::ivec2 size) {
  const PixelRect r = UiDrawer::place(0.0f, 0.0f, width, height, 0.5f, 0.5f, size);
  ImGui::SetNextWindowPos(im(r.position));
  ImGui::SetNextWindowSize(im(r.size));
  // The caller has to call ImGui::End() whatever Begin() returns.
  ImGui::Begin(id, nullptr, kFixedPanel);
}

// A button at a place of the reference layout, inside the current window.
bool placed_button(const char* label, const PixelRect& r) {
  // Screen coordinates, so neither the window's padding nor the widgets before it shift the button
  // from its known place.
  ImGui::SetCursorScreenPos(im(r.position));
  return ImGui::Button(label, im(r.size));
}

// The background list lies behind this context's windows but over what is already drawn. Alpha 110
// of 255 darkens the game by about 43 percent.
void dim_the_game(const ImGuiIO& io) {
  ImGui::GetBackgroundDrawList()->AddRectFilled(ImVec2(0, 0), io.DisplaySize, IM_COL32(0, 0, 0, 110));
}

}  // namespace

// Builds and renders one ImGui frame. A negative pointer.x means there is no pointer.
// `menu_button` asks for the Settings and Help buttons while no page is up, and `level` adds
// Restart and Main menu to the pause page. A page change made by a button shows in the next call,
// since this one has already chosen its branch.
SettingsScreen::Outcome SettingsScreen::draw(Settings& settings, glm::ivec2 size, glm::vec2 pointer, bool pointer_down,
                                             float real_dt, bool menu_button, bool level) {
  Outcome out;
  // Cleared before the early return too, so no button of an earlier frame is still listed when
  // nothing is drawn.
  shown_.clear();
  if (!open() && !menu_button && hint_.empty()) return out;
  Impl& m = *impl_;
  Impl::Current current(m.imgui);
  size = glm::max(size, glm::ivec2(1));
  const float s = ui::UiDrawer::layout_scale(size);
  // Rebuilding the atlas is costly, so a change of up to one percent is ignored: fonts built at
  // 1.0 stay at 1.005 and are rebuilt at 1.02.
  if (m.font_scale == 0.0f || std::abs(s - m.font_scale) > 0.01f * m.font_scale) m.build_font(s);

  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(static_cast<float>(size.x), static_cast<float>(size.y));
  // ImGui asserts that time moves forward, so a zero or negative step counts as a sixtieth of a
  // second.
  io.DeltaTime = real_dt > 0.0f ? real_dt : 1.0f / 60.0f;
  // -FLT_MAX is ImGui's own value for no mouse, so nothing is hovered.
  io.MousePos = pointer.x < 0.0f ? ImVec2(-FLT_MAX, -FLT_MAX) : ImVec2(pointer.x, pointer.y);
  io.MouseDown[0] = pointer_down;
  if (pad_.connected)
    io.BackendFlags |= ImGuiBackendFlags_HasGamepad;
  else
    io.BackendFlags &= ~ImGuiBackendFlags_HasGamepad;
  io.NavInputs[ImGuiNavInput_DpadUp] = pad_.up ? 1.0f : 0.0f;
  io.NavInputs[ImGuiNavInput_DpadDown] = pad_.down ? 1.0f : 0.0f;
  io.NavInputs[ImGuiNavInput_DpadLeft] = pad_.left ? 1.0f : 0.0f;
  io.NavInputs[ImGuiNavInput_DpadRight] = pad_.right ? 1.0f : 0.0f;
  io.NavInputs[ImGuiNavInput_Activate] = pad_.choose ? 1.0f : 0.0f;
  // NewFrame() works out hovering, clicks and pad movement from `io`, so the input above has to be
  // filled in before it.
  ImGui_ImplOpenGL3_NewFrame();
  ImGui::NewFrame();
  ImGui::PushFont(m.font);
  // Set anew each frame because these are pixels and the scale follows the window; the
  // constructor's style holds only what does not depend on it.
  ImGui::GetStyle().FramePadding = ImVec2(14.0f * s, 10.0f * s);
  ImGui::GetStyle().ItemSpacing = ImVec2(16.0f * s, 14.0f * s);
  ImGui::GetStyle().WindowPadding = ImVec2(36.0f * s, 28.0f * s);
  ImGui::GetStyle().CellPadding = ImVec2(10.0f * s, 3.0f * s);
  const ImGuiWindowFlags panel = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                 ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_AlwaysAutoResize;
  const ImVec2 centre(size.x * 0.5f, size.y * 0.5f);
  const float wide = 620.0f * s;
  const ImVec4 accent(0.95f, 0.45f, 0.25f, 1.0f);

  // An open page hides both the menu buttons and the hint, and the menu buttons in turn take
  // precedence over the hint.
  if (page_ == Page::None && menu_button) {
    // Dressed as the menu's own buttons beside them; each window is a little larger than its
    // button so that the border is not clipped.
    const auto menu = [&](const char* id, const char* label, const PixelRect& r) {
      const float margin = 4.0f;
      ImGui::SetNextWindowPos(ImVec2(r.position.x - margin, r.position.y - margin));
      ImGui::SetNextWindowSize(ImVec2(r.size.x + 2 * margin, r.size.y + 2 * margin));
      // Padding equal to the margin cancels the window's shift, so the button lands exactly on
      // `r`, where menu_button_place() and menu_help_place() say it is.
      ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(margin, margin));
      ImGui::Begin(id, nullptr, panel | ImGuiWindowFlags_NoBackground);
      const bool pressed = ImGui::Button(label, ImVec2(r.size.x, r.size.y));
      // Gathered with |= because each button has its own window, and the pointer over either one
      // counts.
      out.pointer_over |= ImGui::IsWindowHovered();
      ImGui::End();
      ImGui::PopStyleVar();
      return pressed;
    };
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, std::max(1.0f, 2.0f * s));
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 8.0f * s);
    ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0.10f, 0.12f, 0.10f, 0.88f));
    ImGui::PushStyleColor(ImGuiCol_Border, ImVec4(0.85f, 0.82f, 0.70f, 0.85f));
    ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(0.96f, 0.94f, 0.88f, 1.0f));
    ImGui::PushFont(m.bold);
    if (menu("##menu-settings", "Settings", menu_button_place(size))) show(Page::Settings);
    if (menu("##menu-help", "Help", menu_help_place(size))) show(Page::Help);
    ImGui::PopFont();
    ImGui::PopStyleColor(3);
    ImGui::PopStyleVar(2);
  } else if (page_ == Page::None && !hint_.empty()) {
    // A band below the crosshair that takes no input: play goes on under it.
    const PixelRect r = UiDrawer::place(0.0f, 300.0f, 1500.0f, 64.0f, 0.5f, 0.5f, size);
    ImGui::SetNextWindowPos(im(r.position));
    ImGui::SetNextWindowSize(im(r.size));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(12.0f * s, 8.0f * s));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, std::max(1.0f, 3.0f * s));
    ImGui::PushStyleColor(ImGuiCol_Border, accent);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(0.05f, 0.06f, 0.05f, 0.80f));
    ImGui::Begin("##hint", nullptr, kFixedPanel | ImGuiWindowFlags_NoInputs);
    ImGui::PushFont(m.small);
    const ImVec2 text = ImGui::CalcTextSize(hint_.c_str());
    // Text wider than the band starts at its left edge instead of at a negative position, so its
    // beginning stays visible.
    ImGui::SetCursorPos(ImVec2(std::max(0.0f, (r.size.x - text.x) * 0.5f), (r.size.y - text.y) * 0.5f));
    ImGui::TextUnformatted(hint_.c_str());
    ImGui::PopFont();
    ImGui::End();
    ImGui::PopStyleColor(2);
    ImGui::PopStyleVar(2);
  } else if (page_ == Page::Pause) {
    dim_the_game(io);
    // The panel sizes itself to its content, so it is centred by its pivot, not from a size known
    // beforehand.
    ImGui::SetNextWindowPos(centre, ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::Begin("##pause", nullptr, panel);
    shown_.clear();
    // This panel has no fixed places, so each button's measured rectangle and hover state go into
    // shown_.
    const auto pause_button = [this](const char* label, ImVec2 size) {
      const bool pressed = ImGui::Button(label, size);
      const ImVec2 at = ImGui::GetItemRectMin(), extent = ImGui::GetItemRectSize();
      // A panel's first frame only measures it, hidden and out of place: nothing is shown yet.
      if (!ImGui::GetCurrentWindowRead()->Hidden)
        shown_.push_back({label, {at.x, at.y}, {extent.x, extent.y}, ImGui::IsItemHovered()});
      return pressed;
    };
    ImGui::TextUnformatted("Paused");
    ImGui::Separator();
    if (pause_button("Resume", ImVec2(wide * 0.6f, 0))) {
      close_all();
      out.resume = true;
    }
    if (pause_button("Settings", ImVec2(wide * 0.6f, 0))) show(Page::Settings);
    if (pause_button("Help", ImVec2(wide * 0.6f, 0))) show(Page::Help);
    // After Settings and Help, so the controls above keep their places.
    if (level) {
      // The level's own Restart and main-menu operations, as its game-over buttons call them.
      if (pause_button("Restart", ImVec2(wide * 0.6f, 0))) {
        close_all();
        out.restart = true;
      }
      if (pause_button("Main menu", ImVec2(wide * 0.6f, 0))) {
        close_all();
        out.main_menu = true;
      }
    }
    // Only reported: unlike Resume, Restart and Main menu, it leaves the page up.
    if (pause_button("Quit the game", ImVec2(wide * 0.6f, 0))) out.quit = true;
    // The flag keeps this true while a button of the panel is held down; without it the held item
    // would block the hover.
    out.pointer_over = ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);
    ImGui::End();
  } else if (page_ == Page::Settings) {
    dim_the_game(io);
    begin_panel("##settings", kSettingsWidth, kSettingsHeight, size);
    // Thirteen rows above the fixed buttons: a little tighter than the other pages.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(16.0f * s, 8.0f * s));
    ImGui::TextUnformatted("Settings");
    ImGui::Separator();
    ImGui::PushItemWidth(wide * 0.5f);
    bool changed = false;
    // |= evaluates its right side even when `changed` is already true, so each row is drawn; a
    // short-circuiting || would drop the rows after a changed one. The logarithmic scale from 0.01
    // to 1 puts 0.1 at mid-travel, which leaves room for fine low values.
    changed |= ImGui::SliderFloat("Mouse sensitivity", &settings.mouse_sensitivity, Settings::kMinSensitivity,
                                  Settings::kMaxSensitivity, "%.2f", ImGuiSliderFlags_Logarithmic);
    changed |= ImGui::Checkbox("Invert look", &settings.invert_look);
    changed |= ImGui::Checkbox("Scoped sensitivity", &settings.scoped_sensitivity);
    changed |= ImGui::SliderFloat("Field of view", &settings.field_of_view, Settings::kMinFieldOfView,
                                  Settings::kMaxFieldOfView, "%.0f deg");
    changed |= ImGui::SliderFloat("Master volume", &settings.master_volume, 0.0f, 1.0f, "%.2f");
    changed |= ImGui::SliderFloat("Music volume", &settings.music_volume, 0.0f, 1.0f, "%.2f");
    changed |= ImGui::SliderFloat("Effects volume", &settings.effects_volume, 0.0f, 1.0f, "%.2f");
    // ImGui takes the widget's id from the part after ###, so the box stays the same widget when
    // the key named in its label changes.
    const std::string fullscreen = "Fullscreen (" + key_words(settings.keys.key(Action::Fullscreen)) + ")###fullscreen";
    changed |= ImGui::Checkbox(fullscreen.c_str(), &settings.fullscreen);
    changed |= ImGui::Checkbox("Vertical sync", &settings.vsync);
    changed |= ImGui::SliderFloat("Brightness", &settings.brightness, Settings::kMinBrightness,
                                  Settings::kMaxBrightness, "%.2f");
    changed |= ImGui::Checkbox("Touch controls", &settings.touch_controls);
    // Each level reads it as it starts: a change shows from the next start or Restart.
    static constexpr const char* kDifficultyNames[] = {"Easy", "Normal", "Hard"};
    changed |= ImGui::Combo("Difficulty", &settings.difficulty, kDifficultyNames, 3);
    changed |= ImGui::SliderFloat("Gamepad look speed", &settings.gamepad_look_speed, Settings::kMinGamepadLookSpeed,
                                  Settings::kMaxGamepadLookSpeed, "%.0f deg/s");
    changed |= ImGui::SliderFloat("Gamepad dead zone", &settings.gamepad_dead_zone, Settings::kMinGamepadDeadZone,
                                  Settings::kMaxGamepadDeadZone, "%.2f");
    // Bottom of the last row in pixels, read before the placed buttons become the last item, so it
    // can be compared with their top edge.
    out.content_bottom = ImGui::GetItemRectMax().y;
    ImGui::PopItemWidth();
    ImGui::PopStyleVar();
    if (placed_button("Controls...", controls_button_place(size))) show(Page::Controls);
    if (placed_button("Back", UiDrawer::place(225.0f, 440.0f, 430.0f, 72.0f, 0.5f, 0.5f, size))) {
      // Leaving Settings never sets resume, so this one field is copied; assigning the whole
      // Outcome would lose content_bottom.
      const Outcome b = back();
      out.settings_closed = b.settings_closed;
    }
    out.settings_changed = changed;
    out.pointer_over = ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);
    ImGui::End();
  } else if (page_ == Page::Controls) {
    dim_the_game(io);
    begin_panel("##controls", kControlsWidth, kControlsHeight, size);
    ImGui::TextUnformatted("Controls: click a key, then press the new key or mouse button");
    ImGui::Separator();
    if (!message_.empty()) {
      // Depends on the wording that capture() gives a refusal; other messages are drawn in green.
      const bool refused = message_.find(" is the key of ") != std::string::npos;
      ImGui::PushStyleColor(ImGuiCol_Text, refused ? ImVec4(1.0f, 0.40f, 0.32f, 1.0f) : ImVec4(0.70f, 0.92f, 0.62f, 1.0f));
      ImGui::TextUnformatted(message_.c_str());
      ImGui::PopStyleColor();
    }
    const auto actions = rebindable_actions();
    for (std::size_t row = 0; row < actions.size(); ++row) {
      const Action a = actions[row];
      const PixelRect words = row_place(static_cast<int>(row), 0.0f, 460.0f, 36.0f, size);
      // Centres the text in its 36-unit box: at scale 1 with a 30-pixel font it starts 3 pixels
      // down.
      ImGui::SetCursorScreenPos(ImVec2(words.position.x, words.position.y + (words.size.y - ImGui::GetFontSize()) * 0.5f));
      ImGui::TextUnformatted(action_info(a).words);
      if (a == Action::NextWeapon || a == Action::PreviousWeapon) {
        ImGui::SameLine();
        ImGui::TextDisabled(a == Action::NextWeapon ? "(and wheel down)" : "(and wheel up)");
      }
      // Read once before the button, whose click can change capturing_; the colour's push and pop
      // below must both see the same answer.
      const bool waiting = capturing_ == a;
      std::string label = waiting ? "press a key..." : key_words(settings.keys.key(a));
      // The part after ## is not displayed but counts in the id, so rows that show the same words
      // remain separate buttons.
      label += "##key" + std::to_string(row);
      if (waiting) ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0.62f, 0.20f, 0.14f, 1.0f));
      // placed_button() comes first in the condition, so the waiting row is still drawn while a
      // click on it is ignored.
      if (placed_button(label.c_str(), binding_place(a, size)) && !waiting) {
        capturing_ = a;
        message_ = std::string("Press the new key for ") + action_info(a).words + " (Escape: keep " +
                   key_words(settings.keys.key(a)) + ")";
      }
      if (waiting) ImGui::PopStyleColor();
    }
    if (placed_button("Reset to defaults", reset_keys_place(size))) {
      settings.keys.reset();
      // Ends a wait as well, or the next key pressed would still be bound to the row clicked
      // before the reset.
      capturing_.reset();
      message_ = "Every key is back to its default";
      out.keys_changed = true;
    }
    // While a row waits for a key, back() only cancels the wait, so leaving the page then takes a
    // second click.
    if (placed_button("Back##controls", UiDrawer::place(300.0f, 430.0f, 500.0f, 72.0f, 0.5f, 0.5f, size))) back();
    out.pointer_over = ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);
    ImGui::End();
  } else if (page_ == Page::Help) {
    dim_the_game(io);
    begin_panel("##help", 1840.0f, 1040.0f, size);
    ImGui::TextUnformatted("Help: every key and button, both levels unless a row says otherwise");
    ImGui::PushFont(m.small);
    const ImGuiTableFlags table = ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerV | ImGuiTableFlags_SizingStretchProp;
    // EndTable() may be called only when BeginTable() returned true, so it stands inside the
    // branch.
    if (ImGui::BeginTable("##help-table", 5, table)) {
      // The last number is a share of the width: the five add up to 6.4, so the note column gets
      // 2.4 / 6.4, or 37.5 percent.
      ImGui::TableSetupColumn("Action", ImGuiTableColumnFlags_WidthStretch, 1.2f);
      ImGui::TableSetupColumn("Keyboard and mouse", ImGuiTableColumnFlags_WidthStretch, 1.3f);
      ImGui::TableSetupColumn("Touch", ImGuiTableColumnFlags_WidthStretch, 0.7f);
      ImGui::TableSetupColumn("Gamepad", ImGuiTableColumnFlags_WidthStretch, 0.8f);
      ImGui::TableSetupColumn("What it does", ImGuiTableColumnFlags_WidthStretch, 2.4f);
      ImGui::TableHeadersRow();
      // Asked for again on each draw with the current bindings, so a rebound key shows here at
      // once.
      for (const HelpRow& row : help_rows(settings.keys)) {
        ImGui::TableNextRow();
        // Has to keep the order of the columns set up above, since cells are filled by index.
        const std::string* cells[] = {&row.action, &row.keys, &row.touch, &row.gamepad, &row.note};
        for (int c = 0; c < 5; ++c) {
          ImGui::TableSetColumnIndex(c);
          ImGui::TextUnformatted(cells[c]->c_str());
        }
      }
      ImGui::EndTable();
    }
    // The finished table is the last item here, so this is its bottom edge, above the fixed Back
    // button's own measure.
    out.content_bottom = ImGui::GetItemRectMax().y;
    ImGui::PopFont();
    if (placed_button("Back##help", help_back_place(size))) back();
    out.pointer_over = ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);
    ImGui::End();
  }

  ImGui::PopFont();
  // The ids of the hovered and active widgets come from ImGui's internal context, so this part
  // depends on imgui_internal.h.
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  // The pad's place counts as a hover too, so moving between buttons with it is heard.
  out.hovered = g.HoveredId ? g.HoveredId : (pad_.connected && !g.NavDisableHighlight ? g.NavId : 0);
  // True only in the frame in which a widget becomes active, so holding a button down counts as
  // one press.
  out.pressed = g.ActiveId != 0 && g.ActiveIdIsJustActivated;
  // Ends the ImGui frame, and the draw data belongs to this context, so both calls come before
  // `current` switches back on return.
  ImGui::Render();
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  return out;
}

}  // namespace horde
