/*
 * Draws the Settings and Mods pages, with category chips on the left and the chosen category's
 * content on the right, and saves after a frame in which a row or the reset changed something. The
 * chips come first and may switch app.page at once, so the right column already shows the new
 * category in the same frame. The two columns pass focus targets through SettingsPageState: the
 * chips use the row id that the right column stored a frame earlier, and the column falls back to
 * the chip id.
 */
#include "launcher/settings/settings_page.h"

#include <imgui_internal.h>

#include "launcher/settings/categories.h"
#include "launcher/settings/row_list.h"
#include "launcher/shell/app.h"
#include "launcher/ui/ui.h"
#include "launcher/updates/updates_page.h"

namespace launcher {
namespace {

using ui::Scaled;

constexpr char kChipItem[] = "##category";

constexpr float kPageMargin = 56;
constexpr float kRightColumn = 300;
constexpr float kContentInset = 68;  // the room of the description above the rows, and of the footer below them
constexpr float kChipWidth = 200, kChipHeight = 46;

constexpr TextStyle kTabTitle{Font::DisplaySemiBold, 44, 0.015f};
constexpr TextStyle kChipLabel{Font::DisplayMedium, 26};
constexpr TextStyle kDescription{Font::Regular, 17};
constexpr TextStyle kFootnote{Font::Regular, 15};
constexpr ButtonStyle kResetButton{.height = 34};

void DrawTabTitle(const Rect& area, const char* title) {
  constexpr float kWidest = 216;
  TextStyle style = kTabTitle;
  // Shrinks a title that is too wide and never enlarges a short one. At a scale of 1, a title 432
  // wide is halved from size 44 to 22.
  style.size *= std::min(1.0f, Scaled(kWidest) / ui::TextWidth(style, title));
  ui::DrawText(style, {area.x0 + Scaled(kPageMargin), area.y0 + Scaled(12)}, color::kBright, title, Scaled(48.4f));
}

void DrawTabFootnote(const Rect& area, const char* footnote) {
  constexpr float kLineStep = 1.5f;
  const float width = Scaled(236);
  // The text is placed from its bottom edge, so a longer translation grows upwards.
  const float top = area.y1 - Scaled(65) - ui::WrappedTextHeight(kFootnote, width, kLineStep, footnote);
  ui::DrawWrappedText(kFootnote, {area.x0 + Scaled(kPageMargin), top}, width, kLineStep, color::kSecondary, footnote);
}

void DrawCategoryChip(const Rect& rect, const char* title, bool current, const ItemBits& bits) {
  const Color other = bits.hovered ? color::kBody : color::kSubtle;
  ui::DrawText(kChipLabel, {rect.x0 + Scaled(18), rect.y0}, current ? color::kBright : other, title, rect.Height());
  if (current) {
    ImGui::GetWindowDrawList()->AddCircleFilled({rect.x0 - Scaled(4), rect.Center().y}, Scaled(4), color::kAccent);
  }
  if (bits.focused) {
    // The label starts at 18, so 26 leaves 8 after its end, as the ring's left edge at 10 leaves 8
    // before it.
    const float right = rect.x0 + Scaled(26) + ui::TextWidth(kChipLabel, title);
    ui::FocusRingAround({rect.x0 + Scaled(10), rect.y0 + Scaled(6), right, rect.y1 - Scaled(6)}, 8);
  }
}

// Right, A or Enter on a chip leads into its category.
void EnterCategoryFromChip(const ItemBits& bits, ImGuiID target) {
  // Zero means that the category had no row to focus when it was last drawn.
  if (target == 0) return;
  const bool movesRight = SubmittedMove() == ImGuiDir_Right;
  // A press counts only while the mouse is idle, so clicking the current chip does not pull the
  // focus into the rows.
  if (movesRight || (bits.pressed && ui::MouseIdle())) ui::RequestFocus(target);
  // Otherwise ImGui would also carry out this move itself and could choose another item.
  if (movesRight) ImGui::NavMoveRequestCancel();
}

void CategoryChips(App& app, const Rect& area) {
  SettingsPageState& state = app.settingsPage;
  // A copy, because GoToPage below changes app.page while the remaining chips are still being
  // compared with the old page.
  const Page shown = app.page;
  std::vector<FocusSection> sections;
  ImVec2 position{area.x0 + Scaled(40), area.y0 + Scaled(112)};
  for (const SettingsCategory& category : OfferedCategories(shown)) {
    const Rect rect = Rect::At(position, {Scaled(kChipWidth), Scaled(kChipHeight)});
    // The chips share one label, so the page number is what makes their ids differ.
    ImGui::PushID(static_cast<int>(category.page));
    const ImGuiID id = ImGui::GetID(kChipItem);
    const ItemBits bits = ui::ItemBehavior(id, rect);
    ImGui::PopID();

    const bool current = category.page == shown;
    DrawCategoryChip(rect, Tr(category.title), current, bits);
    if (current) {
      state.settings_chip_id = id;
      if (ui::FocusedId() == id) EnterCategoryFromChip(bits, state.settings_row_id);
    } else if (bits.pressed || bits.focused) {
      // Focus alone is enough to open a category, so moving along the chips browses them. Passing
      // false leaves the focus on the chip instead of sending it to the new page's default item.
      app.GoToPage(category.page, false);
      state.settings_chip_id = id;
    }
    sections.push_back({id, id});
    position.y = rect.y1;
  }
  app.StepSectionFocus(sections);
}

// True when the reset button is pressed.
bool CategoryFooter(const Rect& column, const SettingsCategory& category) {
  constexpr float kIconSize = 18;
  const float line = ui::Snap(column.y1 - Scaled(60));
  const float middle = line + Scaled(26);
  ui::FillRect({column.x0, line, column.x1, line + ui::Hairline()}, color::kHairline);

  bool pressed = false;
  float noteRight = column.x1;
  if (category.reset != nullptr) {
    const std::string label = category.ResetLabel();
    const float left = column.x1 - ui::ButtonWidth(kResetButton, label);
    // Keeps the button out of keyboard and pad navigation until the end of this block; those
    // players reset with Action::X, which CategoryColumn checks.
    const ui::NoNavigation mouseOnly;
    pressed = ui::Button("##reset", {left, middle - Scaled(kResetButton.height) / 2}, kResetButton, label);
    noteRight = left - Scaled(24);
  }

  ui::DrawIcon(Icon::Check, {column.x0, middle - Scaled(kIconSize) / 2}, kIconSize, color::kMuted, 1.9f);
  const float noteLeft = column.x0 + Scaled(28);
  ui::DrawText(kFootnote, {noteLeft, middle - ui::LineHeight(kFootnote) / 2}, color::kSecondary,
               ui::Ellipsize(kFootnote, Tr(Text::SavedAutomaticallyOnPlay), noteRight - noteLeft));
  return pressed;
}

bool ShortcutPressed(Action action) { return !ui::AnyPopupOpen() && ui::ActionPressed(action); }

void ShowMoreInfo(App& app, const OptionRow& row) {
  app.ShowInfo(Tr(Text::MoreInfo), row.label, row.details.empty() ? row.CurrentHelp() : row.details, row.info_lines);
}

// True when a setting changed.
bool CategoryContent(App& app, const SettingsCategory& category, const Rect& content) {
  // This category and the packs draw their own content and return false, so they never cause
  // SettingsPage to save.
  if (category.page == Page::SettingsUpdates) {
    UpdatesCategory(app, content);
    return false;
  }
  if (category.page == Page::ModsPacks) {
    app.ModPacksCategory(content);
    return false;
  }
  std::vector<OptionRow> rows = category.Rows(app.settings);
  const bool changed = RowList(app, rows, content);
  // Indexing the map adds row 0 for a category without an entry, which is why an empty list must
  // be ruled out first.
  if (!rows.empty() && ShortcutPressed(Action::Y)) ShowMoreInfo(app, rows[app.settingsPage.settings_row[app.page]]);
  return changed;
}

// The right column. True when a setting changed.
bool CategoryColumn(App& app, const Rect& column) {
  const SettingsCategory category = ShownCategory(app.page);
  ui::DrawText(kDescription, {column.x0, column.y0 + Scaled(28)}, color::kSecondary,
               ui::Ellipsize(kDescription, Tr(category.description), column.Width()));

  // Cleared before the content is drawn, so that no key of an earlier category remains when this
  // one has no rows.
  app.settingsPage.settings_row_key.clear();
  const bool changed = CategoryContent(app, category, column.Grown(0, -Scaled(kContentInset)));
  // Must be stored before the fallback below, or Right on a chip would lead back to a chip instead
  // of to a row.
  app.settingsPage.settings_row_id = app.defaultFocusId;
  // Without this the focus would start on the first chip, and so change the category.
  if (app.defaultFocusId == 0) app.defaultFocusId = app.settingsPage.settings_chip_id;

  // The footer stands first because || skips its right side: the other way round, pressing X would
  // leave the footer undrawn for a frame.
  const bool resetAsked = CategoryFooter(column, category) || ShortcutPressed(Action::X);
  if (!resetAsked || category.reset == nullptr) return changed;
  category.reset(app.settings);
  return true;
}

}  // namespace

void App::SettingsPage(const Rect& area) {
  // Replaces a page that has no category to show, so the code below can rely on the value.
  page = ShownCategory(page).page;
  const bool mods = IsModsPage(page);
  DrawTabTitle(area, Tr(mods ? Text::TabMods : Text::TabSettings));
  CategoryChips(*this, area);
  DrawTabFootnote(area, Tr(mods ? Text::ModsAreExperimental : Text::InstrumentsInControlsTab));

  const Rect column{area.x0 + Scaled(kRightColumn), area.y0, area.x1 - Scaled(kPageMargin), area.y1};
  if (!CategoryColumn(*this, column)) return;
  // A row or a reset may have changed the language; the comparison spares every other change a
  // call to SetLanguage.
  if (const Language chosen = UiLanguage(settings.launcher_language); chosen != language) SetLanguage(chosen);
  SaveOptions();
}

}  // namespace launcher
