/*
 * Lays out the Controls page: the cards on the left, and on the right the header and the section
 * of one device. ControlsPage lists the controllers once and builds a Pane from the list, which
 * settles the shown device for the whole frame. The cards come next, since they read that device,
 * then the pane's rows, and last the focus moves, which need both the card's item and the rows.
 * The Pane points into the list and must not outlive it. FinishControlsFrame has to run after the
 * page, to clean up what was not shown in the frame.
 */
#include <imgui_internal.h>

#include <algorithm>
#include <utility>

#include "base/text.h"
#include "launcher/controls/device_cards.h"
#include "launcher/controls/sections.h"
#include "launcher/controls/tips.h"
#include "launcher/settings/row_list.h"

namespace launcher {
namespace {

using ui::Scaled;
using Kind = DeviceCard::Kind;

constexpr float kPaneLeft = 392, kPageMargin = 56, kScrollbarRoom = 16;
constexpr float kRuleTop = 104;
constexpr char kResetItem[] = "##reset";

constexpr TextStyle kPaneTitle{Font::DisplayMedium, 26, 0.015f};
constexpr TextStyle kSubtitle{Font::Regular, 15};
constexpr ButtonStyle kResetButton{.height = 34};
constexpr Color kNoticeColor = 0xFF7AE5F4;

// The selected controller, which has a new id once it has been unplugged or lent to the game; else the first
// guitar, the first drum kit or the first of all. Null when there is none.
const Controller* ChosenController(const ControlsState& state, std::span<const Controller> controllers) {
  const auto known = state.controllerKeys.find(state.selected.controller);
  // Tuples compare from left to right and false is below true, so the selected id beats an equal
  // key, which beats a guitar, which beats a drum kit. On a tie max_element keeps the first: with
  // no match among a pad, a drum kit and two guitars, the first guitar wins.
  const auto rank = [&](const Controller& controller) {
    const bool sameKey = known != state.controllerKeys.end() && known->second == controller.key;
    return std::tuple(controller.id == state.selected.controller, sameKey, controller.IsGuitar(),
                      controller.IsDrumKit());
  };
  return controllers.empty() ? nullptr : &*std::ranges::max_element(controllers, {}, rank);
}

std::string Capitalized(std::string text) {
  if (!text.empty()) text.front() = base::AsciiUpper(text.front());
  return text;
}

// The right side of the page in one frame: the header and the section of the shown device.
class Pane {
 public:
  Pane(App& app, const Rect& area, std::span<const Controller> controllers)
      : app_(app),
        bounds_{area.x0 + Scaled(kPaneLeft), area.y0, area.x1 - Scaled(kPageMargin), area.y1},
        microphone_(app.controls.selected.kind == Kind::Microphone),
        controller_(app.controls.selected.kind == Kind::Controller ? ChosenController(app.controls, controllers)
                                                                   : nullptr) {}

  [[nodiscard]] DeviceCard Card() const {
    // The id is that of the controller found, which may differ from the selected one. If a
    // controller is selected but none is connected, controller_ is null and microphone_ false, so
    // the keyboard is shown.
    if (controller_) return {Kind::Controller, controller_->id};
    return {microphone_ ? Kind::Microphone : Kind::Keyboard};
  }

  // Returns the focusable rows: the reset button, then the section's.
  std::vector<FocusSection> Draw() const {
    // The reset comes before the section is drawn, so the rows show the new values in the same
    // frame.
    if (Header()) Reset();
    const ImGuiID resetItem = ImGui::GetID(kResetItem);
    std::vector<FocusSection> rows = ScrollingSection();
    // ControlsPage counts on the reset button being row 0 and the section's first row being row 1.
    rows.insert(rows.begin(), {resetItem, resetItem});
    return rows;
  }

  void ShowTips() const {
    if (controller_) return ShowControllerTips(app_, *controller_);
    microphone_ ? ShowMicrophoneTips(app_) : ShowKeyboardTips(app_);
  }

 private:
  [[nodiscard]] std::string Title() const {
    if (microphone_) return Tr(Text::Microphone);
    return Format(Text::MappingOf, controller_ ? ControllerLayoutName(*controller_) : Tr(Text::KeyboardAndMouse));
  }

  [[nodiscard]] std::pair<std::string, Color> Subtitle() const {
    if (microphone_) return {SingingControllers(app_), color::kMuted};
    if (!controller_) {
      // A notice about a key takes the place of the help text until its time is up.
      if (std::chrono::steady_clock::now() < app_.capture.noticeUntil) return {app_.capture.keyNotice, kNoticeColor};
      return {Tr(Text::KeyboardMappingHelp), color::kMuted};
    }
    if (!controller_->Sings()) return {Tr(Text::MappingHelp), color::kMuted};
    // A singing controller has its microphone named here instead of the mapping help.
    return {Tr(Text::Microphone) + (": " + MicrophoneLabel(app_.settings.usb_microphones.front()).text), color::kMuted};
  }

  // True when the reset button is pressed.
  [[nodiscard]] bool Header() const {
    const float top = bounds_.y0 + Scaled(28), middle = top + ui::LineHeight(kPaneTitle) / 2;
    const char* resetLabel = Tr(Text::HintReset);
    const float resetLeft = bounds_.x1 - ui::ButtonWidth(kResetButton, resetLabel);

    const std::string chip = Capitalized(Tr(Text::Experimental));
    const float chipGap = Scaled(14), chipRoom = controller_ ? 0 : chipGap + ui::ChipWidth(chip);
    // The title gets what the button and the chip leave. At scale 1, with a pane from 392 to 1224
    // and a button 100 wide, resetLeft is 1124 and a controller's title may take 1124 - 24 - 392 =
    // 708.
    const std::string title = ui::Ellipsize(kPaneTitle, Title(), resetLeft - Scaled(24) - chipRoom - bounds_.x0);
    ui::DrawText(kPaneTitle, {bounds_.x0, top}, color::kBright, title);
    if (!controller_) ui::DrawChip({bounds_.x0 + ui::TextWidth(kPaneTitle, title) + chipGap, middle}, chip);

    const auto [subtitle, subtitleColor] = Subtitle();
    ui::DrawText(kSubtitle, {bounds_.x0, bounds_.y0 + Scaled(70)}, subtitleColor,
                 ui::Ellipsize(kSubtitle, subtitle, bounds_.Width()));
    const float rule = ui::Snap(bounds_.y0 + Scaled(kRuleTop));
    ui::FillRect({bounds_.x0, rule, bounds_.x1, rule + ui::Hairline()}, color::kHairline);

    return ui::Button(kResetItem, {resetLeft, middle - Scaled(kResetButton.height) / 2}, kResetButton, resetLabel);
  }

  [[nodiscard]] std::vector<FocusSection> ScrollingSection() const {
    // Each device has items of its own, and scrolls by itself.
    ImGui::PushID(Card().Scope());
    // Wider than the rows by kScrollbarRoom, so that the scrollbar has a place beside them.
    ui::BeginScrollArea("##mapping", {bounds_.x0, bounds_.y0 + Scaled(kRuleTop + 1),
                                      bounds_.x1 + Scaled(kScrollbarRoom), bounds_.y1 - Scaled(28)});
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    Section section(app_, origin, bounds_.Width());
    if (controller_) {
      MappingSection(section, *controller_);
    } else {
      microphone_ ? MicrophoneSection(section) : KeyboardSection(section);
    }
    // The rows take no room in ImGui's layout; this gives the area its height to scroll over.
    ImGui::SetCursorScreenPos(origin);
    ImGui::Dummy({section.Width(), section.Height()});
    ui::EndScrollArea();
    ImGui::PopID();
    return std::move(section.focusRows);
  }

  void Reset() const {
    // Dropped first, so that an assignment still waiting cannot write into the mapping that is
    // being reset.
    app_.CancelAssignment();
    LauncherSettings& settings = app_.settings;
    if (microphone_) {
      settings.usb_microphones = {};
    } else if (controller_) {
      for (const CalibrationKind kind : {CalibrationKind::Whammy, CalibrationKind::Tilt}) {
        std::string& list = CalibrationList(settings, kind);
        // Only the entry under this controller's key is emptied; the list is shared with the other
        // controllers.
        list = SetListEntry(list, controller_->key, "");
      }
      RemapOf(app_, controller_->id).Reset();
    } else {
      // The part that the keyboard plays now decides what is reset, so resetting the guitar keys
      // does not call for the drum keys' reset.
      switch (settings.KeyboardPart()) {
        case InstrumentPart::Guitar: settings.ResetKeyboardKeys(); break;
        case InstrumentPart::Drums: settings.ResetDrumKeys(); break;
        case InstrumentPart::Vocals: settings.ApplyPadLayout(0); break;
      }
    }
    app_.SaveOptions();
  }

  App& app_;
  Rect bounds_;
  bool microphone_;
  const Controller* controller_;  // null for the keyboard and the microphone
};

// Up and down go from row to row; left and B go back to the card. True when the focus is in the pane.
bool NavigatePane(App& app, std::span<const FocusSection> rows, ImGuiID card) {
  const ImGuiID focused = ui::FocusedId();
  const auto row = std::ranges::find_if(
      rows, [focused](const FocusSection& each) { return each.first == focused || each.second == focused; });
  // With the focus elsewhere nothing is touched, and the cards handle their own moves.
  if (row == rows.end()) return false;

  app.backFocusId = card;
  app.StepSectionFocus(rows);
  // Left leads out only from a row's first item; from its second it remains an ordinary move
  // inside the row. The cancel keeps ImGui from carrying out the same move as well.
  if (row->first == focused && SubmittedMove() == ImGuiDir_Left) {
    ui::RequestFocus(card);
    ImGui::NavMoveRequestCancel();
  }
  return true;
}

}  // namespace

void App::ControlsPage(const Rect& area) {
  const std::vector<Controller> controllers = ListControllers(*this);
  const Pane pane(*this, area, controllers);
  // Also when a controller comes or goes: a capture must never wait unseen.
  const bool deviceChanged = std::exchange(controls.shown, pane.Card()) != pane.Card();
  if (deviceChanged) CancelAssignment();
  // While an item is active the && leaves the flag alone, so the request waits for a later frame
  // instead of being lost.
  const bool enterSection = GImGui->ActiveId == 0 && std::exchange(controls.focusSectionNext, false);

  // The cards mark the device in controls.shown, so it is set above. A card chosen here changes
  // the selection after the pane was built and comes up in the next frame.
  const ImGuiID card = DeviceCards(*this, area, controllers);
  defaultFocusId = card;
  const std::vector<FocusSection> rows = pane.Draw();

  // Stores where the focus is now and yields where it was in the last frame.
  const bool focusWasInPane = std::exchange(controls.focusInPane, NavigatePane(*this, rows, card));
  // With the reset button as the only row there is nothing to enter, and the request is simply
  // used up.
  if (enterSection && rows.size() > 1) {
    ui::RequestFocus(rows[1].first);
  } else if (deviceChanged && focusWasInPane && !controls.focusInPane) {
    ui::RequestFocus(card, GImGui->NavCursorVisible);  // the focused row went with its device
  }

  // While a popup is open or a capture takes the input, Y belongs to them.
  if (!ui::AnyPopupOpen() && !capture.OwnsInput() && ui::ActionPressed(Action::Y)) pane.ShowTips();
  controls.choicePopup.Draw();
}

void App::FinishControlsFrame() {
  controls.calibration.Expire(capture.calibration, controls.clock());
  // A meter that was not drawn in this frame is closed, whether the page was left or another
  // device was chosen.
  if (controls.meterFrame != ImGui::GetFrameCount()) CloseMicrophoneMeter();
  // Cleared on other pages, so that coming back does not move the focus because of an old request.
  if (page != Page::Controls) controls.focusSectionNext = controls.focusInPane = false;
}

void App::CloseMicrophoneMeter() { controls.meter.Close(); }

}  // namespace launcher
