#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "launcher/settings/bindable_controls.h"
#include "launcher/settings/device_list.h"
#include "launcher/texts/texts.h"
#include "launcher/ui/color.h"

// What a controller's buttons are called on a guitar and on a drum kit.
namespace launcher {

struct InputBadge {
  std::string_view text;  // empty for a fret or a pad, which is known by its colour
  ui::Color fill;
  ui::Color textColor;
};

struct InputName {
  Control control;
  InputBadge badge;
  const char* name;
  const char* secondName = nullptr;  // the pad's control that the input also stands for

  // The colour of the dot before the name, if it has one.
  [[nodiscard]] ui::Color Dot() const { return badge.text.empty() ? badge.fill : color::kNone; }
};

struct InputGroup {
  const char* title;
  std::vector<InputName> inputs;
};

// A table lasts until the process ends. English for a number that is no language.
using InputNames = std::span<const InputGroup>;

[[nodiscard]] InputNames GuitarInputNames(Language language);
[[nodiscard]] InputNames DrumInputNames(Language language);
// In the active language. Empty for a singer, whose controls keep their pad names.
[[nodiscard]] InputNames InputNamesOf(InstrumentPart part);

// Null for a control that the instrument does not use.
[[nodiscard]] const InputName* FindInputName(InputNames names, Control control);

}  // namespace launcher
