#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "launcher/ui/focus.h"
#include "launcher/ui/icons.h"
#include "launcher/ui/text.h"

// Immediate widgets: a page calls them every frame. Positions are top-left corners and widths are pixels.
namespace launcher::ui {

enum class ButtonKind { Accent, Normal, SoftDanger, Danger, Quiet };

struct ButtonStyle {
  ButtonKind kind = ButtonKind::Normal;
  TextStyle label{Font::SemiBold, 14};
  float height = 36;
  float padding = 16;
  float rounding = 10;
  Icon icon = Icon::None;
  float iconSize = 18;
  float iconStroke = 2;
  bool iconFilled = false;
  bool iconAfter = false;
  float gap = 8;
};

[[nodiscard]] float ButtonWidth(const ButtonStyle& style, std::string_view label);
// True when pressed. A width of 0 means the natural width. The pad never reaches a quiet button.
bool Button(const char* id, ImVec2 position, const ButtonStyle& style, std::string_view label, bool enabled = true,
            float width = 0);

enum class PadButtonKind { Accent, Normal, Danger };

// A button that shows the glyph of its action before its label.
struct PadButtonStyle {
  PadButtonKind kind = PadButtonKind::Normal;
  std::optional<Action> glyph;
  TextStyle label{Font::SemiBold, 16};
  float height = 48;
  float padding = 22;
  float rounding = 12;
  float glyphSize = 22;
  float gap = 10;
};

[[nodiscard]] float PadButtonWidth(const PadButtonStyle& style, std::string_view label);
ItemBits PadButton(const char* id, ImVec2 position, const PadButtonStyle& style, std::string_view label,
                   bool enabled = true);

inline constexpr float kToggleWidth = 52, kToggleHeight = 30;

// True when pressed. A press turns a mixed switch on and flips any other.
bool Toggle(const char* id, ImVec2 position, bool& value, bool enabled = true, bool mixed = false,
            bool navigable = true);
void DrawToggle(ImVec2 position, bool on, bool enabled = true, bool mixed = false, bool hovered = false);

[[nodiscard]] float ChipWidth(std::string_view label);
// The position is the chip's left end at its vertical centre.
void DrawChip(ImVec2 position, std::string_view label, bool highlighted = false);

[[nodiscard]] float LinkWidth(std::string_view text, float size);
bool Link(const char* id, ImVec2 position, std::string_view text, float size);

// True when the text changed. Edits at most 255 bytes.
bool TextField(const char* id, const Rect& rect, std::string& text, int maxCharacters, const char* hint = "");

// What is drawn between the two scrolls inside the rectangle, starting at ImGui::GetCursorScreenPos().
void BeginScrollArea(const char* id, const Rect& rect);
void EndScrollArea();

}  // namespace launcher::ui
