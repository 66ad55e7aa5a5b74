/*
 * Draws the keyboard's part of the Controls page and acts on input in the same pass, as is usual
 * with ImGui. KeyboardSection is the entry: it lists the pad's controls by group for a singer, and
 * an instrument's own names otherwise. Either way a control goes through KeyRow, which lays out
 * its two chips, and KeyChip, which shows a binding, clears it, or starts or cancels a wait. The
 * wait lives in app.capture, and a binding cleared, a layout picked or a sensitivity changed here
 * is saved at once.
 */
#include <fmt/format.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <vector>

#include "launcher/controls/input_names.h"
#include "launcher/controls/sections.h"
#include "launcher/settings/key_binding.h"
#include "launcher/settings/key_names.h"
#include "launcher/settings/row_list.h"
#include "launcher/texts/option_texts.h"

namespace launcher {
namespace {

using ui::Scaled;

// Escape is a key like any other here, so a wait needs another way out.
constexpr std::chrono::seconds kKeyWaitLimit{6};

constexpr std::size_t kSlots = 2;
constexpr float kKeyChipWidth = 128;
// Measured from the row's right edge: the first slot lies a chip and a gap of 8 further in, so it
// is drawn to the left of the second.
constexpr std::array<float, kSlots> kKeyChipMargins = {kRowMargin + kKeyChipWidth + 8, kRowMargin};

// In tenths.
constexpr float kLeastSensitivity = 1, kMostSensitivity = 50;

// A group takes in the controls from first to last, both included, by the order of the
// enumerators. A new Control must stand inside one of these ranges to get a row for a singer.
struct PadGroup {
  Text title;
  Control first;
  Control last;
};

constexpr PadGroup kPadGroups[] = {
    {Text::GroupLeftStick, Control::LeftStickUp, Control::LeftStickPress},
    {Text::GroupRightStick, Control::RightStickUp, Control::RightStickPress},
    {Text::GroupButtons, Control::A, Control::RightTrigger},
    {Text::GroupDpad, Control::DpadUp, Control::Back},
};

Color FaceButtonDot(Control control) {
  switch (control) {
    case Control::A: return color::kSuccess;
    case Control::B: return color::kSoftDanger;
    case Control::X: return color::kBlue;
    case Control::Y: return color::kWarning;
    default: return color::kNone;
  }
}

void GroupTitle(Section& section, const char* title) {
  constexpr TextStyle kStyle{Font::SemiBold, 14};
  constexpr float kAbove = 16, kBelow = 6;
  // NextRow takes unscaled units, and LineHeight gives scaled ones: at scale 1.5 a line of 27
  // counts as 18, and the row is 16 + 18 + 6 = 40 high.
  const Rect row = section.NextRow(kAbove + ui::LineHeight(kStyle) / ui::Scale() + kBelow);
  ui::DrawText(kStyle, {row.x0 + Scaled(kRowMargin), row.y0 + Scaled(kAbove)}, color::kSecondary, title);
}

void LayoutRow(Section& section) {
  LauncherSettings& settings = section.app.settings;
  std::vector<std::string> labels;
  for (const PadLayout& layout : PadLayouts()) labels.emplace_back(Tr(layout.label));
  const std::optional<std::size_t> preset = settings.PadLayoutIndex();
  // Keys that match no layout get a label of their own after the presets, at index
  // kPadLayoutCount, which the choice then shows as selected.
  if (!preset) labels.emplace_back(Tr(Text::LayoutOwnKeys));

  if (const auto picked = section.ChoiceRow("pad_layout", Tr(Text::Layout), labels, preset.value_or(kPadLayoutCount))) {
    settings.ApplyPadLayout(*picked);
    section.app.SaveOptions();
  }
}

ChipContent WaitingChip(ModifierBits held) {
  std::string label;
  for (const Modifier& modifier : kModifiers) {
    if (held & modifier.bit) label.append(Tr(modifier.label)).append(" + ");
  }
  // With a modifier labelled Shift held, the chip reads "Shift + …".
  return {.label = label.empty() ? Tr(Text::PressAKey) : label + "…", .assigning = true};
}

ChipContent AlternativeChip(std::string_view alternative) {
  if (alternative.empty()) return {.label = Tr(Text::Unassigned), .empty = true};
  const KeyDisplay display = KeyDisplayText(alternative);
  return {display.text, display.arrow};
}

void KeyChip(Section& section, ImGuiID id, const Rect& rect, Control control, std::size_t slot) {
  App& app = section.app;
  // At most one chip waits, as capture holds one control and one slot. Pressing it again ends the
  // wait instead of starting a new one.
  if (app.capture.keyTarget == control && app.capture.keySlot == slot) {
    if (DrawChipButton(id, rect, WaitingChip(app.capture.modifiers.heldModifiers)).pressed) app.CancelAssignment();
    return;
  }

  std::string& binding = app.settings.KeyboardBindings()[control];
  const std::vector<std::string> alternatives = SplitAtCommas(binding);
  // A binding holds its alternatives separated by commas; with one key, slot 1 shows as
  // unassigned.
  const ChipContent content = AlternativeChip(slot < alternatives.size() ? alternatives[slot] : "");
  const ItemBits bits = DrawChipButton(id, rect, content);
  if (bits.pressed) {
    // Must be the clock that KeyboardSection compares with, or the time limit would be off.
    app.capture.WaitForKey(control, slot, app.controls.clock());
  } else if (!content.empty && section.Clears(bits)) {
    binding = WithAlternative(binding, slot, "");
    app.SaveOptions();
  }
}

void KeyRow(Section& section, Control control, Color dot) {
  const Rect row = section.NextRow();
  std::array<ImGuiID, kSlots> ids;
  std::array<Rect, kSlots> chips;
  for (std::size_t slot = 0; slot < kSlots; ++slot) {
    // Gives each chip a number of its own: a control with the value 5 has 10 and 11. A control
    // drawn in two rows would have the same ids twice.
    ImGui::PushID(static_cast<int>(kSlots * static_cast<std::size_t>(control) + slot));
    ids[slot] = ImGui::GetID("##slot");
    ImGui::PopID();
    chips[slot] = RowTrailingRect(row, kKeyChipWidth, kKeyChipMargins[slot]);
  }
  section.focusRows.push_back({ids.front(), ids.back()});

  const App& app = section.app;
  DrawControlsRowLabel(row, chips.front().x0,
                       {ControlLabel(app.settings, control), dot, app.capture.keyTarget == control,
                        std::ranges::any_of(ids, IsActiveItemFlag)});
  for (std::size_t slot = 0; slot < kSlots; ++slot) KeyChip(section, ids[slot], chips[slot], control, slot);
}

void PadKeyRows(Section& section) {
  for (const PadGroup& group : kPadGroups) {
    GroupTitle(section, Tr(group.title));
    for (const Control control : kControls) {
      if (control >= group.first && control <= group.last) KeyRow(section, control, FaceButtonDot(control));
    }
  }
}

// -1, 0 or +1.
int SensitivityStep(ImGuiID id, const Rect& chip, const ItemBits& bits) {
  // A click on the left half lowers the value. With the mouse idle, a press raises it wherever the
  // pointer rests.
  if (bits.pressed) return !ui::MouseIdle() && ImGui::GetMousePos().x < chip.Center().x ? -1 : 1;
  const ImGuiDir move = SubmittedMove();
  if (ui::FocusedId() != id || (move != ImGuiDir_Left && move != ImGuiDir_Right)) return 0;
  // Without this the same key could also move the focus.
  ImGui::NavMoveRequestCancel();
  return move == ImGuiDir_Left ? -1 : 1;
}

void SensitivityRow(Section& section) {
  constexpr float kChipWidth = 160, kChevronSize = 16, kChevronInset = 8, kChevronStroke = 2.2f;
  LauncherSettings& settings = section.app.settings;
  const Rect row = section.NextRow(), chip = RowTrailingRect(row, kChipWidth);
  const ImGuiID id = ImGui::GetID("##sensitivity");

  DrawControlsRowLabel(row, chip.x0, {.text = Tr(Text::MouseSensitivity), .focused = IsActiveItemFlag(id)});
  const ItemBits bits = DrawChipButton(
      id, chip, {.label = fmt::format("{:.1f}×", settings.mnk_sensitivity), .enabled = settings.mnk_mouse});
  const Color chevrons = settings.mnk_mouse ? color::kBody : color::kMuted;
  const float top = chip.Center().y - Scaled(kChevronSize) / 2;
  ui::DrawIcon(Icon::ChevronLeft, {chip.x0 + Scaled(kChevronInset), top}, kChevronSize, chevrons, kChevronStroke);
  ui::DrawIcon(Icon::ChevronRight, {chip.x1 - Scaled(kChevronInset + kChevronSize), top}, kChevronSize, chevrons,
               kChevronStroke);
  // With the mouse off, the chip is shown but can't be focused or changed.
  if (!settings.mnk_mouse) return;

  section.AddFocusable(id);
  if (const int step = SensitivityStep(id, chip, bits); step != 0) {
    // Counting in whole tenths keeps float errors from building up: 1.2 becomes 12, then 13, then
    // 1.3. At 5.0 a step up gives 51, which is clamped to 50.
    const float tenths = std::round(settings.mnk_sensitivity * 10 + static_cast<float>(step));
    settings.mnk_sensitivity = std::clamp(tenths, kLeastSensitivity, kMostSensitivity) / 10;
    section.app.SaveOptions();
  }
}

}  // namespace

void InstrumentKeyRows(Section& section, InputNames names) {
  for (const InputGroup& group : names) {
    GroupTitle(section, group.title);
    for (const InputName& input : group.inputs) KeyRow(section, input.control, input.Dot());
  }
  std::vector<Control> others;
  // What the instrument leaves unnamed still gets a row, so each control in kControls can be
  // bound.
  std::ranges::copy_if(kControls, std::back_inserter(others),
                       [names](Control control) { return !FindInputName(names, control); });
  if (others.empty()) return;
  GroupTitle(section, Tr(Text::OtherControls));
  for (const Control control : others) KeyRow(section, control, FaceButtonDot(control));
}

void KeyboardSection(Section& section) {
  App& app = section.app;
  LauncherSettings& settings = app.settings;
  // Checked before the rows are drawn, so a wait that ran out is not shown once more.
  if (app.capture.keyTarget && app.controls.clock() - app.capture.keyWaitStart > kKeyWaitLimit) app.CancelAssignment();

  section.SwitchRow("##mnk", Tr(Text::PlayWithKeyboard), settings.mnk_mode);
  if (settings.KeyboardPart() == InstrumentPart::Guitar) {
    section.SwitchRow("##tap", GameOptionTexts().strumOnFret, settings.mnk_tap);
  }
  section.PartChoice(kKeyboardDeviceKey);
  if (settings.KeyboardSings()) {
    LayoutRow(section);
    PadKeyRows(section);
  } else {
    InstrumentKeyRows(section, InputNamesOf(settings.KeyboardPart()));
  }

  GroupTitle(section, Tr(Text::GroupMouse));
  section.SwitchRow("##mouse", Tr(Text::MouseCamera), settings.mnk_mouse);
  SensitivityRow(section);
}

}  // namespace launcher
