/*
 * Draws the kit's controls and reports what the user did to them in the same call. A control works
 * out its rectangle, submits it as an item, draws itself from the hover and press bits that come
 * back, and puts the focus ring on last. Its state stays with the caller, who passes it in again
 * every frame. Text fields differ: ImGui's own input box does the editing on top of a panel drawn
 * here. Scroll areas are a pair of calls that must enclose their content, since the first leaves
 * styles pushed for the second to pop.
 */
#include "launcher/ui/widgets.h"

#include <imgui_internal.h>

#include <algorithm>
#include <array>

#include "base/utf8.h"
#include "launcher/ui/animation.h"
#include "launcher/ui/glyphs.h"
#include "launcher/ui/shapes.h"

namespace launcher::ui {
namespace {

struct ButtonColors {
  Color fill, outline, label, icon;
};

// By ButtonKind. A disabled button looks like a quiet one.
constexpr std::array<ButtonColors, 5> kButtonColors = {{
    {color::kAccent, color::kNone, color::kOnAccent, color::kOnAccent},
    {color::kNone, color::kBorder, color::kBody, color::kSecondary},
    {color::kNone, WithAlpha(color::kSoftDanger, 0.55f), color::kSoftDanger, color::kSoftDanger},
    {color::kNone, WithAlpha(color::kDanger, 0.5f), color::kBody, color::kDanger},
    {color::kFill, color::kNone, color::kMuted, color::kMuted},
}};

constexpr TextStyle kChipLabel{Font::SemiBold, 12};
constexpr float kChipPadding = 10;
constexpr float kChipRadius = 12;

constexpr float kFieldRounding = 12;
constexpr float kFieldPadding = 14;
// Includes the closing zero, so 255 bytes are left for text.
constexpr std::size_t kFieldBytes = 256;

// ImGui can pad its scrollbars from 1.92.3 on; before, the padding is a fixed 2 pixels or so.
#if IMGUI_VERSION_NUM >= 19230
constexpr int kScrollAreaStyles = 5;
#else
// The number of style variables that BeginScrollArea pushes and EndScrollArea pops; the branch
// above counts ScrollbarPadding too. A push added there must be counted here, or ImGui's style
// stack no longer balances.
constexpr int kScrollAreaStyles = 4;
#endif
constexpr int kScrollAreaColors = 4;
constexpr float kLinkArrowEms = 0.95f;

float ContentWidth(const ButtonStyle& style, std::string_view label) {
  const float text = TextWidth(style.label, label);
  if (style.icon == Icon::None) return text;
  // A gap is left only between icon and label: an 18-unit icon, a gap of 8 and a 40-pixel label
  // make 66 pixels at scale 1, an icon alone 18.
  return text + Scaled(style.iconSize + (label.empty() ? 0 : style.gap));
}

void DrawButtonContent(const Rect& rect, const ButtonStyle& style, std::string_view label, Color labelColor,
                       Color iconColor) {
  const float content = ContentWidth(style, label);
  const float left = rect.x0 + (rect.Width() - content) / 2;
  const float iconSide = Scaled(style.iconSize);
  // Decides which end the icon takes. One after the label ends flush with the content's right
  // side, which leaves the gap between them.
  const bool iconFirst = style.icon != Icon::None && !style.iconAfter;
  DrawIcon(style.icon, {iconFirst ? left : left + content - iconSide, rect.Center().y - iconSide / 2}, style.iconSize,
           iconColor, style.iconStroke, style.iconFilled);
  DrawText(style.label, {iconFirst ? left + iconSide + Scaled(style.gap) : left, rect.y0}, labelColor, label,
           rect.Height());
}

float GlyphAdvance(const PadButtonStyle& style) {
  return style.glyph ? PadGlyphWidth(*style.glyph, style.glyphSize) + Scaled(style.gap) : 0;
}

// Returns the colour of the label that goes on it.
Color DrawPadButtonFace(const Rect& rect, const PadButtonStyle& style, bool enabled, bool hovered) {
  // Disabled comes before the kind, so a disabled accent button loses its accent.
  if (!enabled) {
    FillRect(rect, color::kFill, style.rounding);
    return color::kMuted;
  }
  if (style.kind == PadButtonKind::Accent) {
    FillRect(rect, LightenIf(hovered, color::kAccent), style.rounding);
    return color::kOnAccent;
  }
  const bool danger = style.kind == PadButtonKind::Danger;
  if (hovered) FillRect(rect, WithAlpha(color::kWhite, 0.05f), style.rounding);
  StrokeRect(rect, danger ? WithAlpha(color::kSoftDanger, 0.45f) : color::kBorder, style.rounding);
  return danger ? color::kSoftDanger : color::kBody;
}

Rect ToggleRect(ImVec2 position) { return Rect::At(position, {Scaled(kToggleWidth), Scaled(kToggleHeight)}); }

int LimitCharacters(ImGuiInputTextCallbackData* data) {
  const std::string_view text(data->Buf, static_cast<std::size_t>(data->BufTextLen));
  // UserData points at EditBox's maxCharacters, which lives through the InputText call. The cut is
  // made at the end of the text: in a full field, a character typed in the middle pushes out the
  // last one.
  const auto kept = static_cast<int>(base::Utf8Prefix(text, *static_cast<const int*>(data->UserData)).size());
  if (kept < data->BufTextLen) data->DeleteChars(kept, data->BufTextLen - kept);
  return 0;
}

bool EditBox(const char* id, const Rect& rect, std::string& text, int maxCharacters, const char* hint) {
  constexpr TextStyle kStyle{Font::Medium, 16};
  constexpr std::pair<ImGuiCol, Color> kColors[] = {
      {ImGuiCol_FrameBg, color::kNone},       {ImGuiCol_FrameBgHovered, color::kNone},
      {ImGuiCol_FrameBgActive, color::kNone}, {ImGuiCol_Text, color::kBright},
      {ImGuiCol_TextDisabled, color::kMuted}, {ImGuiCol_TextSelectedBg, WithAlpha(color::kAccent, 0.35f)},
      {ImGuiCol_NavCursor, color::kNone},
  };
  // Comes before GetFrameHeight, which is derived from the current font size and frame padding.
  ImGui::PushFont(FontFace(kStyle.font), FontPixelSize(kStyle));
  ImGui::PushStyleVarX(ImGuiStyleVar_FramePadding, 0);
  // ImGui's own frame is made invisible, since TextField has already drawn the panel beneath.
  for (const auto& [slot, value] : kColors) ImGui::PushStyleColor(slot, value);

  std::array<char, kFieldBytes> buffer{};
  // Leaving the last byte zero keeps the buffer terminated.
  std::ranges::copy(base::Utf8Truncate(text, kFieldBytes - 1), buffer.begin());

  ImGui::SetCursorScreenPos(
      Snap(ImVec2{rect.x0 + Scaled(kFieldPadding), rect.Center().y - ImGui::GetFrameHeight() / 2}));
  ImGui::SetNextItemWidth(rect.Width() - Scaled(2 * kFieldPadding));
  const bool changed = ImGui::InputTextWithHint(id, hint, buffer.data(), buffer.size(),
                                                ImGuiInputTextFlags_CallbackEdit, LimitCharacters, &maxCharacters);
  // Without an edit the caller's string stays as it is, even when it is longer than the buffer.
  if (changed) text = buffer.data();

  ImGui::PopStyleColor(static_cast<int>(std::size(kColors)));
  ImGui::PopStyleVar();
  ImGui::PopFont();
  return changed;
}

}  // namespace

float ButtonWidth(const ButtonStyle& style, std::string_view label) {
  return Scaled(2 * style.padding) + ContentWidth(style, label);
}

bool Button(const char* id, ImVec2 position, const ButtonStyle& style, std::string_view label, bool enabled,
            float width) {
  const Rect rect = Rect::At(position, {width > 0 ? width : ButtonWidth(style, label), Scaled(style.height)});
  // Stands before Item so that it is in force when the button is submitted.
  const NoNavigation mouseOnly(style.kind == ButtonKind::Quiet);
  const ItemBits bits = Item(id, rect, enabled);

  // The table is indexed by the kind's number, so it must keep the order of ButtonKind.
  const ButtonColors& colors = kButtonColors[static_cast<std::size_t>(enabled ? style.kind : ButtonKind::Quiet)];
  const auto lit = [&](Color color) { return LightenIf(bits.hovered, color); };
  Panel(rect, lit(colors.fill), lit(colors.outline), style.rounding);
  DrawButtonContent(rect, style, label, lit(colors.label), lit(colors.icon));
  if (bits.focused) FocusRingAround(rect, style.rounding);
  return bits.pressed;
}

float PadButtonWidth(const PadButtonStyle& style, std::string_view label) {
  return Scaled(2 * style.padding) + GlyphAdvance(style) + TextWidth(style.label, label);
}

ItemBits PadButton(const char* id, ImVec2 position, const PadButtonStyle& style, std::string_view label, bool enabled) {
  const Rect rect = Rect::At(position, {PadButtonWidth(style, label), Scaled(style.height)});
  const ItemBits bits = Item(id, rect, enabled);
  const Color labelColor = DrawPadButtonFace(rect, style, enabled, bits.hovered);

  const float left = rect.x0 + Scaled(style.padding);
  if (enabled && style.glyph) {
    DrawPadGlyph(*style.glyph, {left, rect.Center().y - Scaled(style.glyphSize) / 2}, style.glyphSize,
                 style.kind == PadButtonKind::Accent);
  }
  // A disabled button keeps its width, and centres the label in it.
  const float advance = enabled ? GlyphAdvance(style) : GlyphAdvance(style) / 2;
  DrawText(style.label, {left + advance, rect.y0}, labelColor, label, rect.Height());
  if (bits.focused) FocusRingAround(rect, style.rounding);
  return bits;
}

bool Toggle(const char* id, ImVec2 position, bool& value, bool enabled, bool mixed, bool navigable) {
  const NoNavigation mouseOnly(!navigable);
  const ItemBits bits = Item(id, ToggleRect(position), enabled);
  if (bits.pressed) value = mixed || !value;
  // The value has changed already, so a press shows in the same frame. The caller's mixed flag
  // still dates from before the press and is ignored then.
  DrawToggle(position, value, enabled, mixed && !bits.pressed, bits.hovered);
  if (bits.focused) FocusRingAround(ToggleRect(position), kToggleHeight / 2);
  return bits.pressed;
}

void DrawToggle(ImVec2 position, bool on, bool enabled, bool mixed, bool hovered) {
  struct Look {
    Color track, outline, knob;
    float knobX;
  };
  // The last number is the knob's offset in units: in a switch 52 wide a knob of 20 leaves 32, so
  // 5 and 27 keep 5 from either end and 16 is the middle.
  constexpr Look kDisabled{color::kPanel, color::kHairline, color::kDisabled, 5};
  constexpr Look kOff{color::kFill, color::kBorder, color::kMuted, 5};
  constexpr Look kMixed{color::kFill, color::kBorder, color::kSecondary, 16};
  constexpr Look kOn{color::kAccent, color::kAccent, color::kOnAccent, 27};
  constexpr float kKnob = 20;

  // Disabled outranks mixed, and mixed outranks on, so a disabled switch looks the same whatever
  // its value.
  const Look& look = !enabled ? kDisabled : mixed ? kMixed : on ? kOn : kOff;
  Panel(ToggleRect(position), LightenIf(enabled && hovered, look.track), look.outline, kToggleHeight / 2);
  const ImVec2 knob{position.x + Scaled(look.knobX), position.y + Scaled((kToggleHeight - kKnob) / 2)};
  FillRect(Rect::At(knob, {Scaled(kKnob), Scaled(kKnob)}), look.knob, kKnob / 2);
}

float ChipWidth(std::string_view label) { return TextWidth(kChipLabel, label) + Scaled(2 * kChipPadding); }

void DrawChip(ImVec2 position, std::string_view label, bool highlighted) {
  // A rectangle of no height grows by the radius up and down: 24 units high, with fully round
  // ends.
  const Rect rect = Rect::At(position, {ChipWidth(label), 0}).Grown(0, Scaled(kChipRadius));
  FillRect(rect, color::kFill, kChipRadius);
  DrawText(kChipLabel, {rect.x0 + Scaled(kChipPadding), rect.y0}, highlighted ? color::kWarning : color::kSecondary,
           label, rect.Height());
}

float LinkWidth(std::string_view text, float size) {
  // 4 units lie between text and arrow, so size 14 adds 4 + 13.3 units to the text.
  return TextWidth({Font::SemiBold, size}, text) + Scaled(4 + kLinkArrowEms * size);
}

bool Link(const char* id, ImVec2 position, std::string_view text, float size) {
  const TextStyle style{Font::SemiBold, size};
  const float arrowSize = kLinkArrowEms * size;
  const Rect rect = Rect::At(position, {LinkWidth(text, size), LineHeight(style)});
  const ItemBits bits = Item(id, rect);

  const Color ink = bits.hovered ? color::kBright : color::kBody;
  DrawText(style, position, ink, text);
  DrawIcon(Icon::ArrowRight, {rect.x1 - Scaled(arrowSize), rect.Center().y + Scaled(0.5f - arrowSize / 2)}, arrowSize,
           ink, 2.2f);
  if (bits.focused) FocusRingAround(rect.Grown(Scaled(6), Scaled(4)), 8);
  return bits.pressed;
}

bool TextField(const char* id, const Rect& rect, std::string& text, int maxCharacters, const char* hint) {
  // Must be computed in the same ID scope as the InputText call, so that both hash to the same
  // value.
  const ImGuiID itemId = ImGui::GetID(id);
  const bool active = ImGui::GetActiveID() == itemId;
  const bool hovered = ImGui::IsMouseHoveringRect(rect.Min(), rect.Max());
  // Drawn before the edit box, so that the text lies on top. The active flag is therefore what
  // ImGui held before this frame's input box ran.
  Panel(rect, color::kFill, hovered && !active ? color::kMuted : color::kBorder, kFieldRounding);

  const bool changed = EditBox(id, rect, text, maxCharacters, hint);
  // Shown during editing, or when navigation stands here with its cursor visible; focus without
  // that cursor is not enough.
  if (active || (FocusedId() == itemId && GImGui->NavCursorVisible)) FocusHighlight(rect, kFieldRounding);
  return changed;
}

// Must be paired with EndScrollArea: the styles and colours stay pushed in between, so the content
// too is laid out without item spacing.
void BeginScrollArea(const char* id, const Rect& rect) {
  ImGui::SetCursorScreenPos(rect.Min());
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2{});
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2{});
  ImGui::PushStyleVar(ImGuiStyleVar_ScrollbarSize, Scaled(8));
  ImGui::PushStyleVar(ImGuiStyleVar_ScrollbarRounding, Scaled(4));
#if IMGUI_VERSION_NUM >= 19230
  ImGui::PushStyleVar(ImGuiStyleVar_ScrollbarPadding, Scaled(2));
#endif
  ImGui::PushStyleColor(ImGuiCol_ScrollbarBg, Color{0x0CFFFFFF});
  ImGui::PushStyleColor(ImGuiCol_ScrollbarGrab, WithAlpha(color::kMuted, 0.7f));
  ImGui::PushStyleColor(ImGuiCol_ScrollbarGrabHovered, color::kSecondary);
  ImGui::PushStyleColor(ImGuiCol_ScrollbarGrabActive, color::kBody);
  // NavFlattened lets navigation pass between the page and the area as if they were one window.
  // The result is ignored, because ImGui wants EndChild after it in either case.
  ImGui::BeginChild(id, rect.Size(), ImGuiChildFlags_NavFlattened, ImGuiWindowFlags_NoBackground);
}

void EndScrollArea() {
  ImGui::EndChild();
  ImGui::PopStyleColor(kScrollAreaColors);
  ImGui::PopStyleVar(kScrollAreaStyles);
}

}  // namespace launcher::ui
