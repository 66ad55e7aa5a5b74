// One frame of the launcher's window, and the input that belongs to no page.

#include <SDL3/SDL_events.h>
#include <imgui_internal.h>

#include <algorithm>
#include <numbers>
#include <utility>

#include "launcher/shell/app.h"
#include "launcher/shell/page_frame.h"
#include "launcher/ui/ui.h"

namespace launcher {
namespace {

// PlaceDefaultFocus lets this many calls pass without a target. The 31st drops the request, so a
// page that offers nothing to focus does not keep it pending.
constexpr int kMostFocusWaitFrames = 30;

// The caller draws into the window and must close it with ImGui::End. The style object lives only
// until this function returns, so it spans Begin but not the items drawn afterwards.
void BeginFullWindow(const char* name, ImVec2 size, ImGuiWindowFlags flags) {
  ImGui::SetNextWindowPos(WindowRect(size).Min());
  ImGui::SetNextWindowSize(size);
  const BareWindowStyle style;
  ImGui::Begin(name, nullptr, kBareWindowFlags | flags);
}

void DrawStartingSpinner(ImVec2 center, float radius) {
  constexpr float kRadiansPerSecond = 5, kArcRadians = 1.9f;
  ImDrawList* list = ImGui::GetWindowDrawList();
  const float thickness = ui::Scaled(3);
  list->PathArcTo(center, radius, 0, 2 * std::numbers::pi_v<float>, 48);
  list->PathStroke(color::kTrack, 0, thickness);
  // ImGui's time is a double, and the remainder is taken before narrowing to float, so the motion
  // stays smooth however long the launcher runs. At 5 radians per second one turn takes about 1.26
  // seconds.
  const auto angle = static_cast<float>(std::fmod(kRadiansPerSecond * ImGui::GetTime(), 2 * std::numbers::pi));
  list->PathArcTo(center, radius, angle, angle + kArcRadians, 24);
  list->PathStroke(color::kAccent, 0, thickness);
}

void StartingOverlay(ImVec2 size) {
  constexpr TextStyle kStyle{Font::SemiBold, 18};
  BeginFullWindow("##starting", size, ImGuiWindowFlags_NoInputs);
  const Rect window = WindowRect(size);
  ui::FillRect(window, ui::WithAlpha(color::kBackdrop, 0.88f));

  // The spinner sits 28 units above the middle to leave room for the text, whose top lies 18 + 22
  // = 40 units below the spinner's centre.
  const ImVec2 center = window.Center() - ImVec2{0, ui::Scaled(28)};
  const float radius = ui::Scaled(18);
  DrawStartingSpinner(center, radius);
  const char* text = Tr(Text::StartingGame);
  ui::DrawText(kStyle, ui::Snap(center + ImVec2{-ui::TextWidth(kStyle, text) / 2, radius + ui::Scaled(22)}),
               color::kBright, text);
  ImGui::End();
}

// Enter belongs to the focused item only while the navigation cursor shows.
bool EnterWithoutCursor() {
  // The false arguments turn key repeat off, so an Enter that is held down counts once.
  return !GImGui->NavCursorVisible &&
         (ImGui::IsKeyPressed(ImGuiKey_Enter, false) || ImGui::IsKeyPressed(ImGuiKey_KeypadEnter, false));
}

}  // namespace

// The fade needs the pageArea that DrawPageInFrame sets, so it comes after the window. While a
// game runs the starting overlay is the last thing drawn, with neither fade nor focus ring.
void App::Frame(ImVec2 size) {
  LauncherWindow(size);
  if (gameRunning) return;
  ui::DrawPageFade(pageArea, color::kBackdrop);
  ui::DrawFocusRing();
}

// The input tracker sees every event first, even one that is then captured. A file drop always
// counts as handled, also when it carries no path; for other events CaptureEvent decides.
bool App::HandleEvent(const SDL_Event& event) {
  input.Observe(event);
  if (event.type != SDL_EVENT_DROP_FILE) return CaptureEvent(event);
  if (event.drop.data) FileDropped(event.drop.data);
  return true;
}

void App::LauncherWindow(ImVec2 size) {
  // RunShortcut sets this flag after the page has been drawn. Waiting for the next frame lets the
  // new section fill defaultFocusId before PlaceDefaultFocus uses it.
  if (std::exchange(defaultFocusNextFrame, false)) wantDefaultFocus = true;
  GImGui->ConfigNavWindowingWithGamepad = false;
  // A tap of X or Alt would send the focus to a menu bar that there is not, and so out of a scroll area.
  GImGui->NavWindowingToggleLayer = false;
  input.ApplyGlyphs();
  PollFeatures();

  BeginFullWindow("##launcher", size, ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoBringToFrontOnFocus);
  if (firstRun) {
    // Only ages the focus request: one that nothing takes would keep the launcher busy for ever.
    ui::BeginFrameFocus();
    FirstRunPage(size);
    ui::EndFrameFocus();
    ImGui::End();
    DrawConfirmDialog(size);
    return;
  }

  if (!profilesLoaded) ReloadProfiles();
  // Drawing or a shortcut may change the page, while defaultFocusId still names an item of the
  // page just drawn. The request then waits for a frame that begins and ends on the same page.
  const Page drawnPage = page;
  DrawPageInFrame(size);
  RouteBetweenHeaderAndPage();
  HandleShortcuts();
  if (wantDefaultFocus && page == drawnPage) PlaceDefaultFocus();
  // The dialogs and the overlay are windows of their own, so they are begun only after this one
  // has ended.
  ImGui::End();

  DrawFeatureDialogs(size);
  DrawInfoDialog(size);
  DrawConfirmDialog(size);
  // A profile dialog holds back only the start of a game; other requests stay as they are.
  if (profileDialogMode != ProfileDialogMode::None && request == Request::Play) request = Request::None;
  if (gameRunning) StartingOverlay(size);
}

void App::DrawPageInFrame(ImVec2 size) {
  if (page == Page::Play) {
    DrawBackdrop(size, 0);
  } else {
    DrawPageBackdrop(size);
  }
  pageArea = PageRect(size);
  // Without a previous group there is nothing to fade from, and a change between pages of one
  // group does not fade either.
  if (const auto previous = std::exchange(drawnGroup_, PageGroup(page)); previous && previous != drawnGroup_) {
    ui::StartPageFade();
  }

  // Both ids are gathered anew in each frame while the page draws, so an item that is gone cannot
  // stay a target. Header and footer come after EndFrameFocus, which keeps their items from
  // becoming the fallback for a page that names no default.
  defaultFocusId = backFocusId = 0;
  ui::BeginFrameFocus();
  DrawPage();
  FinishControlsFrame();
  const ImGuiID firstItem = ui::EndFrameFocus();
  if (defaultFocusId == 0) defaultFocusId = firstItem;
  HeaderAndFooter(size);
}

// ImGui moves only to items that lie in line with the focused one; between header and page there often is none.
void App::RouteBetweenHeaderAndPage() {
  const ImGuiContext& g = *GImGui;
  // Steps in only when ImGui is looking for a target in this frame and has found none, so this
  // must run after page and header have submitted their items. A result of ImGui's own always
  // wins.
  if (!g.NavMoveScoringItems || g.NavMoveResultLocal.ID || g.NavMoveResultLocalVisible.ID || g.NavMoveResultOther.ID ||
      ui::AnyPopupOpen()) {
    return;
  }
  const bool inHeader = std::ranges::count(headerItems, g.NavId) != 0;
  const ImGuiID target = inHeader ? defaultFocusId : headerFocusId;
  // Down leaves the header for the page's default item, and Up leaves anything else for the
  // header. Left and Right are not rerouted.
  if (target == 0 || g.NavMoveDir != (inHeader ? ImGuiDir_Down : ImGuiDir_Up)) return;
  ui::RequestFocus(target);
  ImGui::NavMoveRequestCancel();
}

// Moves Up and Down between sections of two items each and keeps the side. With sections {1, 2}
// and {3, 4}, Down from 2 goes to 4, and Up from 2 goes to the header. Returns true when it has
// dealt with the move, false when ImGui should go on with it.
bool App::StepSectionFocus(std::span<const FocusSection> sections) const {
  const ImGuiContext& g = *GImGui;
  const bool up = g.NavMoveDir == ImGuiDir_Up;
  if (!g.NavMoveSubmitted || (!up && g.NavMoveDir != ImGuiDir_Down) || g.NavId == 0) return false;
  // Page Down and End search upwards from further down: their direction is not the player's.
  if (g.NavMoveFlags & (ImGuiNavMoveFlags_IsPageMove | ImGuiNavMoveFlags_ScrollToEdgeY)) return false;
  const auto current = std::ranges::find_if(
      sections, [&](const FocusSection& section) { return section.first == g.NavId || section.second == g.NavId; });
  if (current == sections.end()) return false;

  const auto side = current->first == g.NavId ? &FocusSection::first : &FocusSection::second;
  ImGuiID target = 0;
  if (up) {
    target = current == sections.begin() ? headerFocusId : current[-1].*side;
  } else if (current + 1 != sections.end()) {
    target = current[1].*side;
  }
  // With no target, as for Down in the last section, the focus stays put. The move is cancelled
  // all the same, or ImGui would pick an item by position.
  if (target != 0) ui::RequestFocus(target);
  ImGui::NavMoveRequestCancel();
  return true;
}

void App::HandleShortcuts() {
  if (!ui::AnyPadButtonDown()) capture.waitForPadRelease = false;
  // The press that closed a popup in the last frame must not act again here.
  const bool popupOpen = ui::AnyPopupOpen();
  // The exchange runs on each call, even when no shortcut may act, so the remembered state is
  // exactly one call old.
  const bool popupWasOpen = std::exchange(popupWasOpen_, popupOpen);
  if (!popupOpen && !popupWasOpen && !capture.OwnsInput()) RunShortcut();
}

// At most one shortcut acts per frame, and the earlier branch wins: LB before RB, and both before
// Start, View and B.
void App::RunShortcut() {
  const int step = ui::ActionPressed(Action::LB) ? -1 : ui::ActionPressed(Action::RB) ? 1 : 0;
  // The profile page has two sections, so either shoulder button toggles between them instead of
  // changing the page.
  if (step != 0 && page == Page::Profile) {
    profileSection = profileSection == ProfileSection::Summary ? ProfileSection::Games : ProfileSection::Summary;
    defaultFocusNextFrame = true;
  } else if (step != 0) {
    StepPage(step);
  } else if (ImGui::IsKeyPressed(ImGuiKey_GamepadStart, false) || (page == Page::Play && EnterWithoutCursor())) {
    request = Request::Play;
  } else if (ui::ActionPressed(Action::View)) {
    GoToProfiles(true);
  } else if (ui::ActionPressed(Action::B)) {
    GoBack();
  }
}

// Goes back one stage per press: it ends editing first, then moves the focus to the page's back
// item, and only when the focus is already there, or no such item exists, leaves the page. On the
// play page that last stage asks whether to quit.
void App::GoBack() {
  if (ui::AnyEditing()) {
    ui::SetEditing(0);
  } else if (backFocusId != 0 && backFocusId != ui::FocusedId()) {
    ui::RequestFocus(backFocusId);
    ImGui::SetNavCursorVisible(true);
  } else if (page == Page::Play) {
    AskQuit();
  } else {
    if (page == Page::ProfileGame) profileSection = ProfileSection::Games;
    GoToPage(BackPage(), true);
  }
}

void App::PlaceDefaultFocus() {
  if (defaultFocusId != 0) {
    // Read once before the focus moves, so that the request and the cursor's visibility agree.
    const bool showCursor = ShowsCursor();
    ui::RequestFocus(defaultFocusId, showCursor);
    ImGui::SetNavCursorVisible(showCursor);
  } else if (++focusWaitFrames_ <= kMostFocusWaitFrames) {
    return;
  }
  // Reached both when the focus was placed and when waiting was given up, so the next request
  // starts with a full count.
  wantDefaultFocus = false;
  focusWaitFrames_ = 0;
}

}  // namespace launcher
