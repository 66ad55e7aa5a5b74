/*
 * Lays out a section's rows from top to bottom and ties them to the settings that they edit. A row
 * takes its place from NextRow, registers its item for the focus, draws itself and reacts to input
 * in the same call. Switches and the instrument choice save the options themselves, while
 * ChoiceRow leaves that to its caller. The lists share one popup in the app, which is matched to a
 * row by its item id.
 */
#include "launcher/controls/sections.h"

namespace launcher {
namespace {

constexpr float kChoiceBoxWidth = 224;

void DrawChoiceBox(const Rect& box, std::string_view value, bool hovered, bool open) {
  ui::FillRect(box, ui::LightenIf(hovered, color::kFill), kValueRounding);
  ui::StrokeRect(box, open ? color::kAccent : color::kBorder, kValueRounding, open ? 2 : 1);
  DrawCentredValue(box, 14, kValueText, color::kBright, value, Icon::ChevronDown, color::kBody);
}

}  // namespace

Rect Section::NextRow(float height) {
  // The width is used as it was given, and only the height is scaled from units.
  const Rect row = Rect::At(next_, {width_, ui::Scaled(height)});
  next_.y = row.y1;
  return row;
}

void Section::SwitchRow(const char* id, std::string_view label, bool& setting) {
  const ImGuiID item = ImGui::GetID(id);
  AddFocusable(item);
  if (DrawToggleRow(item, NextRow(), label, setting)) app.SaveOptions();
}

std::optional<std::size_t> Section::ChoiceRow(const char* id, std::string_view label,
                                              std::span<const std::string> labels, std::size_t current) {
  const Rect row = NextRow(), box = RowTrailingRect(row, kChoiceBoxWidth);
  const ImGuiID item = ImGui::GetID(id);
  const ItemBits bits = ui::ItemBehavior(item, row);
  AddFocusable(item);

  ChoicePopup& popup = app.controls.choicePopup;
  std::optional<std::size_t> picked;
  // An open list is followed each frame with the row's current box. A press opens the list only
  // when it isn't already this row's.
  if (popup.BelongsTo(item)) {
    picked = popup.Follow(box);
  } else if (bits.pressed) {
    app.CancelAssignment();
    popup.Open(item, labels, current, box);
  }

  DrawControlsRowLabel(row, box.x0, {.text = label, .focused = bits.focused});
  if (bits.hovered && !bits.focused) DrawRowHover(row);
  // The popup is asked again, since the calls above may have opened or closed it. An index out of
  // range shows an empty value.
  DrawChoiceBox(box, current < labels.size() ? labels[current] : "", bits.hovered, popup.BelongsTo(item));
  return picked == current ? std::nullopt : picked;
}

void Section::PartChoice(std::string_view key) {
  // The order must match the values of InstrumentPart, because the index is cast to and from it.
  const std::string labels[] = {PartLabel(InstrumentPart::Guitar), PartLabel(InstrumentPart::Drums),
                                PartLabel(InstrumentPart::Vocals)};
  std::string& parts = app.settings.gamepad_device_subtypes;
  const auto current = static_cast<std::size_t>(DeviceListValue(parts, key));
  if (const auto picked = ChoiceRow("part", Tr(Text::Instrument), labels, current)) {
    parts = SetDeviceListValue(parts, key, static_cast<InstrumentPart>(*picked));
    app.SaveOptions();
  }
}

bool Section::Clears(const ItemBits& bits) const { return !app.capture.OwnsInput() && ClearRequested(bits); }

}  // namespace launcher
