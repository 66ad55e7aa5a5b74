// The Packs category of the Mods tab: a card for the folder, and a row for each pack.

#include <imgui_internal.h>

#include <algorithm>

#include "launcher/mods/pack_texts.h"
#include "launcher/settings/row_list.h"
#include "launcher/shell/app.h"
#include "launcher/shell/log.h"
#include "launcher/ui/ui.h"
#include "platform/file_system.h"

namespace launcher {
namespace {

using ui::Scaled;

constexpr char kAddItem[] = "##mod_packs_add";
constexpr char kOpenItem[] = "##mod_packs_open";
// The same for each row; the pack's folder, pushed around it, makes the id unique.
constexpr char kRowItem[] = "##pack";

constexpr TextStyle kTitle{Font::SemiBold, 16};
constexpr TextStyle kSmall{Font::Regular, 14};
constexpr TextStyle kLink{Font::SemiBold, 15};
constexpr TextStyle kEmptyTitle{Font::SemiBold, 17};
constexpr ButtonStyle kAddButton{
    .label = {Font::SemiBold, 15}, .height = 40, .icon = Icon::Plus, .iconSize = 16, .iconStroke = 2.2f};
constexpr ButtonStyle kDeleteButton{
    .kind = ButtonKind::SoftDanger, .height = 34, .padding = 14, .icon = Icon::Bin, .iconSize = 16};

constexpr float kIconSize = 22;
constexpr float kCardInset = 20;
// A row in preparation is 10 taller, for its progress bar. Its texts and controls are still
// centred in the first 64, so they keep their place when the preparation starts or ends.
constexpr float kRowHeight = 64, kPreparingRowHeight = 74, kRowInset = 16, kRowGap = 14, kRowRounding = 12;

void DrawCut(const TextStyle& style, ImVec2 position, float width, const PackLine& line, float boxHeight = 0) {
  ui::DrawText(style, position, line.color, ui::Ellipsize(style, line.text, width), boxHeight);
}

// The first that applies wins: a running addition hides the last message, a message hides the
// counts, and the counts need a list that has been read.
PackLine FolderStatus(const Mods& mods) {
  if (mods.modPackAddTask.Running()) return {Format(Text::AddingMod, FileNameOf(mods.modPackAddPath))};
  if (!mods.modPacksMessage.empty()) {
    return {mods.modPacksMessage, mods.modPacksMessageIsError ? color::kSoftDanger : color::kSuccess};
  }
  if (!mods.modPacks) return {Tr(Text::ReadingModsFolder)};
  const size_t count = mods.modPacks->packs.size();
  const size_t on = CountPacksOn(*mods.modPacks);
  if (count == 0) return {Tr(Text::ModsFolderEmpty)};
  return {count == 1 ? Format(Text::OneModOn, on) : Format(Text::ModsOn, count, on)};
}

// One frame of the page. What is pressed in a row is only noted, since acting on it changes the list being drawn.
class PacksPage {
 public:
  // The job's status and both flags are taken once, so the whole frame is drawn and acted on from
  // the same values even if the preparation moves on meanwhile. `rest_` starts as the full area,
  // and FolderCard takes its part off the top.
  PacksPage(App& app, const Rect& area)
      : app_(app),
        mods_(app.mods),
        rest_(area),
        job_(mods_.modPackPreparation.Status()),
        idle_(!mods_.ListInFlux()),
        empty_(!mods_.modPacks || mods_.modPacks->packs.empty()) {}

  // The order matters: the card shortens `rest_` before the list is laid out, card and rows fill
  // `sections_` in the order in which they are drawn for RouteFocus, and Act comes last because it
  // may change the list that was just drawn.
  void Run() {
    FolderCard();
    if (empty_) {
      DrawEmptyState();
    } else {
      List(*mods_.modPacks);
    }
    RouteFocus();
    Act();
  }

 private:
  void FolderCard() {
    const float lines = ui::LineHeight(kTitle) + Scaled(2) + ui::LineHeight(kSmall);
    const Rect card = Rect::At({rest_.x0, rest_.y0 + Scaled(12)}, {rest_.Width(), lines + 2 * Scaled(kCardInset)});
    ui::Panel(card, color::kPanel, color::kHairline, 14);
    rest_.y0 = card.y1 + Scaled(16);

    const std::filesystem::path folder = ModsFolder(app_.launcherFolder);
    // The buttons come first because the texts get the width they leave.
    const float buttonsLeft = CardButtons(card, folder);

    const ImVec2 mark{card.x0 + Scaled(kCardInset + kIconSize / 2), card.Center().y};
    if (mods_.modPacks && !mods_.modPackAddTask.Running()) {
      const float half = Scaled(kIconSize / 2);
      ui::DrawIcon(Icon::Folder, {mark.x - half, mark.y - half}, kIconSize, color::kSecondary, 1.9f);
    } else {
      ui::DrawSpinner(mark, 8);
    }

    const ImVec2 text{card.x0 + Scaled(56), card.y0 + Scaled(kCardInset)};
    const float width = buttonsLeft - Scaled(kCardInset) - text.x;
    ui::DrawText(kTitle, text, color::kBright, ui::ShortenInTheMiddle(kTitle, platform::ToUtf8(folder), width));
    DrawCut(kSmall, {text.x, text.y + ui::LineHeight(kTitle) + Scaled(2)}, width, FolderStatus(mods_));
  }

  // Returns their left end.
  float CardButtons(const Rect& card, const std::filesystem::path& folder) {
    constexpr float kLinkArrow = 4 + 14.25f;
    const float middle = card.Center().y;
    const float linkLeft = card.x1 - Scaled(kCardInset + kLinkArrow) - ui::TextWidth(kLink, Tr(Text::OpenModsFolder));
    if (ui::Link(kOpenItem, {linkLeft, middle - ui::LineHeight(kLink) / 2}, Tr(Text::OpenModsFolder), kLink.size)) {
      (void)platform::CreateFolders(folder);
      OpenWithShell(folder);
    }

    ButtonStyle style = kAddButton;
    if (empty_) style.kind = ButtonKind::Accent;
    const bool canAdd = !mods_.modPackAddTask.Running() && !job_.Running();
    const float left = linkLeft - Scaled(22) - ui::ButtonWidth(style, Tr(Text::AddMod));
    if (ui::Button(kAddItem, {left, middle - Scaled(style.height) / 2}, style, Tr(Text::AddMod), canAdd)) {
      mods_.modPackChosenPath.ChooseFile(app_.window, {"Mod (.zip, mod.toml)", "zip;toml"});
    }
    // A disabled button can't take the focus, so the link stands in for it.
    sections_.push_back({ImGui::GetID(canAdd ? kAddItem : kOpenItem), ImGui::GetID(kOpenItem)});
    return left;
  }

  void DrawEmptyState() const {
    const float hintOffset = ui::LineHeight(kEmptyTitle) + Scaled(4);
    const float top = rest_.Center().y - (hintOffset + ui::LineHeight(kSmall)) / 2;
    const float centre = rest_.Center().x;
    // Until the folder has been read nobody knows whether it is empty, so the dots stand alone
    // without the help text.
    ui::DrawCentredText(kEmptyTitle, {centre, top}, color::kBody, mods_.modPacks ? Tr(Text::NoModsYet) : "…");
    if (mods_.modPacks) ui::DrawCentredText(kSmall, {centre, top + hintOffset}, color::kMuted, Tr(Text::NoModsYetHelp));
  }

  void List(const ModPacks& packs) {
    // One element for each pack, at the pack's own index: the index of a pack it overlaps, or
    // nothing.
    const std::vector<std::optional<size_t>> overlaps = FindPackOverlaps(packs);
    ui::BeginScrollArea("##mod_packs", {rest_.x0, rest_.y0, rest_.x1 + Scaled(16), rest_.y1});
    const ImVec2 top = ImGui::GetCursorScreenPos();
    float y = top.y;
    for (size_t index = 0; index < packs.packs.size(); ++index) {
      const ModPack& pack = packs.packs[index];
      const float height = Scaled(Preparing(pack) ? kPreparingRowHeight : kRowHeight);
      const Rect row = Rect::At({top.x, y}, {rest_.Width(), height});
      // The folder rather than the index, so a row keeps its ids when packs before it come or go.
      ImGui::PushID(pack.folder.c_str());
      const float textRight = RowControls(index, pack, row);
      ImGui::PopID();
      DrawRowTexts(pack, SecondLine(pack, overlaps[index] ? &packs.packs[*overlaps[index]] : nullptr), row, textRight);
      y = row.y1;
    }
    // The rows are placed by hand, so ImGui learns the content's height from this one item. At
    // scale 1, two plain rows and one in preparation come to 64 + 64 + 74 = 202.
    ImGui::SetCursorScreenPos(top);
    ImGui::Dummy({rest_.Width(), y - top.y});
    ui::EndScrollArea();
  }

  // The row itself, its switch and its Delete button. Returns where its texts must end.
  float RowControls(size_t index, const ModPack& pack, const Rect& row) {
    const bool preparing = Preparing(pack);
    // A pack that is on can be switched off in any state; one that is off must be ready or only
    // lack its preparation.
    const bool switchable = pack.on || pack.state == ModPackState::Ready || pack.state == ModPackState::NeedsPreparing;
    const ItemBits bits = RowItem(row);
    if (bits.focused) mods_.modPacksFocus = preparing ? ModPackFocus::Preparation : ModPackFocus::Pack;
    if (bits.pressed && preparing) cancel_ = true;
    if (bits.pressed && switchable && !preparing) toSwitch_ = index;

    const float middle = row.y0 + Scaled(kRowHeight) / 2;
    const float switchLeft = row.x1 - Scaled(kRowInset + ui::kToggleWidth);
    ui::DrawToggle({switchLeft, middle - Scaled(ui::kToggleHeight) / 2}, pack.on || preparing, switchable && idle_,
                   preparing, bits.hovered);

    const bool deletable = idle_ && !job_.Running();
    const float deleteLeft = switchLeft - Scaled(kRowGap) - ui::ButtonWidth(kDeleteButton, Tr(Text::DeleteMod));
    // Keyboard and gamepad cannot reach the button, so X on the focused row does its work.
    const ui::NoNavigation mouseOnly;
    const bool clicked = ui::Button("##remove", {deleteLeft, middle - Scaled(kDeleteButton.height) / 2}, kDeleteButton,
                                    Tr(Text::DeleteMod), deletable);
    // `deletable` is asked again because X does not pass through the button, which is what the
    // flag disables.
    if (deletable && (clicked || (bits.focused && ui::ActionPressed(Action::X)))) toDelete_ = index;
    return deleteLeft - Scaled(kRowGap);
  }

  ItemBits RowItem(const Rect& row) {
    // The Delete button lies on top of the row and is submitted after it; without this the row
    // would take its clicks.
    ImGui::SetNextItemAllowOverlap();
    const ItemBits bits = ui::Item(kRowItem, row, idle_);
    // A disabled row can't take the focus, so it is no stop on the way.
    if (idle_) sections_.push_back({ImGui::GetID(kRowItem), ImGui::GetID(kRowItem)});
    if (bits.focused) {
      ui::FocusHighlight(row, kRowRounding);
    } else {
      if (bits.hovered) ui::FillRect(row, ui::WithAlpha(color::kWhite, 0.03f), kRowRounding);
      ui::FillRect({row.x0, row.y1 - ui::Hairline(), row.x1, row.y1}, color::kHairline);
    }
    return bits;
  }

  void DrawRowTexts(const ModPack& pack, const PackLine& secondLine, const Rect& row, float right) const {
    const float middle = row.y0 + Scaled(kRowHeight) / 2;
    ui::DrawIcon(Icon::Package, {row.x0 + Scaled(kRowInset), middle - Scaled(kIconSize) / 2}, kIconSize,
                 pack.on ? color::kSecondary : color::kMuted, 1.75f);

    const float left = row.x0 + Scaled(52);
    const float width = std::max(right - left, Scaled(40));
    const float nameHeight = ui::LineHeight(kTitle);
    const float top = middle - (nameHeight + ui::LineHeight(kSmall)) / 2;
    const std::string name = ui::Ellipsize(kTitle, ShownName(pack), width);
    ui::DrawText(kTitle, {left, top}, pack.on ? color::kBright : color::kBody, name);
    // The credits get what the name leaves, after a gap of 10: at scale 1, a name of 200 in a
    // width of 300 leaves 90, and one of 295 leaves no room, so nothing is drawn.
    if (const float used = ui::TextWidth(kTitle, name) + Scaled(10); used < width) {
      DrawCut(kSmall, {left + used, top}, width - used, {PackCredits(pack)}, nameHeight);
    }
    DrawCut(kSmall, {left, top + nameHeight}, width, secondLine);

    if (!Preparing(pack)) return;
    const float barTop = top + nameHeight + ui::LineHeight(kSmall) + Scaled(6);
    ui::ProgressBar(Rect::At({left, barTop}, {width, Scaled(4)}), static_cast<float>(Progress()), color::kFill,
                    color::kAccent);
  }

  // Progress comes before everything else. An overlap is only mentioned for a pack that is ready,
  // so it doesn't hide what keeps another one from being on.
  PackLine SecondLine(const ModPack& pack, const ModPack* overlapping) const {
    if (Preparing(pack)) {
      // Rounded down, so 150 of 400 bytes shows 37, and 100 waits for the last byte. The total may
      // be 0, which must not be divided by.
      const uint64_t percent = job_.bytesTotal == 0 ? 0 : job_.bytesDone * 100 / job_.bytesTotal;
      return {Format(Text::ModPreparing, percent, FileNameOf(job_.currentFile)), color::kSecondary};
    }
    if (pack.state == ModPackState::Ready && overlapping != nullptr) {
      return {Format(Text::ModOverlaps, ShownName(*overlapping)), color::kWarning};
    }
    return PackCondition(pack);
  }

  bool Preparing(const ModPack& pack) const { return job_.Running() && job_.pack == pack.folder; }
  double Progress() const { return job_.bytesTotal == 0 ? 0 : static_cast<double>(job_.bytesDone) / job_.bytesTotal; }

  // Up and Down stay among the items; Left and B lead back to the list of categories.
  void RouteFocus() const {
    app_.StepSectionFocus(sections_);
    // The card has always added its section by now, so there is a first one.
    app_.defaultFocusId = sections_.front().first;
    const ImGuiID focused = ui::FocusedId();
    const bool atLeftEdge = std::ranges::count(sections_, focused, &FocusSection::first) != 0;
    // Where the card's link stands right of a usable Add button, B leads back from it but Left
    // stays with ImGui's own move.
    if (!atLeftEdge && focused != sections_.front().second) return;
    app_.backFocusId = app_.settingsPage.settings_chip_id;
    if (atLeftEdge && SubmittedMove() == ImGuiDir_Left) {
      // ImGui's own move is dropped, or it would compete with the focus asked for here.
      ImGui::NavMoveRequestCancel();
      ui::RequestFocus(app_.backFocusId);
    }
  }

  // At most one action a frame. Deleting comes before switching, so if both were noted the pack is
  // not switched behind the question.
  void Act() {
    if (cancel_) {
      LogLine("mod pack %s: cancelling its preparation", job_.pack.c_str());
      mods_.modPackPreparation.Cancel();
    } else if (toDelete_) {
      AskToDelete(mods_.modPacks->packs[*toDelete_]);
    } else if (toSwitch_) {
      app_.SwitchModPack(*toSwitch_, !mods_.modPacks->packs[*toSwitch_].on);
    }
  }

  // The folder may be read again while the question is open, so the answer looks the pack up anew.
  void AskToDelete(const ModPack& pack) const {
    // The folder's name is copied into the answer because `pack` refers into a list that may have
    // been replaced by then.
    app_.Confirm(Format(Text::DeleteModTitle, ShownName(pack)), Tr(Text::DeleteModBody), Tr(Text::DeleteMod),
                 [&app = app_, folder = pack.folder] {
                   if (const auto index = FindModPack(*app.mods.modPacks, folder)) app.DeleteModPack(*index);
                   // The focus would otherwise stay on the row that is gone.
                   if (!FindModPack(*app.mods.modPacks, folder)) app.wantDefaultFocus = true;
                 });
  }

  App& app_;
  Mods& mods_;
  Rect rest_;
  const ModPackPreparationStatus job_;
  const bool idle_;
  const bool empty_;
  // One for the card, then one for each row that can take the focus, from top to bottom: its
  // leftmost item and its rightmost, the same item twice for a row.
  std::vector<FocusSection> sections_;

  bool cancel_ = false;
  std::optional<size_t> toDelete_;
  std::optional<size_t> toSwitch_;
};

}  // namespace

void App::ModPacksCategory(const Rect& area) {
  // Cleared every frame; the row that has the focus sets it again while it is drawn.
  mods.modPacksFocus = ModPackFocus::None;
  if (!mods.modPacksScanAsked) StartModPacksScan();
  PacksPage(*this, area).Run();
  if (!ui::AnyPopupOpen() && ui::ActionPressed(Action::Y)) {
    ShowInfo(Tr(Text::MoreInfo), Tr(Text::CategoryPacks), Tr(Text::ModsInfo),
             {Tr(Text::AddModTip), Tr(Text::ModPatchesTip), Tr(Text::ModOrderTip), Tr(Text::ModsNote)});
  }
}

}  // namespace launcher
