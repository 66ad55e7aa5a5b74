/*
 * Divides the launcher window into header, page and footer and draws what surrounds a page:
 * background art, the two strips and the title image. The rectangles all start from WindowRect,
 * which adds the main viewport's position, so they are in screen coordinates. The page borrows its
 * edges from the header and from AboveFooter, so the areas meet exactly. HeaderAndFooter gathers
 * the facts once and gives both strips the same ones.
 */
#include "launcher/shell/page_frame.h"

#include "launcher/shell/app.h"
#include "launcher/ui/ui.h"

namespace launcher {
namespace {

constexpr float kHeaderHeight = 72;
constexpr float kFooterHeight = 52;

constexpr int kArtSlot = 0;
constexpr ImVec2 kArtFocus{0.75f, 0.3f};
constexpr float kArtOpacityBehindPages = 0.04f;
constexpr Color kBackdropDim = 0xFF110C05;

constexpr ImGuiWindowFlags kStripFlags =
    ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoBackground;

void DrawArt(ImVec2 size, float opacity) {
  ui::FillRect(WindowRect(size), color::kBackdrop);
  ui::DrawBackgroundArt(kArtSlot, WindowRect(size), kArtFocus, 0, 0, opacity);
}

// The result of BeginChild is ignored because ImGui wants EndChild after it in either case; the
// caller must make that call.
void BeginStrip(const char* id, const Rect& rect, ImGuiChildFlags childFlags, ImGuiWindowFlags flags) {
  ImGui::SetCursorScreenPos(rect.Min());
  ImGui::BeginChild(id, rect.Size(), childFlags, kStripFlags | flags);
}

}  // namespace

Rect WindowRect(ImVec2 size) { return Rect::At(ImGui::GetMainViewport()->Pos, size); }

Rect HeaderRect(ImVec2 size) { return WindowRect({size.x, ui::Snap(ui::Scaled(kHeaderHeight))}); }

Rect AboveFooter(ImVec2 size) { return WindowRect({size.x, size.y - ui::Snap(ui::Scaled(kFooterHeight))}); }

Rect PageRect(ImVec2 size) {
  Rect page = AboveFooter(size);
  page.y0 = HeaderRect(size).y1;
  return page;
}

// At scale 1, a window 720 high has its footer from 668 to 720, and the page ends at 668.
Rect FooterRect(ImVec2 size) {
  Rect footer = WindowRect(size);
  footer.y0 = AboveFooter(size).y1;
  return footer;
}

BareWindowStyle::BareWindowStyle() {
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2{});
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0);
}

// The count must equal the pushes in the constructor, or the style stack is left unbalanced.
BareWindowStyle::~BareWindowStyle() { ImGui::PopStyleVar(3); }

void App::DrawBackdrop(ImVec2 size, float dimming) const {
  DrawArt(size, 1);
  if (dimming > 0) ui::FillRect(WindowRect(size), ui::WithAlpha(kBackdropDim, dimming));
}

void App::DrawPageBackdrop(ImVec2 size) const { DrawArt(size, kArtOpacityBehindPages); }

void App::HeaderAndFooter(ImVec2 size) {
  const FrameFacts facts = Facts();
  headerItems.clear();
  BeginStrip("##header", HeaderRect(size), ImGuiChildFlags_NavFlattened, 0);
  DrawHeader(*this, facts, HeaderRect(size));
  ImGui::EndChild();

  BeginStrip("##footer", FooterRect(size), 0, ImGuiWindowFlags_NoInputs);
  DrawFooter(FooterRect(size), FooterHints(*this, facts));
  ImGui::EndChild();
}

// Opens no strip of its own, so it draws into whichever ImGui window is current.
void App::RedrawFooter(ImVec2 size) const { DrawFooter(FooterRect(size), FooterHints(*this, Facts())); }

void App::DrawTitleImage(const Rect& rect, float iconSize) const {
  constexpr float kRounding = 8;
  if (titleTexture) {
    ui::DrawTextureRounded(titleTexture.get(), rect, kRounding);
    ui::StrokeRect(rect, ui::WithAlpha(color::kBright, 0.08f), kRounding);
  } else {
    // DrawIcon takes the unscaled size but a position in pixels, so only the offset is scaled
    // here.
    const float half = ui::Scaled(iconSize) / 2;
    ui::FillRect(rect, color::kAccent, kRounding);
    ui::DrawIcon(Icon::Emblem, rect.Center() - ImVec2{half, half}, iconSize, color::kOnAccent);
  }
}

}  // namespace launcher
