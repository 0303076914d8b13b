/*
 * Draws the scene's controls through Dear ImGui in one full-screen window and turns pointer and
 * pad input into calls on those controls. set_pointer and set_pad_navigation leave their input in
 * Impl; draw takes at most one pointer state from the queue, rebuilds the fonts if the scale has
 * changed, then walks the objects in scene order, drawing and testing each control in the same
 * pass. An open dropdown's list waits until after the walk, so that it lies on top. Positions come
 * from layout_scale and place, which button_at shares, so it finds a button where draw puts it.
 */
#include "ui/UiDrawer.h"

#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <vector>

#include "hooks/SceneHooks.h"
#include "platform/Camera.h"
#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "platform/Ui.h"
#include "render/GraphicsContext.h"
#include "ui/FeedbackOverlay.h"
#include "ui/Screens.h"

namespace horde::ui {

namespace {

constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kDejaVuBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
// Fonts are rasterised at these sizes times the layout scale; text uses the nearest one at or
// above its size, so glyphs are only ever scaled down a little.
constexpr std::array<float, 4> kFontSizes = {20.0f, 32.0f, 56.0f, 100.0f};

// Shown while it and its ancestors run and no canvas on the way up is disabled.
bool shown_object(const SceneObject& o) {
  if (!o.active_in_scene()) return false;
  for (const SceneObject* a = &o; a; a = a->parent()) {
    for (const auto& c : a->components()) {
      // An object with no canvas above it counts as shown here, where shown_on_screen would say it
      // is not.
      if (auto* canvas = dynamic_cast<const Canvas*>(c.get()); canvas && !canvas->enabled) return false;
    }
  }
  return true;
}

ImU32 colour_of(glm::vec3 c, float alpha = 1.0f) {
  return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, alpha));
}

}  // namespace

struct UiDrawer::Impl {
  const render::GraphicsContext* context;
  ImGuiContext* imgui = nullptr;
  std::string font_file;
  // Once false, build_fonts uses the built-in font and does not try the file.
  bool font_found = true;
  float font_scale = 0.0f;  // layout scale the atlas was built for
  std::array<ImFont*, kFontSizes.size()> fonts{};
  const Dropdown* open_dropdown = nullptr;  // compared only, never read: it may have gone
  std::vector<const SceneObject*> drawn_objects;  // scratch of draw(), sorted; kept warm
  // Pointer states not yet shown to Dear ImGui, one per frame: a tap that lands and presses in
  // one event is split into a move, then the press, since ImGui hovers before it presses.
  struct PointerState {
    glm::vec2 position;
    bool down;
  };
  std::deque<PointerState> pending;
  // The state ImGui was last given. A negative x means there is no pointer, which draw() passes on
  // as -FLT_MAX.
  PointerState applied{glm::vec2(-1.0f), false};
  PadNavigation pad;

  // Fills the atlas with one font per entry of kFontSizes: at a scale of 0.5 they are 10, 16, 28
  // and 50 pixels. It has to run before ImGui::NewFrame, because the atlas may not change during a
  // frame, and it leaves the old ImFont pointers invalid, so each slot is set again.
  void build_fonts(float scale) {
    ImGuiIO& io = ImGui::GetIO();
    // Before the backend's first frame it makes the font texture itself.
    const bool rebuild = font_scale > 0.0f;
    if (rebuild) ImGui_ImplOpenGL3_DestroyFontsTexture();
    io.Fonts->Clear();
    // First and last characters in pairs, ended by 0. ImGui keeps this pointer until the atlas is
    // built, so the array is static and outlives the call.
    static const ImWchar ranges[] = {0x0020, 0x00FF, 0x0100, 0x017F, 0x2013, 0x2022, 0};
    for (std::size_t i = 0; i < kFontSizes.size(); ++i) {
      const float px = std::max(8.0f, std::round(kFontSizes[i] * scale));
      ImFont* f = nullptr;
      if (font_found) {
        ImFontConfig config;
        config.OversampleH = 2;
        f = io.Fonts->AddFontFromFileTTF(font_file.c_str(), px, &config, ranges);
      }
      // Also reached when the file gave no font, so that each slot is filled; font_for reads them
      // without a null test.
      if (!f) {
        ImFontConfig config;
        config.SizePixels = px;
        f = io.Fonts->AddFontDefault(&config);
      }
      fonts[i] = f;
    }
    if (rebuild) ImGui_ImplOpenGL3_CreateFontsTexture();
    font_scale = scale;
  }

  ImFont* font_for(float px) const {
    for (ImFont* f : fonts) {
      // Relies on kFontSizes rising. The 2 percent allowance avoids a jump to a much larger font
      // for a tiny excess: at scale 1, 32.5 pixels still takes the 32 font, while 40 takes the 56
      // one. Text beyond the largest font is scaled up from it.
      if (f->FontSize >= px * 0.98f) return f;
    }
    return fonts.back();
  }
};

UiDrawer::UiDrawer(const render::GraphicsContext& context, std::string font_file) : impl_(std::make_unique<Impl>()) {
  Impl& m = *impl_;
  m.context = &context;
  if (font_file.empty()) font_file = std::filesystem::exists(kDejaVuBold) ? kDejaVuBold : kDejaVu;
  m.font_file = font_file;
  std::error_code ec;
  // With an error_code, exists() answers false for a path it cannot query instead of throwing.
  if (!std::filesystem::exists(m.font_file, ec)) {
    std::fprintf(stderr, "horde: font %s not found (install fonts-dejavu-core); using the built-in font\n",
                 m.font_file.c_str());
    m.font_found = false;
  }
  IMGUI_CHECKVERSION();
  // The context has to exist before GetIO, GetStyle and the backend's Init, which all work on the
  // current one.
  m.imgui = ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // the layout comes from the scene, not from a file
  io.LogFilename = nullptr;
  // ImGui leaves the mouse cursor alone. The gamepad flag has an effect only while HasGamepad is
  // set too, and draw() decides that each frame.
  io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange | ImGuiConfigFlags_NavEnableGamepad;
  // The backend puts this line at the head of its shaders, so it has to suit the kind of OpenGL
  // context in use, which must already be current.
  ImGui_ImplOpenGL3_Init(context.api() == render::GlApi::es ? "#version 300 es" : "#version 330 core");

  ImGuiStyle& style = ImGui::GetStyle();
  style.WindowPadding = ImVec2(0, 0);
  style.WindowBorderSize = 0.0f;
  style.FrameBorderSize = 2.0f;
  style.PopupBorderSize = 2.0f;
  auto* c = style.Colors;
  // panel_button takes its fill from these three Button colours, so this is where the idle,
  // hovered and held looks of buttons, dropdowns and list entries are set.
  c[ImGuiCol_Button] = ImVec4(0.10f, 0.12f, 0.10f, 0.88f);
  c[ImGuiCol_ButtonHovered] = ImVec4(0.42f, 0.16f, 0.12f, 0.90f);
  c[ImGuiCol_ButtonActive] = ImVec4(0.62f, 0.20f, 0.14f, 1.00f);
  c[ImGuiCol_Border] = ImVec4(0.85f, 0.82f, 0.70f, 0.85f);
  c[ImGuiCol_Text] = ImVec4(0.96f, 0.94f, 0.88f, 1.00f);
  c[ImGuiCol_FrameBg] = c[ImGuiCol_Button];
  c[ImGuiCol_FrameBgHovered] = c[ImGuiCol_ButtonHovered];
  c[ImGuiCol_FrameBgActive] = c[ImGuiCol_ButtonActive];
  c[ImGuiCol_PopupBg] = ImVec4(0.08f, 0.09f, 0.08f, 0.95f);
  c[ImGuiCol_Header] = ImVec4(0.42f, 0.16f, 0.12f, 0.80f);
  c[ImGuiCol_HeaderHovered] = c[ImGuiCol_ButtonHovered];
  c[ImGuiCol_HeaderActive] = c[ImGuiCol_ButtonActive];
}

UiDrawer::~UiDrawer() {
  // The backend keeps its data in the ImGui context, so it is shut down while that context still
  // exists.
  ImGui_ImplOpenGL3_Shutdown();
  ImGui::DestroyContext(impl_->imgui);
}

void UiDrawer::set_pad_navigation(const PadNavigation& pad) { impl_->pad = pad; }

void UiDrawer::set_pointer(glm::vec2 position, bool down) {
  auto& pending = impl_->pending;
  // Compared with the newest queued state, or with the applied one when nothing waits. From up at
  // (10, 10), a tap at (200, 300) queues that place with the button up and then down, so it takes
  // two draw() calls to arrive. A repeated state adds nothing.
  const Impl::PointerState last = pending.empty() ? impl_->applied : pending.back();
  if (last.position == position && last.down == down) return;
  if (down && !last.down && last.position != position) pending.push_back({position, false});
  pending.push_back({position, down});
  // A stalled frame loop must not make this grow without end: keep the latest states.
  while (pending.size() > 16) pending.pop_front();
}

float UiDrawer::layout_scale(glm::ivec2 size) {
  // Layouts are written for 1920 by 1080, and the smaller ratio wins so that the whole layout
  // fits: both 1280 by 720 and 1280 by 1080 give 0.67. The lower limit keeps the scale above 0,
  // which font_scale uses to mean that no atlas is built yet.
  return std::max(0.05f, std::min(static_cast<float>(size.x) / 1920.0f, static_cast<float>(size.y) / 1080.0f));
}

UiDrawer::PixelRect UiDrawer::place(float x, float y, float width, float height, float anchor_x, float anchor_y,
                                    glm::ivec2 size) {
  const float s = layout_scale(size);
  const glm::vec2 anchor(anchor_x * static_cast<float>(size.x), anchor_y * static_cast<float>(size.y));
  const glm::vec2 extent(width * s, height * s);
  // The anchor names a point of the screen and the same point of the control. At 1920 by 1080, a
  // 200 by 50 control anchored at (1, 1) with offset (-20, -20) has its corner at 1920 - 20 - 200
  // = 1700 and 1080 - 20 - 50 = 1010.
  return {anchor + glm::vec2(x, y) * s - glm::vec2(anchor_x, anchor_y) * extent, extent};
}

UiDrawer::PixelRect UiDrawer::entry_rect(const Dropdown& dropdown, int index, glm::ivec2 size) {
  const auto& rc = dropdown.rect;
  const PixelRect box = place(rc.x, rc.y, rc.width, rc.height, rc.anchor_x, rc.anchor_y, size);
  const float rows = static_cast<float>(dropdown.entries.size());
  // Below the box when the list fits there, else above it.
  const bool below = box.position.y + box.size.y * (1.0f + rows) <= static_cast<float>(size.y);
  const float first = below ? box.position.y + box.size.y : box.position.y - box.size.y * rows;
  return {glm::vec2(box.position.x, first + box.size.y * static_cast<float>(index)), box.size};
}

Button* UiDrawer::button_at(Scene& scene, glm::vec2 point, glm::ivec2 size) {
  Button* hit = nullptr;  // the last drawn is on top
  for (const auto& holder : scene.objects()) {
    if (!holder->find<Button>() || !shown_object(*holder)) continue;
    for (const auto& component : holder->components()) {
      auto* button = dynamic_cast<Button*>(component.get());
      if (!button) continue;
      const auto& rc = button->rect;
      const PixelRect r = place(rc.x, rc.y, rc.width, rc.height, rc.anchor_x, rc.anchor_y, size);
      // The left and top edges belong to the button and the right and bottom ones do not, so a
      // point on the border of two touching buttons hits just one.
      if (point.x >= r.position.x && point.y >= r.position.y && point.x < r.position.x + r.size.x &&
          point.y < r.position.y + r.size.y)
        hit = button;
    }
  }
  return hit;
}

// The runtime's own rule, so that the crosshair and the free pointer always agree.
bool UiDrawer::screen_with_buttons(const Scene& scene) { return screen_with_buttons_up(SceneHooks::of(scene)); }

// In play means that the view camera sits on or below the object tagged Player and no screen with
// buttons is up; without a camera or a player the answer is false. draw() shows the crosshair,
// hurt edges and markers on this condition.
bool UiDrawer::playing(const Scene& scene) {
  const Camera* camera = SceneHooks::of(scene).view_camera();
  if (!camera) return false;
  const SceneObject* player = scene.find_with_tag("Player").try_get();
  if (!player) return false;
  bool under_player = false;
  for (const SceneObject* a = &camera->object(); a; a = a->parent()) under_player = under_player || a == player;
  return under_player && !screen_with_buttons(scene);
}

// Input and fonts go in before NewFrame, the controls are handled between NewFrame and Render, and
// the result is on its way to OpenGL before the return. Calls on the controls are made during the
// walk itself, at the moment ImGui reports the event.
UiFrame UiDrawer::draw(Scene& scene, glm::ivec2 size, float real_dt) {
  Impl& m = *impl_;
  UiFrame result;
  size = glm::max(size, glm::ivec2(1));
  const float s = layout_scale(size);
  // A change within 1 percent keeps the atlas, since rebuilding it rasterises every glyph again:
  // from 1.0, a scale of 1.008 is ignored and 1.02 rebuilds.
  if (std::abs(s - m.font_scale) > 0.01f * m.font_scale || m.font_scale == 0.0f) m.build_fonts(s);

  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(static_cast<float>(size.x), static_cast<float>(size.y));
  io.DisplayFramebufferScale = ImVec2(1.0f, 1.0f);
  // ImGui needs a time step above 0, so a frame with none counts as a sixtieth of a second.
  io.DeltaTime = real_dt > 0.0f ? real_dt : 1.0f / 60.0f;
  // One state per frame lets ImGui see each change. With an empty queue the last state stays, so a
  // held button remains held.
  if (!m.pending.empty()) {
    m.applied = m.pending.front();
    m.pending.pop_front();
  }
  io.MousePos =
      m.applied.position.x < 0.0f ? ImVec2(-FLT_MAX, -FLT_MAX) : ImVec2(m.applied.position.x, m.applied.position.y);
  io.MouseDown[0] = m.applied.down;
  // Without a screen of buttons the pad's inputs are passed as 0, so that playing with the pad
  // does not also work the controls.
  const bool pad_moves = m.pad.connected && screen_with_buttons(scene);
  if (pad_moves)
    io.BackendFlags |= ImGuiBackendFlags_HasGamepad;
  else
    io.BackendFlags &= ~ImGuiBackendFlags_HasGamepad;
  io.NavInputs[ImGuiNavInput_DpadUp] = pad_moves && m.pad.up ? 1.0f : 0.0f;
  io.NavInputs[ImGuiNavInput_DpadDown] = pad_moves && m.pad.down ? 1.0f : 0.0f;
  io.NavInputs[ImGuiNavInput_DpadLeft] = pad_moves && m.pad.left ? 1.0f : 0.0f;
  io.NavInputs[ImGuiNavInput_DpadRight] = pad_moves && m.pad.right ? 1.0f : 0.0f;
  io.NavInputs[ImGuiNavInput_Activate] = pad_moves && m.pad.choose ? 1.0f : 0.0f;

  // On its first call the backend makes its font texture from the atlas, so build_fonts must have
  // run by now.
  ImGui_ImplOpenGL3_NewFrame();
  ImGui::NewFrame();
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(io.DisplaySize);
  ImGui::Begin("##screen", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoMove |
                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
                   ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoFocusOnAppearing);
  // The screen's buttons live in this one window: the pad moves among them once it has focus.
  if (pad_moves && !ImGui::IsWindowFocused()) ImGui::SetWindowFocus();
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const FeedbackState* feedback = SceneHooks::of(scene).feedback();
  const bool in_play = playing(scene);
  // The background list lies beneath the window's own, so the red stays under labels and buttons.
  // The crosshair and markers go into the window's list after the controls and cover them.
  if (feedback && in_play) draw_edges(*ImGui::GetBackgroundDrawList(), *feedback, size, s);

  auto text_at = [&](const std::string& text, const PixelRect& r, float px, ImU32 colour, float align_x) {
    ImFont* font = m.font_for(px);
    const ImVec2 extent = font->CalcTextSizeA(px, FLT_MAX, 0.0f, text.c_str());
    // An align_x of 0 puts the text at the left, 0.5 in the middle and 1 at the right: text 100
    // wide in a rectangle of 300 starts 100 in at 0.5. Vertically it is centred.
    const ImVec2 at(r.position.x + (r.size.x - extent.x) * align_x, r.position.y + (r.size.y - extent.y) * 0.5f);
    // A soft drop shadow keeps light text readable over a bright sky.
    const float o = std::max(1.0f, std::round(px * 0.06f));
    draw->AddText(font, px, ImVec2(at.x + o, at.y + o), IM_COL32(0, 0, 0, 170), text.c_str());
    draw->AddText(font, px, at, colour, text.c_str());
  };

  // A pressable panel: the fill says idle, hovered or held. Not interactive: drawn only (an open
  // dropdown list lies over it and takes the pointer).
  struct Press {
    bool clicked = false, pressed = false, released = false;
  };
  // Read once before the walk, so a dropdown opened in this frame blocks the other controls from
  // the next frame on.
  const bool modal = m.open_dropdown != nullptr;
  // Buttons let the scene show through a little; a dropdown and its open list are read over
  // whatever lies behind them, so they are opaque.
  auto panel_button = [&](const PixelRect& r, const char* id_text, bool lit, bool interactive, bool opaque = false) {
    Press p;
    bool hovered = false, held = false;
    if (interactive) {
      ImGui::SetCursorScreenPos(ImVec2(r.position.x, r.position.y));
      // ImGui does not accept a size of 0, hence the minimum of one pixel. The IsItem queries
      // below speak of the last item submitted, so nothing may come between them and this call.
      p.clicked = ImGui::InvisibleButton(id_text, ImVec2(std::max(r.size.x, 1.0f), std::max(r.size.y, 1.0f)));
      hovered = ImGui::IsItemHovered();
      held = ImGui::IsItemActive();
      p.pressed = ImGui::IsItemActivated();
      p.released = ImGui::IsItemDeactivated();
      result.pointer_over_ui = result.pointer_over_ui || hovered;
    }
    ImVec4 colour = ImGui::GetStyleColorVec4(held               ? ImGuiCol_ButtonActive
                                             : (hovered || lit) ? ImGuiCol_ButtonHovered
                                                                : ImGuiCol_Button);
    if (opaque) colour.w = 1.0f;
    const ImU32 fill = ImGui::ColorConvertFloat4ToU32(colour);
    const ImVec2 a(r.position.x, r.position.y), b(r.position.x + r.size.x, r.position.y + r.size.y);
    draw->AddRectFilled(a, b, fill, 8.0f * s);
    draw->AddRect(a, b, ImGui::GetColorU32(ImGuiCol_Border), 8.0f * s, 0, std::max(1.0f, 2.0f * s));
    return p;
  };
  bool seen_open = false;
  Dropdown* deferred_open = nullptr;

  // The objects that hold something to draw, from what registered itself; drawn in scene order
  // all the same, so that later objects lie over earlier ones.
  const SceneHooks& hooks = SceneHooks::of(scene);
  m.drawn_objects.clear();
  for (const auto* list : {&hooks.ui_labels(), &hooks.ui_controls()})
    for (const Component* c : *list) m.drawn_objects.push_back(&c->object());
  // Sorted by address for the binary search alone. An object with two controls stands in the list
  // twice, which does not disturb the search.
  std::sort(m.drawn_objects.begin(), m.drawn_objects.end());
  int id = 0;
  for (const auto& holder : scene.objects()) {
    SceneObject& o = *holder;
    if (!std::binary_search(m.drawn_objects.begin(), m.drawn_objects.end(), &o)) continue;
    if (!shown_object(o)) continue;
    for (const auto& component : o.components()) {
      // The number keeps controls with the same text, such as "##button", apart. It counts
      // components of shown objects in walk order, so an id stays the same between frames only
      // while the same ones come before it.
      ImGui::PushID(++id);
      if (auto* label = dynamic_cast<HudLabel*>(component.get())) {
        const auto& rc = label->rect;
        const PixelRect r = place(rc.x, rc.y, rc.width, rc.height, rc.anchor_x, rc.anchor_y, size);
        if (!label->text.empty()) text_at(label->text, r, label->font_size * s, colour_of(label->colour), 0.5f);
      } else if (auto* button = dynamic_cast<Button*>(component.get())) {
        const auto& rc = button->rect;
        const PixelRect r = place(rc.x, rc.y, rc.width, rc.height, rc.anchor_x, rc.anchor_y, size);
        const Press p = panel_button(r, "##button", false, !modal);
        if (p.pressed) {
          button->press();
          ++result.operations_queued;
        }
        // ImGui reports a click when the mouse is let go, so in that frame release() goes out
        // before click(). Letting go away from the button gives release() alone.
        if (p.released) {
          button->release();
          ++result.operations_queued;
        }
        if (p.clicked) {
          button->click();
          ++result.operations_queued;
        }
        text_at(button->label, r, std::min(r.size.y * 0.5f, 40.0f * s), ImGui::GetColorU32(ImGuiCol_Text), 0.5f);
      } else if (auto* dropdown = dynamic_cast<Dropdown*>(component.get())) {
        const auto& rc = dropdown->rect;
        const PixelRect r = place(rc.x, rc.y, rc.width, rc.height, rc.anchor_x, rc.anchor_y, size);
        const int count = static_cast<int>(dropdown->entries.size());
        const bool open = m.open_dropdown == dropdown;
        // While a list is open its own box still reacts, so a second click on it closes the list.
        if (panel_button(r, "##dropdown", open, !modal || open, true).clicked) m.open_dropdown = open ? nullptr : dropdown;
        seen_open = seen_open || m.open_dropdown == dropdown;
        // A selection outside the entries, such as -1, shows an empty box.
        const std::string preview = dropdown->selected >= 0 && dropdown->selected < count
                                        ? dropdown->entries[static_cast<std::size_t>(dropdown->selected)]
                                        : "";
        const float px = std::min(r.size.y * 0.5f, 36.0f * s);
        text_at(preview,
                PixelRect{r.position + glm::vec2(14.0f * s, 0.0f), r.size - glm::vec2(r.size.y + 14.0f * s, 0.0f)}, px,
                ImGui::GetColorU32(ImGuiCol_Text), 0.0f);
        // A small triangle says it opens.
        const ImVec2 tip(r.position.x + r.size.x - r.size.y * 0.5f, r.position.y + r.size.y * 0.62f);
        const float w = r.size.y * 0.18f;
        draw->AddTriangleFilled(ImVec2(tip.x - w, tip.y - w), ImVec2(tip.x + w, tip.y - w), tip,
                                ImGui::GetColorU32(ImGuiCol_Text));
        // `open` was read before the click, so the list first appears in the frame after the
        // opening click, and is drawn once more in the frame that closes it.
        if (open) deferred_open = dropdown;
      } else if (auto* slider = dynamic_cast<Slider*>(component.get())) {
        const auto& rc = slider->rect;
        const PixelRect r = place(rc.x, rc.y, rc.width, rc.height, rc.anchor_x, rc.anchor_y, size);
        // Label on the left third, the track on the rest; dragging anywhere on it sets the value.
        const PixelRect label_r{r.position, glm::vec2(r.size.x * 0.35f, r.size.y)};
        const PixelRect track{r.position + glm::vec2(r.size.x * 0.38f, 0.0f), glm::vec2(r.size.x * 0.62f, r.size.y)};
        char text[96];
        // Text that does not fit is cut at 95 bytes.
        std::snprintf(text, sizeof text, "%s %.2f", slider->label.c_str(), slider->value);
        text_at(text, label_r, std::min(r.size.y * 0.5f, 34.0f * s), ImGui::GetColorU32(ImGuiCol_Text), 0.0f);
        if (!modal) {
          ImGui::SetCursorScreenPos(ImVec2(track.position.x, track.position.y));
          ImGui::InvisibleButton("##slider", ImVec2(std::max(track.size.x, 1.0f), std::max(track.size.y, 1.0f)));
          result.pointer_over_ui = result.pointer_over_ui || ImGui::IsItemHovered();
          if (ImGui::IsItemActive()) {
            // The slider stays active while the mouse is held, even off the track, so the share is
            // clamped. With a track 200 wide starting at 500, a pointer at 550 gives 0.25, which
            // on a range from 0 to 8 is 2.
            const float t = std::clamp((io.MousePos.x - track.position.x) / std::max(track.size.x, 1.0f), 0.0f, 1.0f);
            const float v = slider->minimum + t * (slider->maximum - slider->minimum);
            // Holding the pointer still moves nothing and adds nothing to the count.
            if (v != slider->value) {
              slider->move(v);
              ++result.operations_queued;
            }
          }
        }
        const float mid = track.position.y + track.size.y * 0.5f;
        draw->AddRectFilled(ImVec2(track.position.x, mid - 4.0f * s),
                            ImVec2(track.position.x + track.size.x, mid + 4.0f * s),
                            ImGui::GetColorU32(ImGuiCol_Button), 4.0f * s);
        const float span = slider->maximum - slider->minimum;
        // A range of no width puts the knob at the left instead of dividing by 0. A reversed range
        // works too: from 10 down to 0, a value of 10 gives 0 and a value of 0 gives 1. The value
        // is read after the move, so the knob follows within the same frame.
        const float t = span != 0.0f ? std::clamp((slider->value - slider->minimum) / span, 0.0f, 1.0f) : 0.0f;
        draw->AddCircleFilled(ImVec2(track.position.x + t * track.size.x, mid), track.size.y * 0.35f,
                              ImGui::GetColorU32(ImGuiCol_ButtonActive));
        draw->AddCircle(ImVec2(track.position.x + t * track.size.x, mid), track.size.y * 0.35f,
                        ImGui::GetColorU32(ImGuiCol_Border), 0, std::max(1.0f, 2.0f * s));
      }
      ImGui::PopID();
    }
  }

  // The open list goes over everything else; a press anywhere off it closes it.
  if (deferred_open) {
    ImGui::PushID("open list");
    // place is called for the scaled height alone, which gives the entries the same text size as
    // the box's preview.
    const float px = std::min(place(0, 0, 0, deferred_open->rect.height, 0, 0, size).size.y * 0.5f, 36.0f * s);
    bool chose = false;
    for (int i = 0; i < static_cast<int>(deferred_open->entries.size()); ++i) {
      const PixelRect e = entry_rect(*deferred_open, i, size);
      ImGui::PushID(i);
      if (panel_button(e, "##entry", i == deferred_open->selected, true, true).clicked) {
        // Picking the current entry closes the list without a choose() call.
        if (i != deferred_open->selected) {
          deferred_open->choose(i);
          ++result.operations_queued;
        }
        chose = true;
      }
      text_at(deferred_open->entries[static_cast<std::size_t>(i)],
              PixelRect{e.position + glm::vec2(14.0f * s, 0.0f), e.size}, px, ImGui::GetColorU32(ImGuiCol_Text), 0.0f);
      ImGui::PopID();
    }
    ImGui::PopID();
    // Other controls are not interactive while a list is open, so pointer_over_ui is true here
    // just for the box and the entries. A press elsewhere therefore closes the list without
    // working the button beneath it.
    if (chose || (ImGui::IsMouseClicked(0) && !result.pointer_over_ui)) m.open_dropdown = nullptr;
  }
  // Done in the same frame, so the old address is not kept to be matched by a later dropdown
  // placed there.
  if (!seen_open) m.open_dropdown = nullptr;  // its screen went away

  if (in_play) {
    // A plus with a gap at its centre, dark-edged so it shows on sky and floor alike.
    const ImVec2 c(std::round(size.x * 0.5f), std::round(size.y * 0.5f));
    const float gap = std::max(3.0f, 8.0f * s), arm = std::max(6.0f, 22.0f * s), w = std::max(2.0f, 3.0f * s);
    for (int pass = 0; pass < 2; ++pass) {
      const ImU32 colour = pass == 0 ? IM_COL32(0, 0, 0, 160) : IM_COL32(255, 255, 255, 235);
      const float width = pass == 0 ? w + 2.0f : w;
      draw->AddLine(ImVec2(c.x - gap - arm, c.y), ImVec2(c.x - gap, c.y), colour, width);
      draw->AddLine(ImVec2(c.x + gap, c.y), ImVec2(c.x + gap + arm, c.y), colour, width);
      draw->AddLine(ImVec2(c.x, c.y - gap - arm), ImVec2(c.x, c.y - gap), colour, width);
      draw->AddLine(ImVec2(c.x, c.y + gap), ImVec2(c.x, c.y + gap + arm), colour, width);
    }
    draw->AddCircleFilled(c, std::max(1.5f, 2.0f * s), IM_COL32(255, 255, 255, 235));
    if (feedback) draw_markers(*draw, *feedback, size, s);
  }

  // The pad's place counts as a hover too, so moving between buttons with it is heard.
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  // The pointer's item comes first, then the pad's, and 0 means neither. ImGui sets
  // NavDisableHighlight while the mouse is in use, so a place the pad left behind is not reported.
  result.hovered = g.HoveredId ? g.HoveredId : (pad_moves && !g.NavDisableHighlight ? g.NavId : 0);
  ImGui::End();
  ImGui::Render();
  // Render() just completes the draw lists; this call issues them, into whichever framebuffer is
  // bound.
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  return result;
}

// Lets callers ask the same question that draw() and button_at ask, so there is one rule for what
// is shown.
bool UiDrawer::shown(const SceneObject& object) { return shown_object(object); }

}  // namespace horde::ui
