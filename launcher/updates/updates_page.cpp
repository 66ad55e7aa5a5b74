/*
 * Draws the Updates category from the top down and acts on what was pressed in the same pass.
 * UpdatesColumn keeps the rectangle that is still free; each part draws at its top and moves that
 * edge down, so the order of the calls is both the layout and the order of the focus items.
 * RouteFocus has to follow the last part, because it works on the items collected so far.
 */
#include "launcher/updates/updates_page.h"

#include <imgui_internal.h>

#include <algorithm>

#include "launcher/settings/row_list.h"
#include "launcher/shell/app.h"
#include "launcher/shell/product.h"
#include "launcher/texts/dates.h"
#include "launcher/ui/ui.h"
#include "launcher/updates/release_history.h"
#include "launcher/updates/status_card.h"
#include "platform/clock.h"

namespace launcher {
namespace {

using ui::Scaled;

constexpr TextStyle kTitle{Font::DisplaySemiBold, 30, 0.015f};
constexpr TextStyle kSubtitle{Font::Regular, 14};
constexpr TextStyle kRowLabel{Font::Medium, 18};
constexpr TextStyle kSeeAll{Font::SemiBold, 16};

constexpr float kRowHeight = 52, kRowInset = 20;

std::string LastCheckText(const App& app) {
  const int64_t time = app.settings.launcher_last_update_check;
  // Zero or less stands for no check yet.
  if (time <= 0) return Tr(Text::Never);
  return FormatDate(FileTimeFromUnix(time), app.language) + platform::FormatLocalTime(time, " %H:%M");
}

// Lays the category's parts out from the top down, and collects their focusable items.
class UpdatesColumn {
 public:
  UpdatesColumn(App& app, const Rect& area) : app_(app), rest_(area) {}

  void Header() {
    constexpr float kIconSize = 22, kTitleInset = 38;
    const float titleHeight = ui::LineHeight(kTitle);
    rest_.y0 += Scaled(12);
    // The offset centres the icon on the title's line: at a scale of 1, a line of 40 and an icon
    // of 22 give 9.
    ui::DrawIcon(Icon::Reload, {rest_.x0, rest_.y0 + (titleHeight - Scaled(kIconSize)) / 2}, kIconSize,
                 color::kSecondary, 1.9f);
    ui::DrawText(
        kTitle, {rest_.x0 + Scaled(kTitleInset), rest_.y0}, color::kBright,
        ui::Ellipsize(kTitle, Format(Text::GameVersion, kReleaseVersion), rest_.Width() - Scaled(kTitleInset)));
    rest_.y0 += titleHeight + Scaled(4);
    const std::string subtitle = Format(Text::LauncherLastCheck, kLauncherVersion, LastCheckText(app_));
    ui::DrawText(kSubtitle, rest_.Min(), color::kSecondary, ui::Ellipsize(kSubtitle, subtitle, rest_.Width()));
    rest_.y0 += ui::LineHeight(kSubtitle) + Scaled(22);
  }

  void Card() {
    rest_.y0 += UpdateStatusCard(app_, rest_.Min(), rest_.Width()) + Scaled(12);
    // Without an update URL the card's button is no focus stop.
    if (!app_.updateUrl.empty()) AddItem(kUpdateButtonItem);
  }

  // The mouse has to hit the switch; the keyboard and the pad press the whole row. True when the value changed.
  bool Option(const char* id, Text label, bool& value) {
    // The 112 units taken off keep a long label clear of the switch.
    const auto [rect, bits] = Row(id, ui::Ellipsize(kRowLabel, Tr(label), rest_.Width() - Scaled(112)));
    const ImVec2 size{Scaled(ui::kToggleWidth), Scaled(ui::kToggleHeight)};
    const Rect toggle = Rect::At({rect.x1 - Scaled(kRowInset) - size.x, rect.Center().y - size.y / 2}, size);
    const Rect hitArea = toggle.Grown(Scaled(8));
    const ImGuiIO& io = ImGui::GetIO();
    // The press comes from the whole row. With the mouse in use it counts only if the click began
    // in the grown area around the switch, wherever the pointer is by now.
    const bool flipped =
        bits.pressed && (ui::MouseIdle() || hitArea.Contains(io.MouseClickedPos[ImGuiMouseButton_Left]));
    // Flipped before drawing, so that the switch shows its new state in this very frame.
    if (flipped) value = !value;
    ui::DrawToggle(toggle.Min(), value, true, false, bits.hovered && hitArea.Contains(io.MousePos));
    return flipped;
  }

  // True when pressed.
  bool ReleaseNotesRow() {
    const auto [rect, bits] = Row("##release_notes", Tr(Text::ReleaseNotes));
    const float x = rect.x1 - Scaled(kRowInset) - ui::TextWidth(kSeeAll, Tr(Text::SeeAll));
    ui::DrawText(kSeeAll, {x, rect.y0}, color::kBright, Tr(Text::SeeAll), rect.Height());
    return bits.pressed;
  }

  // Up and Down stay among the items; Left and B lead back to the list of categories.
  void RouteFocus() const {
    app_.StepSectionFocus(items_);
    // front() needs at least one item; the release notes row, which is added without any
    // condition, provides it.
    app_.defaultFocusId = items_.front().first;
    // With the focus outside this column, Left and the way back are none of its business.
    if (std::ranges::count(items_, ui::FocusedId(), &FocusSection::first) == 0) return;
    app_.backFocusId = app_.settingsPage.settings_chip_id;
    if (SubmittedMove() == ImGuiDir_Left) {
      // ImGui's own move is cancelled first, so that it does not compete with the focus requested
      // here.
      ImGui::NavMoveRequestCancel();
      ui::RequestFocus(app_.backFocusId);
    }
  }

 private:
  // GetID depends on ImGui's current ID stack, so an item has to be added under the same stack as
  // it is drawn with.
  void AddItem(const char* id) { items_.push_back({ImGui::GetID(id), ImGui::GetID(id)}); }

  // Draws the background and label of a full-width row, registers it for focus and uses up its
  // height. The returned rectangle lets the caller draw its own part at the right.
  std::pair<Rect, ItemBits> Row(const char* id, std::string_view label) {
    const Rect rect = Rect::At(rest_.Min(), {rest_.Width(), Scaled(kRowHeight)});
    const float left = rect.x0 + Scaled(kRowInset);
    const ItemBits bits = ui::Item(id, rect);
    if (bits.focused) {
      ui::FocusHighlight(rect, 12);
    } else {
      if (bits.hovered) ui::FillRect(rect, ui::WithAlpha(color::kWhite, 0.03f), 8);
      ui::FillRect({left, rect.y1 - ui::Hairline(), rect.x1, rect.y1}, color::kHairline);
    }
    ui::DrawText(kRowLabel, {left, rect.y0}, bits.focused ? color::kBright : color::kBody, label, rect.Height());
    AddItem(id);
    rest_.y0 = rect.y1;
    return {rect, bits};
  }

  App& app_;
  Rect rest_;
  std::vector<FocusSection> items_;
};

void ShowReleaseNotes(App& app) {
  app.ShowInfo(Tr(Text::UpdatesTitle), Tr(Text::ReleaseNotes), {});
  // The callback keeps a reference to `app`, so `app` has to outlive the dialog's use of it.
  app.infoDialog.releaseHistory = [&app](ImVec2 position, float width) { return ReleaseHistory(app, position, width); };
}

}  // namespace

void UpdatesCategory(App& app, const Rect& area) {
  UpdatesColumn column(app, area);
  column.Header();
  column.Card();
  bool changed = false;
  if (!app.updateUrl.empty()) {
    // With `|=` both rows are drawn in each frame; a short-circuiting `||` would leave out the
    // second one whenever the first had changed.
    changed |= column.Option("##check_on_start", Text::CheckOnOpening, app.settings.launcher_check_updates);
    changed |= column.Option("##beta_updates", Text::BetaVersions, app.settings.launcher_beta_updates);
  }
  const bool notesAsked = column.ReleaseNotesRow();
  column.RouteFocus();

  // The Y button works without the row being focused, but not while a popup is open.
  if (notesAsked || (!ui::AnyPopupOpen() && ui::ActionPressed(Action::Y))) ShowReleaseNotes(app);
  if (changed) app.SaveOptions();
}

}  // namespace launcher
