/*
 * Draws the column of device cards and turns a press or a move to the right into a choice.
 * DeviceCards gathers the contents of the cards from the controllers and the settings, then
 * places, draws and handles them in one pass from top to bottom. It marks the card in
 * controls.shown, which the page must have set before, and writes controls.selected and
 * focusSectionNext, which the page acts on in its next frame. The GameInput card is never
 * selected; pressing it offers an installation.
 */
#include "launcher/controls/device_cards.h"

#include <imgui_internal.h>

#include "launcher/controls/game_input.h"
#include "launcher/controls/sections.h"
#include "launcher/settings/row_list.h"

namespace launcher {
namespace {

using ui::Scaled;
using Kind = DeviceCard::Kind;

constexpr float kTextMargin = 56;
// kCardStep goes from top to top: with cards 64 high, 70 leaves a gap of 6.
constexpr float kCardMargin = 40, kCardWidth = 320, kCardHeight = 64, kCardStep = 70;
constexpr float kCardIconLeft = 30, kCardIconSize = 26;
constexpr float kDotRadius = 4;

constexpr TextStyle kPageTitle{Font::DisplaySemiBold, 44, 0.015f};
constexpr TextStyle kListHeading{Font::SemiBold, 14};
constexpr TextStyle kCardTitle{Font::SemiBold, 16};
constexpr TextStyle kSmallText{Font::Regular, 14};

struct CardContent {
  DeviceCard card;
  Icon icon;
  std::string title;
  DeviceStatus status;
};

// Each detail brings its own separator, so one that is left out leaves no stray dot behind.
void AddDetail(std::string& text, const char* detail) { text.append(" · ").append(detail); }

CardContent ControllerCard(const Controller& controller) {
  Icon icon = Icon::Gamepad;
  std::string status = Tr(Text::ControllerKind);
  if (controller.IsInstrument()) {
    icon = controller.IsGuitar() ? Icon::Guitar : Icon::Drum;
    status = Tr(controller.IsGuitar() ? Text::GuitarKind : Text::DrumKitKind);
  }
  if (const char* layout = PadLayoutName(controller.padType)) AddDetail(status, layout);
  // The part is named only for a plain gamepad, where the player chooses it, and only if it
  // differs from the default, guitar.
  if (controller.kind == SDL_JOYSTICK_TYPE_GAMEPAD && controller.part != InstrumentPart::Guitar) {
    AddDetail(status, PartLabel(controller.part));
  }
  return {{Kind::Controller, controller.id}, icon, ControllerLayoutName(controller), {status, color::kSuccess}};
}

DeviceStatus KeyboardStatus(const LauncherSettings& settings) {
  // While the mode is off the part has no effect, so it is not mentioned.
  if (!settings.mnk_mode) return {Tr(Text::OffExperimental), color::kMuted};
  std::string status = Tr(Text::OnExperimental);
  if (const InstrumentPart part = settings.KeyboardPart(); part != InstrumentPart::Guitar)
    AddDetail(status, PartLabel(part));
  return {status, color::kSuccess};
}

// Nothing unless GameInput is missing and there is something to install it from, or it is being installed.
std::optional<DeviceStatus> GameInputCardStatus() {
  if (GameInputState() == GameInputStatus::Installing)
    return DeviceStatus{Tr(Text::GameInputInstalling), color::kMuted};
  // Without the package a press could install nothing, so there is no card.
  if (GameInputState() != GameInputStatus::Missing || !GameInputInstallerPresent()) return std::nullopt;
  // The text speaks of a failure once a probe after an installation has still not found GameInput.
  return DeviceStatus{Tr(GameInputStillMissing() ? Text::GameInputFailed : Text::GameInputMissing), color::kSoftDanger};
}

// The controllers come first, in the order given; the keyboard and the microphone are listed even
// with nothing connected.
std::vector<CardContent> ListCards(const LauncherSettings& settings, std::span<const Controller> controllers) {
  std::vector<CardContent> cards;
  for (const Controller& controller : controllers) cards.push_back(ControllerCard(controller));
  cards.push_back({{Kind::Keyboard}, Icon::Keyboard, Tr(Text::KeyboardAndMouse), KeyboardStatus(settings)});
  cards.push_back(
      {{Kind::Microphone}, Icon::Microphone, Tr(Text::Microphone), MicrophoneLabel(settings.usb_microphones.front())});
  if (const auto status = GameInputCardStatus()) {
    cards.push_back({{Kind::GameInput}, Icon::Guitar, Tr(Text::XboxOneGuitars), *status});
  }
  return cards;
}

void DrawDot(ImVec2 center, Color color) {
  ImGui::GetWindowDrawList()->AddCircleFilled(center, Scaled(kDotRadius), color);
}

void DrawCard(const Rect& rect, const CardContent& content, const ItemBits& bits, bool shown) {
  if (bits.hovered) DrawRowHover(rect);
  if (bits.focused) ui::FocusHighlight(rect, kRowRounding);
  const float middle = rect.Center().y;
  if (shown) DrawDot({rect.x0 + Scaled(14), middle}, color::kAccent);
  ui::DrawIcon(content.icon, {rect.x0 + Scaled(kCardIconLeft), middle - Scaled(kCardIconSize) / 2}, kCardIconSize,
               color::kSecondary, 1.75f);

  const float left = rect.x0 + Scaled(70), right = rect.x1 - Scaled(14);
  const float titleHeight = ui::LineHeight(kCardTitle) + Scaled(1), statusHeight = ui::LineHeight(kSmallText);
  // Title and status are centred as one block: at scale 1, with lines of 20 and 17, it is 20 + 1 +
  // 17 = 38 high and starts 19 above the middle.
  const float top = middle - (titleHeight + statusHeight) / 2;
  ui::DrawText(kCardTitle, {left, top}, color::kBright, ui::Ellipsize(kCardTitle, content.title, right - left));

  DrawDot({left + Scaled(kDotRadius), top + titleHeight + statusHeight / 2}, content.status.dot);
  // The text starts past the dot: 2 * 4 + 7 = 15 to the right of the title's edge at scale 1.
  const float statusLeft = left + Scaled(2 * kDotRadius + 7);
  ui::DrawText(kSmallText, {statusLeft, top + titleHeight}, color::kMuted,
               ui::Ellipsize(kSmallText, content.status.text, right - statusLeft));
}

void DrawPlaceholder(const Rect& rect) {
  constexpr TextStyle kStyle{Font::Regular, 15};
  ui::DashedRect(rect, color::kBorder, kRowRounding, 4, 3);
  ui::DrawText(kStyle, {rect.x0 + Scaled(kCardIconLeft), rect.y0}, color::kMuted, Tr(Text::NoControllerConnected),
               rect.Height());
}

// It gives way to the cards of those who have taken its advice.
void DrawInvitation(const Rect& area, float cardsBottom) {
  constexpr float kLineStep = 1.45f;
  const char* text = Tr(Text::ConnectAnotherDevice);
  const float width = Scaled(290);
  // Measured up from the bottom, because the number of wrapped lines depends on the text.
  const float top = area.y1 - Scaled(28) - ui::WrappedTextHeight(kSmallText, width, kLineStep, text);
  if (top < cardsBottom) return;
  ui::DrawWrappedText(kSmallText, {area.x0 + Scaled(kTextMargin), top}, width, kLineStep, color::kMuted, text);
}

void OfferInstallation(App& app) {
  // The card is still there during an installation, but must not ask for a second one.
  if (GameInputState() == GameInputStatus::Installing) return;
  // The installer is handed over as the action to confirm, not run here.
  app.Confirm(Tr(Text::InstallGameInputTitle), Tr(Text::InstallGameInputBody), Tr(Text::Install),
              RunGameInputInstaller);
}

// A press chooses the card; without the mouse it also leads into the card's section, as Right does.
void HandleCard(App& app, const DeviceCard& card, ImGuiID id, const ItemBits& bits) {
  const bool movesRight = ui::FocusedId() == id && SubmittedMove() == ImGuiDir_Right;
  if (!movesRight && !bits.pressed) return;
  // Otherwise ImGui would also carry out the move and take the focus to an item of its own
  // choosing.
  if (movesRight) ImGui::NavMoveRequestCancel();
  // Right on the GameInput card leaves the selection as it is and falls through, so it leads into
  // the section that is shown already.
  if (card.kind != Kind::GameInput) {
    // A press on the card that is shown anyway is no choice: a controller that is plugged in later still comes up.
    if (movesRight || card != app.controls.shown) app.controls.selected = card;
  } else if (bits.pressed) {
    return OfferInstallation(app);
  }
  // After a press with the mouse the focus is not sent into the section.
  app.controls.focusSectionNext = movesRight || ui::MouseIdle();
}

}  // namespace

ImGuiID DeviceCards(App& app, const Rect& area, std::span<const Controller> controllers) {
  const float textLeft = area.x0 + Scaled(kTextMargin);
  ui::DrawText(kPageTitle, {textLeft, area.y0 + Scaled(20)}, color::kBright, Tr(Text::TabControls), Scaled(48.4f));
  ui::DrawText(kListHeading, {textLeft, area.y0 + Scaled(98)}, color::kSecondary, Tr(Text::DevicesDetected));

  ImVec2 position{area.x0 + Scaled(kCardMargin), area.y0 + Scaled(126)};
  const auto nextSlot = [&position] {
    const Rect slot = Rect::At(position, {Scaled(kCardWidth), Scaled(kCardHeight)});
    position.y += Scaled(kCardStep);
    return slot;
  };
  // The placeholder uses up a slot, so the cards below it move down by one.
  if (controllers.empty()) DrawPlaceholder(nextSlot());

  // Stays 0 if no card matches the shown device.
  ImGuiID shownItem = 0;
  std::vector<FocusSection> items;
  for (const CardContent& content : ListCards(app.settings, controllers)) {
    ImGui::PushID(content.card.Scope());
    // The id comes from the device and not from its place, so the focus stays with a device when
    // cards above it come or go.
    const ImGuiID id = ImGui::GetID("##device");
    ImGui::PopID();
    const Rect rect = nextSlot();
    const ItemBits bits = ui::ItemBehavior(id, rect);
    const bool shown = content.card == app.controls.shown;
    DrawCard(rect, content, bits, shown);
    HandleCard(app, content.card, id, bits);
    if (shown) shownItem = id;
    // A card is a single item, so it is both ends of its section.
    items.push_back({id, id});
  }
  app.StepSectionFocus(items);
  // position.y is where the next card would start: after four slots at scale 1, 126 + 4 * 70 = 406
  // below the area's top.
  DrawInvitation(area, position.y);
  return shownItem;
}

}  // namespace launcher
