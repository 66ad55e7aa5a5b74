/*
 * Draws the rows in which the pad button behind an input is chosen, cancelled or cleared.
 * MappingSection reads the controller's masks once and hands them to InputRow, which picks what
 * the chip shows and acts on a press or a clear. DrawInputRow only draws the row and reports what
 * happened to its chip. The capture state in App decides which row is waiting for a button.
 */
#include "launcher/controls/input_names.h"
#include "launcher/controls/pad_names.h"
#include "launcher/controls/sections.h"
#include "launcher/texts/option_texts.h"

namespace launcher {
namespace {

// Nothing for the sticks' directions and the d-pad, which stay where they are.
std::optional<RemapTarget> TargetOf(Control control) {
  switch (control) {
    case Control::LeftStickPress: return RemapTarget::Ls;
    case Control::RightStickPress: return RemapTarget::Rs;
    case Control::A: return RemapTarget::A;
    case Control::B: return RemapTarget::B;
    case Control::X: return RemapTarget::X;
    case Control::Y: return RemapTarget::Y;
    case Control::LeftShoulder: return RemapTarget::Lb;
    case Control::RightShoulder: return RemapTarget::Rb;
    case Control::LeftTrigger: return RemapTarget::Lt;
    case Control::RightTrigger: return RemapTarget::Rt;
    case Control::Start: return RemapTarget::Start;
    case Control::Back: return RemapTarget::Back;
    default: return std::nullopt;
  }
}

ItemBits DrawInputRow(Section& section, const InputName& input, const ChipContent& content) {
  // The control's number scopes the ID, so the rows can share "##chip" and still differ.
  ImGui::PushID(static_cast<int>(input.control));
  const ImGuiID id = ImGui::GetID("##chip");
  ImGui::PopID();
  if (content.enabled) section.AddFocusable(id);

  const Rect row = section.NextRow(), chip = RowTrailingRect(row, kAssignmentChipWidth);
  DrawControlsRowLabel(row, chip.x0, {input.name, input.Dot(), content.assigning, IsActiveItemFlag(id)});
  return DrawChipButton(id, chip, content);
}

void InputRow(Section& section, const Controller& controller, const InputName& input, const ButtonMasks& masks) {
  const std::optional<RemapTarget> target = TargetOf(input.control);
  // Without a target there is no mask to look up, so the chip is disabled and shows a fixed name.
  if (!target) {
    DrawInputRow(section, input, {.label = input.secondName ? input.secondName : input.name, .enabled = false});
    return;
  }

  App& app = section.app;
  if (app.capture.buttonTarget == target) {
    if (DrawInputRow(section, input, {.label = Tr(Text::PressAButton), .assigning = true}).pressed)
      app.CancelAssignment();
    return;
  }

  // A target can have several sources, such as south and paddle4 for A by default; the chip shows
  // just the first, south.
  const std::optional<RemapSource> source = LowestMaskBit(masks[*target]);
  const ChipContent unassigned{.label = Tr(Text::Unassigned), .empty = true};
  const ItemBits bits = DrawInputRow(section, input, source ? PadButtonName(*source, controller.padType) : unassigned);
  // A press wins over a clear, and a target without a source is not cleared or saved again.
  if (bits.pressed) {
    app.capture.WaitForButton(*target, controller.id);
  } else if (source && section.Clears(bits)) {
    RemapOf(app, controller.id).Clear(*target);
    app.SaveOptions();
  }
}

}  // namespace

void MappingSection(Section& section, const Controller& controller) {
  if (!controller.IsInstrument()) section.PartChoice(controller.key);
  // The part choice is drawn before this return, so a pad that sings still shows it.
  if (controller.Sings()) return;

  if (!controller.PlaysDrums()) {
    if (!controller.IsGuitar()) {
      section.SwitchRow("##gamepad_tap", GameOptionTexts().strumOnFret, section.app.settings.gamepad_tap);
    }
    CalibrationStep(section, controller, CalibrationKind::Whammy);
    CalibrationStep(section, controller, CalibrationKind::Tilt);
  }

  // A copy from before the rows are drawn: a clear in one of them shows the next time the section
  // is drawn.
  const ButtonMasks masks = RemapOf(section.app, controller.id).Masks();
  for (const InputGroup& group :
       InputNamesOf(controller.PlaysDrums() ? InstrumentPart::Drums : InstrumentPart::Guitar)) {
    for (const InputName& input : group.inputs) InputRow(section, controller, input, masks);
  }
}

}  // namespace launcher
