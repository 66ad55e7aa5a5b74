// The step of the first-run set-up on which the player chooses a disc image and sees it checked.

#include <fmt/format.h>

#include "launcher/content/setup_layout.h"
#include "launcher/content/size_texts.h"
#include "launcher/content/status_row.h"
#include "launcher/shell/product.h"
#include "platform/path.h"

namespace launcher {
namespace {

using ui::Scaled;

// Used for the texts only; the check itself goes by title ID and CRC.
constexpr char kSupportedRegion[] = "USA";
constexpr TextStyle kSmallPrint{Font::Regular, 14};
// Shared by the drop zone and the rejection card. The drop zone alters a copy of it once an image
// is valid.
constexpr PadButtonStyle kChooseButton{.kind = PadButtonKind::Accent,
                                       .glyph = Action::A,
                                       .label = {Font::DisplaySemiBold, 20, 0.02f},
                                       .glyphSize = 24,
                                       .gap = 12};

std::string FileName(const IsoCheck& iso) { return platform::ToUtf8(iso.path.filename()); }

// Returns whether its button was pressed.
bool DrawDropZone(App& app, SetupLayout& layout, IsoState state) {
  constexpr TextStyle kInvitation{Font::SemiBold, 17};
  constexpr float kIconSize = 32, kBelowIcon = 12, kAboveButton = 16;
  // The zone is taller while waiting, 230 units against 170, because no status row is drawn below
  // it then.
  const Rect zone = Rect::At({layout.left, layout.y}, {layout.width, Scaled(state == IsoState::Waiting ? 230 : 170)});
  ui::DashedRect(zone, color::kBorder, 16, 6, 4);
  layout.y = zone.y1 + Scaled(18);

  // The height of icon, invitation and button with their gaps: 32 + 12 + 16 units plus the
  // button's height, scaled, and then the text line, whose height is added as it is. Half of it
  // above the zone's centre gives the top of the group.
  const float groupHeight =
      Scaled(kIconSize + kBelowIcon + kAboveButton + kChooseButton.height) + ui::LineHeight(kInvitation);
  float y = zone.Center().y - groupHeight / 2;
  // Holds y by reference, so each call uses the row that y has reached by then. Moving y on must
  // therefore come between the drawing of one part and the next.
  const auto centred = [&](float width) { return ImVec2{zone.Center().x - width / 2, y}; };
  ui::DrawIcon(Icon::Upload, centred(Scaled(kIconSize)), kIconSize, color::kSecondary, 1.75f);
  y += Scaled(kIconSize + kBelowIcon);
  const char* invitation = Tr(Text::DragIsoHere);
  ui::DrawText(kInvitation, centred(ui::TextWidth(kInvitation, invitation)), color::kBright, invitation);
  y += ui::LineHeight(kInvitation) + Scaled(kAboveButton);

  PadButtonStyle style = kChooseButton;
  // With a valid image the extract button becomes the primary one. This button steps back to the
  // normal look and shows X, the action that DrawIsoStep listens for.
  if (state == IsoState::Valid) {
    style.kind = PadButtonKind::Normal;
    style.glyph = Action::X;
  }
  const char* label = Tr(Text::BrowseForFile);
  const bool pressed =
      ui::PadButton("##browse", centred(ui::PadButtonWidth(style, label)), style, label, state != IsoState::Checking)
          .pressed;
  // Only one button may be made primary in a frame: this one while waiting, the extract button
  // once the image is valid. During a check this one is disabled and neither is primary.
  return state == IsoState::Waiting ? MakePrimary(app, "##browse", pressed) : pressed;
}

// Meant for an image that is being checked or was found valid. Past the first branch isoResult
// must be set, which is why DrawImageChoice leaves this out while waiting and DrawIsoStep sends a
// rejected image to its own card.
StatusRow CheckStatus(const FirstRun& setup) {
  if (setup.Iso() == IsoState::Checking) {
    return {.title = setup.checkingName,
            .status = Tr(Text::IsoChecking),
            .statusColor = color::kSecondary,
            .statusSize = kSmallPrint.size};
  }
  const IsoCheck& iso = *setup.isoResult;
  // A negative file size is raised to 0 before the conversion to unsigned; -1 would otherwise come
  // out as 18,446,744,073,709,551,615 bytes.
  return {.mark = Icon::Check,
          .title = FileName(iso),
          .status =
              fmt::format("{} · {} · {} GB", Tr(Text::IsoValid), Format(Text::IsoSummary, kGameTitle, kSupportedRegion),
                          FormatGigabytes(static_cast<uint64_t>(std::max<int64_t>(iso.fileSize, 0)))),
          .statusSize = kSmallPrint.size};
}

// Returns whether the player asked for the file dialog.
bool DrawImageChoice(App& app, SetupLayout& layout, IsoState state) {
  const bool browse = DrawDropZone(app, layout, state);
  if (state != IsoState::Waiting)
    layout.y = DrawStatusRow(CheckStatus(app.setup), {layout.left, layout.y}, layout.width);
  layout.Skip(12);
  // The refusal is written by StartExtraction and stays on screen until another check begins or a
  // later attempt finds enough space.
  ui::DrawWrappedText(kSmallPrint, {layout.left, layout.y}, layout.width, 1.4f, color::kSoftDanger,
                      app.setup.spaceRefusal);
  return browse;
}

// The words of the rejection card. The title is still a text's identifier, translated when it is
// drawn, while the other two are finished strings.
struct Rejection {
  Text title;
  std::string body;
  std::string gameDetected;
};

// The first three codes share title and help and differ only in what was detected. Numbers are
// padded to eight hexadecimal digits, so a title ID of 0x1234ABC reads "Title ID 01234ABC". The
// default stands for an image that could not be read; a supported one does not get here, as its
// state is Valid.
Rejection Explain(const IsoCheck& iso) {
  const auto wrongGame = [](std::string detected) {
    return Rejection{Text::IsoWrongGame, Format(Text::IsoWrongGameHelp, kGameTitle), std::move(detected)};
  };
  switch (iso.code) {
    case IsoCheck::Code::NotADisc: return wrongGame(Tr(Text::IsoNotADisc));
    case IsoCheck::Code::NoExecutable: return wrongGame(Tr(Text::IsoNoExecutable));
    case IsoCheck::Code::OtherGame: return wrongGame(fmt::format("Title ID {:08X}", iso.titleId));
    case IsoCheck::Code::OtherVersion:
      return {Text::IsoWrongVersion, Format(Text::IsoWrongVersionHelp, kGameTitle, kSupportedRegion),
              fmt::format("{} (CRC {:08X})", kGameTitle, iso.crc32)};
    default: return {Text::IsoUnreadable, Tr(Text::IsoUnreadableHelp), Tr(Text::IsoNotADisc)};
  }
}

void DrawRejection(SetupLayout& layout, const IsoCheck& iso) {
  constexpr TextStyle kTitle{Font::SemiBold, 18}, kBody{Font::Regular, 15}, kValue{Font::SemiBold, 14};
  const Rejection rejection = Explain(iso);
  // The texts begin 40 units in, to the right of the icon, and end at the layout's right edge.
  const float x = layout.left + Scaled(40), width = layout.Right() - x;

  layout.DrawRule();
  ui::DrawIcon(Icon::Alert, {layout.left, layout.y + Scaled(17)}, 24, color::kSoftDanger, 1.9f);
  layout.Skip(16);
  layout.y += ui::DrawWrappedText(kTitle, {x, layout.y}, width, 1.3f, color::kBright, Tr(rejection.title)) + Scaled(4);
  layout.y += ui::DrawWrappedText(kBody, {x, layout.y}, width, 1.45f, color::kSecondary, rejection.body) + Scaled(12);

  // Draws one row and moves the layout down by a line. The value's column is measured from the
  // layout's left edge and not from x, which leaves 150 - 40 = 110 units for the label. A long
  // value, such as a file name, is shortened to the room that remains.
  const auto detail = [&](Text label, std::string_view value) {
    const float valueX = layout.left + Scaled(150);
    ui::DrawText(kSmallPrint, {x, layout.y}, color::kMuted, Tr(label));
    ui::DrawText(kValue, {valueX, layout.y}, color::kBright, ui::Ellipsize(kValue, value, layout.Right() - valueX));
    layout.y += ui::LineHeight(kSmallPrint);
  };
  detail(Text::IsoFile, FileName(iso));
  layout.Skip(4);
  detail(Text::IsoGameDetected, rejection.gameDetected);
  layout.Skip(16);
  layout.DrawRule();
}

// Returns whether the player asked for the file dialog.
bool DrawRejectionCard(App& app, SetupLayout& layout) {
  DrawRejection(layout, *app.setup.isoResult);
  layout.Skip(20);
  const ImVec2 position{layout.left + Scaled(2), layout.y};
  const char* label = Tr(Text::ChooseAnotherFile);
  // The hint starts 16 units after the button's right edge, so the button's width is worked out
  // from the label before the button is drawn. The button's height is passed as the text's box to
  // line the two up.
  ui::DrawText(kSmallPrint, position + ImVec2{ui::PadButtonWidth(kChooseButton, label) + Scaled(16), 0}, color::kMuted,
               Tr(Text::OrDragItHere), Scaled(kChooseButton.height));
  return MakePrimary(app, "##other", ui::PadButton("##other", position, kChooseButton, label).pressed);
}

// Takes the layout by value, so that the shift of buttonTop below stays within this row.
void DrawButtons(App& app, SetupLayout layout, bool valid) {
  PadButtonStyle extract = kPrimarySetupButton;
  extract.label.size = 22;
  extract.height = 56;
  ButtonStyle back = kSecondarySetupButton;
  back.height = 44;
  // This row is lower than the others, and ends where they do.
  layout.buttonTop += Scaled(kPrimarySetupButton.height - extract.height) / 2;

  const bool pressed =
      ui::PadButton("##extract", layout.FirstButton(extract.height), extract, Tr(Text::ExtractAndInstall), valid)
          .pressed;
  // The test of valid comes first for two reasons: without a valid image another button may
  // already be primary in this frame, and StartExtraction needs a result to read.
  if (valid && MakePrimary(app, "##extract", pressed)) app.StartExtraction();
  const ImVec2 backAt = layout.ButtonAfter(extract, Text::ExtractAndInstall, back.height);
  const bool backPressed = ui::Button("##back", backAt, back, Tr(Text::SetupBack)) || SetupActionPressed(Action::B);
  // An extraction that began in this very frame must not run on unseen.
  if (backPressed && app.firstRunStep == FirstRunStep::IsoFile) app.GoToFirstRunStep(FirstRunStep::Welcome);
}

}  // namespace

void DrawIsoStep(App& app, SetupLayout& layout) {
  const IsoState state = app.setup.Iso();
  DrawSetupHeading(layout, Text::ChooseIsoTitle, Format(Text::ChooseIsoBody, kGameTitle));
  layout.Skip(26);
  const bool browse =
      state == IsoState::Rejected ? DrawRejectionCard(app, layout) : DrawImageChoice(app, layout, state);
  // X does the same as the browse button. Neither opens the dialog during a check, since
  // StartIsoCheck would drop the path chosen there.
  if (state != IsoState::Checking && (browse || SetupActionPressed(Action::X))) app.BrowseForIso();
  DrawButtons(app, layout, state == IsoState::Valid);
}

}  // namespace launcher
