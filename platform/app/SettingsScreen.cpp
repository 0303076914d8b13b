#include "app/SettingsScreen.h"

#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <filesystem>

#include "render/GraphicsContext.h"
#include "ui/UiDrawer.h"

namespace horde {

namespace {
constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kBoldFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr float kFontSize = 30.0f;        // at 1920 x 1080
constexpr float kButtonFontSize = 36.0f;  // as the scene's own menu buttons
}  // namespace

struct SettingsScreen::Impl {
  ImGuiContext* imgui = nullptr;
  float font_scale = 0.0f;
  ImFont* font = nullptr;
  ImFont* bold = nullptr;

  // Switches to this screen's context for the life of the scope; the UI drawer's comes back.
  struct Current {
    ImGuiContext* previous;
    explicit Current(ImGuiContext* mine) : previous(ImGui::GetCurrentContext()) { ImGui::SetCurrentContext(mine); }
    ~Current() { ImGui::SetCurrentContext(previous); }
  };

  void build_font(float scale) {
    ImGuiIO& io = ImGui::GetIO();
    ImGui_ImplOpenGL3_DestroyFontsTexture();
    io.Fonts->Clear();
    const float px = std::max(10.0f, std::round(kFontSize * scale));
    auto load = [&](const char* file, float size) {
      ImFont* f = std::filesystem::exists(file) ? io.Fonts->AddFontFromFileTTF(file, size) : nullptr;
      if (!f) {
        ImFontConfig config;
        config.SizePixels = size;
        f = io.Fonts->AddFontDefault(&config);
      }
      return f;
    };
    font = load(kFont, px);
    bold = load(kBoldFont, std::max(10.0f, std::round(kButtonFontSize * scale)));
    ImGui_ImplOpenGL3_CreateFontsTexture();
    font_scale = scale;
  }
};

SettingsScreen::SettingsScreen(const render::GraphicsContext& context) : impl_(std::make_unique<Impl>()) {
  ImGuiContext* previous = ImGui::GetCurrentContext();
  impl_->imgui = ImGui::CreateContext();
  ImGui::SetCurrentContext(impl_->imgui);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
  io.ConfigFlags |= ImGuiConfigFlags_NavEnableGamepad;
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

SettingsScreen::~SettingsScreen() {
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(impl_->imgui);
  ImGui_ImplOpenGL3_Shutdown();
  ImGui::DestroyContext(impl_->imgui);
  ImGui::SetCurrentContext(previous == impl_->imgui ? nullptr : previous);
}

ui::UiDrawer::PixelRect SettingsScreen::menu_button_place(glm::ivec2 size) {
  // Between the main menu's own buttons: Start at 0 below the centre, Quit last at 200.
  return ui::UiDrawer::place(0.0f, 100.0f, 320.0f, 72.0f, 0.5f, 0.5f, size);
}

void SettingsScreen::show(Page page) {
  if (page == Page::Settings && page_ != Page::Settings) settings_from_ = page_;
  page_ = page;
}

SettingsScreen::Outcome SettingsScreen::back() {
  Outcome out;
  if (page_ == Page::Settings) {
    page_ = settings_from_;
    out.settings_closed = true;
  } else if (page_ == Page::Pause) {
    page_ = Page::None;
    out.resume = true;
  }
  return out;
}

SettingsScreen::Outcome SettingsScreen::draw(Settings& settings, glm::ivec2 size, glm::vec2 pointer, bool pointer_down,
                                             float real_dt, bool menu_button, bool level) {
  Outcome out;
  shown_.clear();
  if (!open() && !menu_button) return out;
  Impl& m = *impl_;
  Impl::Current current(m.imgui);
  size = glm::max(size, glm::ivec2(1));
  const float s = ui::UiDrawer::layout_scale(size);
  if (m.font_scale == 0.0f || std::abs(s - m.font_scale) > 0.01f * m.font_scale) m.build_font(s);

  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(static_cast<float>(size.x), static_cast<float>(size.y));
  io.DeltaTime = real_dt > 0.0f ? real_dt : 1.0f / 60.0f;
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
  ImGui_ImplOpenGL3_NewFrame();
  ImGui::NewFrame();
  ImGui::PushFont(m.font);
  ImGui::GetStyle().FramePadding = ImVec2(14.0f * s, 10.0f * s);
  ImGui::GetStyle().ItemSpacing = ImVec2(16.0f * s, 14.0f * s);
  ImGui::GetStyle().WindowPadding = ImVec2(36.0f * s, 28.0f * s);
  const ImGuiWindowFlags panel = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                 ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_AlwaysAutoResize;
  const ImVec2 centre(size.x * 0.5f, size.y * 0.5f);
  const float wide = 620.0f * s;

  if (page_ == Page::None && menu_button) {
    const auto r = menu_button_place(size);
    // Dressed as the menu's own buttons beside it; the window is a little larger than the
    // button so that its border is not clipped.
    const float margin = 4.0f;
    ImGui::SetNextWindowPos(ImVec2(r.position.x - margin, r.position.y - margin));
    ImGui::SetNextWindowSize(ImVec2(r.size.x + 2 * margin, r.size.y + 2 * margin));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(margin, margin));
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, std::max(1.0f, 2.0f * s));
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 8.0f * s);
    ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0.10f, 0.12f, 0.10f, 0.88f));
    ImGui::PushStyleColor(ImGuiCol_Border, ImVec4(0.85f, 0.82f, 0.70f, 0.85f));
    ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(0.96f, 0.94f, 0.88f, 1.0f));
    ImGui::PushFont(m.bold);
    ImGui::Begin("##menu-settings", nullptr, panel | ImGuiWindowFlags_NoBackground);
    if (ImGui::Button("Settings", ImVec2(r.size.x, r.size.y))) show(Page::Settings);
    out.pointer_over = ImGui::IsWindowHovered();
    ImGui::End();
    ImGui::PopFont();
    ImGui::PopStyleColor(3);
    ImGui::PopStyleVar(3);
  } else if (page_ == Page::Pause) {
    ImGui::GetBackgroundDrawList()->AddRectFilled(ImVec2(0, 0), io.DisplaySize, IM_COL32(0, 0, 0, 110));
    ImGui::SetNextWindowPos(centre, ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::Begin("##pause", nullptr, panel);
    shown_.clear();
    const auto pause_button = [this](const char* label, ImVec2 size) {
      const bool pressed = ImGui::Button(label, size);
      const ImVec2 at = ImGui::GetItemRectMin(), extent = ImGui::GetItemRectSize();
      shown_.push_back({label, {at.x, at.y}, {extent.x, extent.y}, ImGui::IsItemHovered()});
      return pressed;
    };
    ImGui::TextUnformatted("Paused");
    ImGui::Separator();
    if (pause_button("Resume", ImVec2(wide * 0.6f, 0))) {
      page_ = Page::None;
      out.resume = true;
    }
    if (pause_button("Settings", ImVec2(wide * 0.6f, 0))) show(Page::Settings);
    // After Settings, so the controls above keep their places.
    if (level) {
      // The level's own Restart and main-menu operations, as its game-over buttons call them.
      if (pause_button("Restart", ImVec2(wide * 0.6f, 0))) {
        page_ = Page::None;
        out.restart = true;
      }
      if (pause_button("Main menu", ImVec2(wide * 0.6f, 0))) {
        page_ = Page::None;
        out.main_menu = true;
      }
    }
    if (pause_button("Quit the game", ImVec2(wide * 0.6f, 0))) out.quit = true;
    out.pointer_over = ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);
    ImGui::End();
  } else if (page_ == Page::Settings) {
    ImGui::GetBackgroundDrawList()->AddRectFilled(ImVec2(0, 0), io.DisplaySize, IM_COL32(0, 0, 0, 110));
    ImGui::SetNextWindowPos(centre, ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::Begin("##settings", nullptr, panel);
    ImGui::TextUnformatted("Settings");
    ImGui::Separator();
    ImGui::PushItemWidth(wide * 0.5f);
    bool changed = false;
    changed |= ImGui::SliderFloat("Mouse sensitivity", &settings.mouse_sensitivity, Settings::kMinSensitivity,
                                  Settings::kMaxSensitivity, "%.2f", ImGuiSliderFlags_Logarithmic);
    changed |= ImGui::Checkbox("Invert look", &settings.invert_look);
    changed |= ImGui::Checkbox("Scoped sensitivity", &settings.scoped_sensitivity);
    changed |= ImGui::SliderFloat("Field of view", &settings.field_of_view, Settings::kMinFieldOfView,
                                  Settings::kMaxFieldOfView, "%.0f deg");
    changed |= ImGui::SliderFloat("Master volume", &settings.master_volume, 0.0f, 1.0f, "%.2f");
    changed |= ImGui::SliderFloat("Music volume", &settings.music_volume, 0.0f, 1.0f, "%.2f");
    changed |= ImGui::SliderFloat("Effects volume", &settings.effects_volume, 0.0f, 1.0f, "%.2f");
    changed |= ImGui::Checkbox("Fullscreen (F11)", &settings.fullscreen);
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
    ImGui::PopItemWidth();
    ImGui::Separator();
    if (ImGui::Button("Back", ImVec2(wide * 0.4f, 0))) {
      const Outcome b = back();
      out.settings_closed = b.settings_closed;
    }
    out.settings_changed = changed;
    out.pointer_over = ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);
    ImGui::End();
  }

  ImGui::PopFont();
  ImGui::Render();
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  return out;
}

}  // namespace horde
