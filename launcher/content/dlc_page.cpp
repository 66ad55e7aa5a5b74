// The DLC page: the player's folder on the left, and what was found on the right.

#include "launcher/content/dlc_page.h"

#include <imgui_internal.h>

#include "launcher/content/dlc_files.h"
#include "launcher/content/dlc_list_view.h"
#include "launcher/content/size_texts.h"
#include "launcher/content/status_row.h"
#include "launcher/shell/app.h"
#include "launcher/shell/page_frame.h"
#include "launcher/texts/option_texts.h"
#include "platform/file_system.h"

namespace launcher {
namespace {

using ui::Scaled;

// Page measures are in unscaled units and go through Scaled where they are used.
constexpr float kPageMargin = 56;
constexpr float kColumnsTop = 124;
constexpr char kEllipsis[] = "…";

constexpr TextStyle kHeading{Font::DisplayMedium, 26, 0.015f};
constexpr TextStyle kBody{Font::Regular, 15};

constexpr char kChooseId[] = "##dlc_choose";
constexpr char kOpenId[] = "##dlc_open";
constexpr char kRemoveCopiesId[] = "##dlc_remove_copies";

// The left column, drawn from the top down.
class FolderColumn {
 public:
  // y_ begins at the top of the area, where the heading is drawn.
  FolderColumn(App& app, const Rect& area) : app_(app), dlc_(app.dlc), area_(area), y_(area.y0) {}

  // Each part starts at the y_ that the one before it left, so the order of calls is the order on
  // the page. DrawButtons is the exception: it hangs from the bottom of the area.
  void Draw() {
    ui::DrawText(kHeading, area_.Min(), color::kBright, Tr(Text::DlcFolder));
    y_ += ui::LineHeight(kHeading) + Scaled(12);
    y_ += ui::DrawWrappedText(kBody, {area_.x0, y_}, area_.Width(), 1.5f, color::kSecondary, Tr(Text::DlcFolderHelp));
    y_ += Scaled(22);
    // Assigned, not added: both branches return a bottom edge, while DrawWrappedText returns a
    // height. During a scan the status row is shown even when no folder is set.
    y_ = dlc_.Scanning() || FolderSet() ? DrawStatusRow(FolderStatus(), {area_.x0, y_}, area_.Width()) : DrawDropZone();
    y_ += Scaled(14);
    DrawDropTip();
    DrawCopiesNotice();
    DrawButtons();
    LeadRightIntoList();
  }

 private:
  bool FolderSet() const { return !dlc_.Library().folder.empty(); }

  // Returns its bottom.
  float DrawDropZone() const {
    constexpr TextStyle kInvitation{Font::SemiBold, 16};
    constexpr float kIconSize = 24;
    // The frame has a fixed height, so the icon at 22 and the text at 56 are placed from its top.
    const Rect zone{area_.x0, y_, area_.x1, y_ + Scaled(112)};
    ui::DashedRect(zone, color::kBorder, 14, 6, 4);
    ui::DrawIcon(Icon::Upload, {zone.Center().x - Scaled(kIconSize) / 2, y_ + Scaled(22)}, kIconSize, color::kSecondary,
                 1.75f);
    // The text is centred, so cutting it to the width less 32 leaves at least 16 at each side.
    ui::DrawCentredText(kInvitation, {zone.Center().x, y_ + Scaled(56)}, color::kBright,
                        ui::Ellipsize(kInvitation, Tr(Text::DropFolderHere), zone.Width() - Scaled(32)));
    return zone.y1;
  }

  StatusRow FolderStatus() const {
    const DlcLibrary& library = dlc_.Library();
    // With no folder set, Draw comes here only during a scan; the row then names DlcLibraryFolder.
    const std::string folder = platform::ToUtf8(FolderSet() ? library.folder : DlcLibraryFolder(app_.launcherFolder));
    const std::string title =
        ui::ShortenInTheMiddle(StatusRow::kTitle, folder, area_.Width() - Scaled(StatusRow::kTextIndent));
    // The order of the cases matters. A running scan hides the results, and a folder that can't be
    // reached is reported as that, not as one without packages.
    if (dlc_.Scanning()) return {.title = title, .status = Tr(Text::SearchingForPackages)};
    if (!library.folderAvailable) {
      return {Icon::Alert, color::kSoftDanger, title, Tr(Text::DlcFolderUnavailable), color::kSoftDanger};
    }
    if (library.packages.empty()) return {Icon::Alert, color::kSecondary, title, Tr(Text::NoPackagesFound)};
    // The first number counts every package in the library, the second those for this game.
    return {Icon::Check, color::kSuccess, title,
            Format(Text::PackagesForThisGame, library.packages.size(), dlc_.List().packagesForThisGame)};
  }

  void DrawDropTip() {
    constexpr float kIconSize = 16, kIndent = 24;
    const float height = ui::LineHeight(kBody);
    ui::DrawIcon(Icon::Upload, {area_.x0, y_ + (height - Scaled(kIconSize)) / 2}, kIconSize, color::kMuted, 1.8f);
    ui::DrawText(kBody, {area_.x0 + Scaled(kIndent), y_}, color::kMuted,
                 ui::Ellipsize(kBody, Tr(Text::DropFolderTip), area_.Width() - Scaled(kIndent)));
    y_ += height + Scaled(16);
  }

  // CopiesNotice and the button both ask this, so the button stands only below a text that tells
  // how many duplicates there are.
  bool OffersRemoval() const { return dlc_.List().duplicateCopies > 0 && !dlc_.Freeing() && !dlc_.Scanning(); }

  // A running deletion comes first. When removal isn't offered, the result of the last deletion is
  // shown if there is one; otherwise the text is empty and DrawCopiesNotice draws nothing.
  // Duplicates found earlier therefore go unmentioned while a scan runs.
  std::string CopiesNotice() const {
    if (dlc_.Freeing()) return Tr(Text::DeletingCopies);
    if (!OffersRemoval()) {
      const auto& freed = dlc_.Freed();
      return freed ? Format(Text::CopiesDeleted, freed->copies, FormatContentSize(freed->bytes)) : std::string();
    }
    const std::size_t copies = dlc_.List().duplicateCopies;
    const std::string size = FormatContentSize(dlc_.List().duplicateBytes);
    return copies == 1 ? Format(Text::OneDuplicateCopy, size) : Format(Text::DuplicateCopies, copies, size);
  }

  void DrawCopiesNotice() {
    constexpr ButtonStyle kRemoveButton{.kind = ButtonKind::SoftDanger, .height = 34};
    const std::string notice = CopiesNotice();
    if (notice.empty()) return;
    // Wider than OffersRemoval, which a scan turns off: the check mark appears only when no
    // deletion runs and no duplicate is left, even if the text tells of copies already deleted.
    const bool copiesLeft = dlc_.Freeing() || dlc_.List().duplicateCopies > 0;
    ui::DrawIcon(copiesLeft ? Icon::Info : Icon::Check, {area_.x0, y_ + Scaled(1)}, 18,
                 copiesLeft ? color::kSecondary : color::kSuccess, 1.9f);
    const float x = area_.x0 + Scaled(26);
    y_ += ui::DrawWrappedText(kBody, {x, y_}, area_.x1 - x, 1.4f, color::kSecondary, notice) + Scaled(10);
    if (OffersRemoval() && ui::Button(kRemoveCopiesId, {x, y_}, kRemoveButton, Tr(Text::RemoveCopies))) {
      // Nothing is deleted yet. DrawDlcPage sees the flag at its end, in this same frame, and
      // shows the dialog that asks.
      app_.dlcPage.removalAsked = true;
    }
  }

  void DrawButtons() const {
    constexpr TextStyle kLink{Font::SemiBold, 15};
    // Choosing a folder is the accented action until one is set; after that it is an ordinary
    // button.
    const ButtonStyle style{.kind = FolderSet() ? ButtonKind::Normal : ButtonKind::Accent,
                            .label = {Font::SemiBold, 16},
                            .height = 48,
                            .padding = 20,
                            .rounding = 12};
    const char* label = Tr(FolderSet() ? Text::ChangeDlcFolder : Text::ChooseFolder);
    // Fixed to the bottom, so the buttons keep their place however long the texts above grow.
    const ImVec2 position{area_.x0, area_.y1 - Scaled(116)};
    // The choice doesn't come back from this call; PollDlc takes it out of chosenFolder.
    if (ui::Button(kChooseId, position, style, label, !dlc_.Scanning()))
      app_.dlcPage.chosenFolder.ChooseFolder(app_.window);
    app_.defaultFocusId = ImGui::GetID(kChooseId);

    const ImVec2 offset{ui::ButtonWidth(style, label) + Scaled(22), (Scaled(style.height) - ui::LineHeight(kLink)) / 2};
    if (ui::Link(kOpenId, position + offset, Tr(Text::OpenDlcFolder), kLink.size)) OpenFolder();
  }

  void OpenFolder() const {
    const bool available = dlc_.Library().folderAvailable;
    // When the library folder isn't available, the launcher's content folder is opened instead,
    // and created first, as it may not exist yet.
    const std::filesystem::path folder = available ? dlc_.Library().folder : DlcContentFolder(app_.launcherFolder);
    if (!available) (void)platform::CreateFolders(folder);
    OpenWithShell(folder);
  }

  // Takes over a Right press on one of this column's three items, so that it goes to the list line
  // that last held the focus instead of whichever item ImGui finds nearest. With listFocusId at 0
  // there is no such line, and ImGui's own move stands.
  void LeadRightIntoList() const {
    const ImGuiContext& g = *GImGui;
    // GetID hashes with the current window's ID stack, so this must run in the window that draws
    // these items.
    const auto focused = [&](const char* id) { return g.NavId == ImGui::GetID(id); };
    if (app_.dlcPage.listFocusId == 0 || !g.NavMoveSubmitted || g.NavMoveDir != ImGuiDir_Right) return;
    if (!focused(kChooseId) && !focused(kOpenId) && !focused(kRemoveCopiesId)) return;
    ui::RequestFocus(app_.dlcPage.listFocusId);
    // Without this, ImGui would still finish its own move and could override the requested focus.
    ImGui::NavMoveRequestCancel();
  }

  App& app_;
  const Dlc& dlc_;
  Rect area_;
  // The top of the next part to draw.
  float y_;
};

void DrawEmptyList(const Dlc& dlc, const Rect& area) {
  constexpr TextStyle kTitle{Font::SemiBold, 17};
  const float firstLine = ui::LineHeight(kTitle) + Scaled(4);
  // Room for both lines is counted even while only the ellipsis is shown, so the first line
  // doesn't jump when the second appears.
  const ImVec2 top = area.Center() - ImVec2{0, (firstLine + ui::LineHeight(kBody)) / 2};
  ui::DrawCentredText(kTitle, top, color::kBody, dlc.Reading() ? kEllipsis : Tr(Text::NoDlcYet));
  if (!dlc.Reading()) ui::DrawCentredText(kBody, top + ImVec2{0, firstLine}, color::kMuted, Tr(Text::NoDlcYetHelp));
}

// The area is a copy, whose top moves down past each part; what remains goes to the list.
void DrawListColumn(App& app, Rect area) {
  const std::size_t rows = app.dlc.List().rows;
  const std::string count = rows == 1 ? Tr(Text::OnePackage) : Format(Text::Packages, rows);
  ui::DrawText(kHeading, area.Min(), color::kBright, Tr(Text::YourDlc));
  // The count is right-aligned and lowered by the difference of the two baselines, so that both
  // texts stand on one line: with baselines of 24 and 14, by 10.
  ui::DrawText(kBody, {area.x1 - ui::TextWidth(kBody, count), area.y0 + ui::Baseline(kHeading) - ui::Baseline(kBody)},
               color::kMuted, count);
  area.y0 += ui::LineHeight(kHeading) + Scaled(2);
  ui::DrawText(kBody, area.Min(), color::kMuted, ui::Ellipsize(kBody, GameOptionTexts().dlcSongsNote, area.Width()));
  area.y0 += ui::LineHeight(kBody) + Scaled(18);
  ui::FillRect(Rect::At(area.Min(), {area.Width(), ui::Hairline()}), color::kHairline);
  area.y0 += ui::Hairline();

  // The way out is the button that DrawButtons draws, so both must use the same ID.
  if (rows > 0) return DrawDlcList(app, area, ImGui::GetID(kChooseId));
  // An empty list has no line to focus. The folder column is drawn first, so it sees this 0 from
  // the next frame on.
  app.dlcPage.listFocusId = 0;
  DrawEmptyList(app.dlc, area);
}

enum class RemovalAnswer { None, Cancel, Delete };

RemovalAnswer RemovalButtons(const Rect& panel, bool takeFocus) {
  constexpr PadButtonStyle kCancel{.glyph = Action::B}, kDelete{.kind = PadButtonKind::Danger};
  const char* cancel = Tr(Text::Cancel);
  const char* remove = Tr(Text::DeleteCopies);
  // Laid out from the panel's lower right corner: Delete there, Cancel 12 to its left.
  const ImVec2 deleteAt =
      panel.Grown(-Scaled(kDialogPadding)).Max() - ImVec2{ui::PadButtonWidth(kDelete, remove), Scaled(kDelete.height)};
  const ImVec2 cancelAt = deleteAt - ImVec2{Scaled(12) + ui::PadButtonWidth(kCancel, cancel), 0};

  // Focuses the item submitted next, so Cancel must follow directly.
  if (takeFocus) ImGui::SetKeyboardFocusHere();
  const bool cancelled = ui::PadButton("##dlc_free_cancel", cancelAt, kCancel, cancel).pressed;
  const bool confirmed = ui::PadButton("##dlc_free_delete", deleteAt, kDelete, remove).pressed;
  // Cancel wins when both answers arrive in one frame.
  if (cancelled || ui::ActionPressed(Action::B)) return RemovalAnswer::Cancel;
  return confirmed ? RemovalAnswer::Delete : RemovalAnswer::None;
}

// Unlike the shell's question, this one opens on Cancel: what it deletes can't be brought back.
void FreeDlcCopiesDialog(App& app) {
  constexpr float kPanelWidth = 600;
  DlcPageState& page = app.dlcPage;
  const ImVec2 size = ImGui::GetMainViewport()->Size;
  const FullWindowModal modal("##dlc_free", !page.removalDialogOpened, size);
  if (!modal) return;
  // The exchange returns the old value, so this is true just once for each opening.
  const bool firstFrame = !std::exchange(page.removalDialogOpened, true);

  const DlcListModel& list = app.dlc.List();
  const std::string body = Format(Text::RemoveCopiesBody, list.duplicateCopies, FormatContentSize(list.duplicateBytes),
                                  platform::ToUtf8(DlcContentFolder(app.launcherFolder).parent_path()));
  ui::FillRect(AboveFooter(size), color::kModalDim);
  const Rect panel = DrawQuestion(Tr(Text::RemoveCopiesTitle), body, kPanelWidth, AboveFooter(size));
  const RemovalAnswer answer = RemovalButtons(panel, firstFrame);
  app.RedrawFooter(size);
  // The dialog appears in the same frame as the press that asked for it, so an answer in that
  // frame could come from that very press.
  if (firstFrame || answer == RemovalAnswer::None) return;

  if (answer == RemovalAnswer::Delete) app.dlc.FreeCopies();
  // removalAsked keeps the dialog drawn from frame to frame; clearing removalDialogOpened too lets
  // it open afresh, with the focus on Cancel, next time.
  page.removalAsked = page.removalDialogOpened = false;
  ImGui::CloseCurrentPopup();
}

}  // namespace

void App::PollDlc() {
  // Set before the poll, so that dlc.Poll() already works with the new folder.
  if (const auto folder = dlcPage.chosenFolder.Take()) SetDlcFolder(*folder);
  dlc.Poll();
}

void App::SetDlcFolder(std::string_view path) { dlc.SetFolder(platform::ToPath(path)); }

void App::DrawDlcPage(const Rect& area) {
  constexpr TextStyle kTitle{Font::DisplaySemiBold, 44, 0.015f}, kSubtitle{Font::Regular, 16};
  const float left = area.x0 + Scaled(kPageMargin), top = area.y0 + Scaled(kColumnsTop);
  // At scale 1 with x0 at 0, the left column spans 56 to 396, the divider stands at 432 and the
  // list begins at 472.
  const float divider = area.x0 + Scaled(432);
  // Cleared before the columns are drawn, or the footer would go by an item that has since lost
  // the focus.
  dlcPage.focus = DlcFocus::None;

  ui::DrawText(kTitle, {left, area.y0 + Scaled(20)}, color::kBright, Tr(Text::TabDlc), Scaled(48.4f));
  ui::DrawText(kSubtitle, {left, area.y0 + Scaled(74)}, color::kSecondary, Tr(Text::DlcSubtitle));
  ui::FillRect({divider, top + Scaled(4), divider + ui::Hairline(), area.y1 - Scaled(38)}, color::kHairline);
  FolderColumn(*this, {left, top, left + Scaled(340), area.y1}).Draw();
  DrawListColumn(*this, {divider + Scaled(40), top, area.x1 - Scaled(kPageMargin), area.y1 - Scaled(28)});

  // The check for popups keeps Y from opening the info over the removal dialog.
  if (!ui::AnyPopupOpen() && ui::ActionPressed(Action::Y)) {
    ShowInfo(Tr(Text::MoreInfo), Tr(Text::DlcFolder), Tr(Text::DlcFolderInfo),
             {GameOptionTexts().dlcSongsNote, Tr(Text::ForeignPackageHarmless), Tr(Text::DropFolderTip)});
  }
  // Comes after the columns, so a press on the remove button takes effect in this frame.
  if (dlcPage.removalAsked) FreeDlcCopiesDialog(*this);
}

}  // namespace launcher
