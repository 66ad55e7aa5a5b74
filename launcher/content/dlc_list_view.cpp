/*
 * Draws the grouped list in a scroll area, with lines that fold, switch or remove, and steers
 * keyboard and gamepad focus through it. A layout of line positions is kept in the page's state
 * and made anew when the list, the scan or a fold changes; from it a frame draws just the lines in
 * view and those that navigation needs. Presses are noted while drawing and carried out after the
 * scroll area has ended, because carrying them out can replace the list that the drawing refers
 * to.
 */
#include "launcher/content/dlc_list_view.h"

#include <imgui_internal.h>

#include <algorithm>
#include <set>

#include "launcher/content/size_texts.h"
#include "launcher/shell/app.h"
#include "launcher/ui/ui.h"

namespace launcher {
namespace {

using ui::Scaled;
using Line = DlcListLayout::Line;

constexpr std::size_t kMostRowsOpenByDefault = 12;
// Heights and margins are in unscaled units. The layout keeps them so, and they go through Scaled
// when drawn.
constexpr float kHeaderHeight = 56;
constexpr float kRowHeight = 64;
constexpr float kLineRounding = 12;
constexpr float kSideMargin = 16;
constexpr float kIndent = 48;
constexpr float kControlGap = 14;
constexpr float kScrollbarRoom = 16;

constexpr TextStyle kGroupTitle{Font::SemiBold, 18};
constexpr TextStyle kName{Font::SemiBold, 16};
constexpr TextStyle kDetail{Font::Regular, 15};
constexpr ButtonStyle kRemoveButton{
    .kind = ButtonKind::SoftDanger, .height = 34, .padding = 14, .icon = Icon::Bin, .iconSize = 16};
constexpr std::string_view kNoteIcon =
    "<path d='M9 18V5l11-2v13'/><circle cx='6' cy='18' r='3'/><circle cx='17' cy='16' r='3'/>";

// The top-left corner of something so many units high, centred on a line's height.
ImVec2 CentredAt(float x, const Rect& line, float height) { return {x, line.Center().y - Scaled(height) / 2}; }

ImVec2 TogglePosition(const Rect& line) {
  return CentredAt(line.x1 - Scaled(kSideMargin + ui::kToggleWidth), line, ui::kToggleHeight);
}

// The ID depends on ImGui's current ID stack, so this has to be called inside the scroll area. It
// is made from positions in the list, so after the list changes the same ID can stand for another
// line.
ImGuiID LineId(std::size_t group, std::optional<std::size_t> row) {
  ImGui::PushID(static_cast<int>(group));
  if (row) ImGui::PushID(static_cast<int>(*row));
  const ImGuiID id = ImGui::GetID(row ? "##package" : "##fold");
  if (row) ImGui::PopID();
  ImGui::PopID();
  return id;
}

ItemBits DrawLineItem(ImGuiID id, const Rect& rect, bool enabled) {
  // Lets the toggle and the remove button, which come later on top of the line, take the mouse
  // from it.
  ImGui::SetNextItemAllowOverlap();
  const ItemBits bits = ui::ItemBehavior(id, rect, enabled);
  if (bits.focused) {
    ui::FocusHighlight(rect, kLineRounding);
  } else {
    if (bits.hovered) ui::FillRect(rect, ui::WithAlpha(color::kWhite, 0.03f), kLineRounding);
    ui::FillRect({rect.x0, rect.y1 - ui::Hairline(), rect.x1, rect.y1}, color::kHairline);
  }
  return bits;
}

void Redirect(ImGuiID target) {
  // ImGui's own move is dropped first, or it could set the focus as well and compete with the
  // request.
  ImGui::NavMoveRequestCancel();
  ui::RequestFocus(target);
}

// Returns its left end.
float DrawForeignLabel(const Rect& line, float right) {
  constexpr float kIconSize = 16;
  const char* label = Tr(Text::NotForThisGame);
  const float textLeft = right - ui::TextWidth(kDetail, label);
  const float left = textLeft - Scaled(6 + kIconSize);
  ui::DrawText(kDetail, {textLeft, line.y0}, color::kMuted, label, line.Height());
  ui::DrawIcon(Icon::Info, CentredAt(left, line, kIconSize), kIconSize, color::kMuted, 1.8f);
  return left;
}

void DrawRowTexts(const DlcListRow& row, bool isCopy, const Rect& line, float right) {
  constexpr float kIconSize = 22, kLeastRoom = 40;
  ui::DrawPathIcon(kNoteIcon, CentredAt(line.x0 + Scaled(kIndent), line, kIconSize), kIconSize,
                   row.on ? color::kSecondary : color::kMuted, 1.75f);

  const float x = line.x0 + Scaled(84);
  // Keeps a usable width for the texts even where the controls leave little or no room.
  const float room = std::max(right - x, Scaled(kLeastRoom));
  // The name and the detail are centred as a pair. The note about the DLC folder is not counted,
  // since it lies below them in the extra height that such a row gets.
  float y = line.Center().y - (ui::LineHeight(kName) + ui::LineHeight(kDetail)) / 2;
  const auto write = [&](const TextStyle& style, Color ink, std::string_view text, float width) {
    ui::DrawText(style, {x, y}, ink, ui::Ellipsize(style, text, width));
    y += ui::LineHeight(style);
  };
  write(kName, row.on ? color::kBright : color::kBody, row.name, room);
  const std::string size = FormatContentSize(row.size);
  write(kDetail, color::kMuted, isCopy ? size : size + " · " + Tr(Text::InYourFolder), room);
  // The note is below the controls, so it may run to the side margin instead of ending at their
  // left.
  if (row.alsoInFolder) write(kDetail, color::kSecondary, Tr(Text::AlsoInDlcFolder), line.x1 - Scaled(kSideMargin) - x);
}

// One frame of the list, inside its scroll area.
class ListView {
 public:
  explicit ListView(App& app) : app_(app), dlc_(app.dlc), page_(app.dlcPage) {}

  void Draw(float width) {
    const auto& layout = page_.layout;
    // The scan matters because it decides which package rows can take the focus. The reference is
    // to the optional itself, so it sees what LayOut puts there.
    if (!layout || layout->listVersion != dlc_.ListVersion() || layout->scanning != dlc_.Scanning()) LayOut();

    const ImVec2 origin = ImGui::GetCursorScreenPos();
    for (const std::size_t index : LinesToDraw()) {
      const Line& line = layout->lines[index];
      const Rect rect{origin.x, origin.y + Scaled(line.top), origin.x + width, origin.y + Scaled(line.bottom)};
      const DlcListGroup& group = dlc_.List().groups[line.group];
      // Gives the controls inside a line, which have the same labels on each line, IDs of their
      // own.
      ImGui::PushOverrideID(line.id);
      if (line.row) {
        DrawRow(group, group.rows[*line.row], line.id, rect);
      } else {
        DrawHeader(group, line.id, rect);
      }
      ImGui::PopID();
    }
    ImGui::SetCursorScreenPos(origin);
    // Claims the height of the whole list, so that the scroll range also covers lines that were
    // not drawn. The last line is read here, so the list needs at least one group.
    ImGui::Dummy({width, Scaled(layout->lines.back().bottom)});
  }

  void RouteFocus(ImGuiID wayOut) {
    const DlcListLayout& layout = *page_.layout;
    const ImGuiContext& g = *GImGui;
    app_.StepSectionFocus(layout.sections);
    // The remembered line can be gone after a fold, a new list or the start of a scan. The focus
    // then falls back to the first group's header, which is the first section.
    if (!layout.lineById.contains(page_.listFocusId)) page_.listFocusId = layout.sections.front().first;
    if (g.NavWindow != ImGui::GetCurrentWindow()) return;

    if (layout.lineById.contains(g.NavId)) page_.listFocusId = g.NavId;
    app_.backFocusId = wayOut;
    if (!g.NavMoveSubmitted) return;
    if (g.NavMoveDir == ImGuiDir_Left) {
      // Nothing in the list lies to the left of a line, so Left leaves it.
      Redirect(wayOut);
    } else if (g.NavMoveFlags & ImGuiNavMoveFlags_ScrollToEdgeY) {
      // Home and End, whose lines ImGui can't find undrawn. For End it searches upwards from the bottom.
      Redirect((g.NavMoveDir == ImGuiDir_Up ? layout.sections.back() : layout.sections.front()).first);
    }
  }

  // The row's switch first, then the group's rows that differ from its target, as the list stood when they were asked
  // for.
  void ApplyChanges() {
    std::vector<DlcSwitch> switches;
    if (rowSwitch_) switches.push_back(*rowSwitch_);
    if (groupSwitch_) {
      for (const DlcListRow& row : groupSwitch_->group->rows) {
        if (row.on != groupSwitch_->on)
          switches.push_back({groupSwitch_->group->HoldsCopies(), row.index, groupSwitch_->on});
      }
    }
    // From here on the noted group must not be used, as the list is made anew. That is why both
    // kinds of switch are collected first and sent in one call.
    if (!switches.empty()) dlc_.SetOn(switches);
    if (fold_) {
      // Kept by the group's key and not by its position, so the choice outlasts a new list.
      page_.groupOpen[fold_->key] = fold_->open;
      // A fold doesn't change the list's version, so the layout has to be dropped by hand for the
      // next frame to see it.
      page_.layout.reset();
    }
    // The copy is named by its folder, so the request still fits after SetOn has changed the list.
    if (deletion_) dlc_.DeleteCopy(*deletion_);
  }

 private:
  bool IsOpen(const DlcListGroup& group) const {
    const auto chosen = page_.groupOpen.find(group.key);
    // Without a choice by the player, the size of the whole list decides, not that of the group:
    // with 12 rows in total the groups start open, with 13 closed.
    return chosen != page_.groupOpen.end() ? chosen->second : dlc_.List().rows <= kMostRowsOpenByDefault;
  }

  // A scan writes the same list file as a package's switch does.
  bool IsEnabled(const DlcListGroup& group) const { return group.HoldsCopies() || !dlc_.Scanning(); }

  // Lines are stacked without gaps. An open first group has its header from 0 to 56, its first row
  // from 56 to 120 and its second from 120 to 184, if no note makes a row taller.
  void LayOut() {
    DlcListLayout& layout = page_.layout.emplace();
    layout.listVersion = dlc_.ListVersion();
    layout.scanning = dlc_.Scanning();
    const auto add = [&](std::size_t group, std::optional<std::size_t> row, float height, bool focusable) {
      const ImGuiID id = LineId(group, row);
      // A line that can't take the focus is still laid out and drawn, but is left out of what the
      // focus code looks through.
      if (focusable) {
        layout.sections.push_back({id, id});
        layout.lineById.emplace(id, layout.lines.size());
      }
      const float top = layout.lines.empty() ? 0 : layout.lines.back().bottom;
      layout.lines.push_back({group, row, id, top, top + height});
    };

    // Text heights come in scaled pixels, and the layout needs unscaled units.
    const float noteHeight = ui::LineHeight(kDetail) / ui::Scale();
    for (std::size_t g = 0; g < dlc_.List().groups.size(); ++g) {
      const DlcListGroup& group = dlc_.List().groups[g];
      add(g, std::nullopt, kHeaderHeight, true);
      if (!IsOpen(group)) continue;
      for (std::size_t r = 0; r < group.rows.size(); ++r) {
        add(g, r, kRowHeight + (group.rows[r].alsoInFolder ? noteHeight : 0), IsEnabled(group));
      }
    }
  }

  // Those in view, and those that navigation must find although they are not.
  std::set<std::size_t> LinesToDraw() const {
    const DlcListLayout& layout = *page_.layout;
    const float viewHeight = ImGui::GetWindowHeight();
    const float reach = GImGui->NavMoveScoringItems ? viewHeight : 0;  // of Page Up and Page Down
    const float top = (ImGui::GetScrollY() - reach) / ui::Scale();
    const float bottom = (ImGui::GetScrollY() + viewHeight + reach) / ui::Scale();

    std::set<std::size_t> indices;
    // Bottoms rise from line to line, so a binary search finds the first line that ends below the
    // top edge. With bottoms of 56, 120 and 184 and an edge at 100, that is the second line.
    auto line = std::ranges::upper_bound(layout.lines, top, {}, &Line::bottom);
    for (; line != layout.lines.end() && line->top < bottom; ++line) {
      indices.insert(static_cast<std::size_t>(line - layout.lines.begin()));
    }
    // ImGui can keep or set the focus only on an item that is submitted in the frame, so these
    // lines are drawn wherever the list is scrolled. The set drops those already in view.
    for (const ImGuiID id : {ui::FocusedId(), ui::FocusRequestId()}) {
      if (const auto found = layout.lineById.find(id); found != layout.lineById.end()) indices.insert(found->second);
    }
    return indices;
  }

  void DrawHeader(const DlcListGroup& group, ImGuiID id, const Rect& rect) {
    constexpr float kChevronSize = 20;
    const bool open = IsOpen(group);
    // The header stays enabled during a scan, so that groups can still be folded; just its toggle
    // is blocked then.
    const ItemBits bits = DrawLineItem(id, rect, true);
    if (bits.focused) {
      page_.focus = DlcFocus::Group;
      page_.focusAllOn = group.AllOn();
    }
    if (bits.pressed) fold_ = Fold{group.key, !open};

    const ImVec2 toggle = TogglePosition(rect);
    // The toggle works on a local value, and the group's real state changes in ApplyChanges. With
    // 3 of 5 rows on, it shows as partly on.
    bool allOn = group.AllOn();
    const bool switched = ui::Toggle("##group_on", toggle, allOn, IsEnabled(group), !allOn && group.rowsOn > 0, false);
    if (switched || (bits.focused && IsEnabled(group) && ui::ActionPressed(Action::X))) {
      // A partly switched group is turned on: with 3 of 5 on, the other 2 are switched. With 5 of
      // 5 on, all 5 are turned off.
      groupSwitch_ = GroupSwitch{&group, !group.AllOn()};
    }

    const std::string count = Format(Text::PackagesOn, group.rowsOn, group.rows.size());
    // Placed from the right: toggle, then count, and the title is cut to what is left.
    const float countLeft = toggle.x - Scaled(10) - ui::TextWidth(kDetail, count);
    const float titleLeft = rect.x0 + Scaled(kIndent);
    const std::string_view title = group.HoldsCopies() ? Tr(Text::InstalledCopies) : std::string_view(group.title);
    ui::DrawIcon(open ? Icon::ChevronDown : Icon::ChevronRight,
                 CentredAt(rect.x0 + Scaled(kSideMargin), rect, kChevronSize), kChevronSize, color::kSecondary);
    ui::DrawText(kGroupTitle, {titleLeft, rect.y0}, group.anyForThisGame ? color::kBright : color::kBody,
                 ui::Ellipsize(kGroupTitle, title, countLeft - Scaled(kSideMargin) - titleLeft), rect.Height());
    ui::DrawText(kDetail, {countLeft, rect.y0}, color::kSecondary, count, rect.Height());
  }

  void DrawRow(const DlcListGroup& group, const DlcListRow& row, ImGuiID id, const Rect& rect) {
    const ItemBits bits = DrawLineItem(id, rect, IsEnabled(group));
    if (bits.focused) page_.focus = group.HoldsCopies() ? DlcFocus::InstalledCopy : DlcFocus::Package;
    // The row's index leads into the packages or the copies; its place in the group would name the
    // wrong one.
    if (bits.pressed) rowSwitch_ = DlcSwitch{group.HoldsCopies(), row.index, !row.on};

    // A row with a note is taller than this. The controls are centred on its upper part, so they
    // sit alike in rows with and without one.
    const Rect line = Rect::At(rect.Min(), {rect.Width(), Scaled(kRowHeight)});
    const ImVec2 toggle = TogglePosition(line);
    // The toggle is just a picture here, since a press anywhere on the row switches it.
    ui::DrawToggle(toggle, row.on, IsEnabled(group), false, bits.hovered);
    // This edge moves left past each control that is drawn, so the order of the calls is their
    // order from the right, and the texts get the rest.
    float right = toggle.x - Scaled(kControlGap);
    if (group.HoldsCopies()) right = DrawRemoveButton(row, line, right, bits.focused) - Scaled(kControlGap);
    if (!row.forThisGame) right = DrawForeignLabel(line, right) - Scaled(kControlGap);
    DrawRowTexts(row, group.HoldsCopies(), line, right);
  }

  // The first press arms it, the second deletes. Returns its left end.
  float DrawRemoveButton(const DlcListRow& row, const Rect& line, float right, bool rowFocused) {
    const std::string& folder = dlc_.Copies()[row.index].folder;
    // A single folder name is kept, so arming one copy disarms another. An empty name means that
    // none is armed.
    const bool armed = page_.armedCopy == folder;
    const char* label = Tr(armed ? Text::RemoveIt : Text::Remove);
    const float left = right - ui::ButtonWidth(kRemoveButton, label);

    // Keeps the button out of navigation while it is in scope; with the focus on the row, the X
    // action does the same as a click.
    const ui::NoNavigation mouseOnly;
    if (ui::Button("##remove", CentredAt(left, line, kRemoveButton.height), kRemoveButton, label) ||
        (rowFocused && ui::ActionPressed(Action::X))) {
      page_.armedCopy = armed ? std::string() : folder;
      if (armed) deletion_ = folder;
    }
    return left;
  }

  struct GroupSwitch {
    // Points into the current list, so it holds until ApplyChanges calls SetOn.
    const DlcListGroup* group;
    bool on;
  };
  struct Fold {
    uint64_t key;
    bool open;
  };

  App& app_;
  Dlc& dlc_;
  DlcPageState& page_;
  // What the frame's presses ask for waits until nothing refers to the list any more. Of each kind the last counts.
  std::optional<DlcSwitch> rowSwitch_;
  std::optional<GroupSwitch> groupSwitch_;
  std::optional<Fold> fold_;
  std::optional<std::string> deletion_;
};

}  // namespace

// The order matters: Draw makes the layout that RouteFocus reads, both need the scroll area as the
// current window, and ApplyChanges comes when drawing is done. The list must have at least one
// group.
void DrawDlcList(App& app, const Rect& area, ImGuiID wayOut) {
  ListView view(app);
  ui::BeginScrollArea("##dlc_installed", {area.x0, area.y0, area.x1 + Scaled(kScrollbarRoom), area.y1});
  view.Draw(area.Width());
  view.RouteFocus(wayOut);
  ui::EndScrollArea();
  view.ApplyChanges();
}

}  // namespace launcher
