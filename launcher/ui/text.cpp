/*
 * Measures, wraps, shortens and draws text through ImGui's font faces. A style's size is scaled to
 * pixels and multiplied by its font family's metrics to give glyph size, line height and baseline.
 * Wrapping takes one line at a time off the front of the text and hands it to the single-line
 * drawing; measuring a block runs the same loop without drawing, so both break alike. The one
 * shared state is an observer that is told of a line before it is drawn.
 */
#include "launcher/ui/text.h"

#include <algorithm>
#include <cfloat>

#include "base/utf8.h"
#include "platform/desktop/desktop.h"

namespace launcher::ui {
namespace {

constexpr std::string_view kEllipsis = "…";

// Multiples of a style's size.
struct FamilyMetrics {
  float pixelSize;
  float lineHeight;
  float baseline;
};
constexpr FamilyMetrics kSourceSans{1.326f, 1.424f, 1.024f};
constexpr FamilyMetrics kOswald{1.482f, 1.482f, 1.193f};

TextObserver textObserver;

const FamilyMetrics& MetricsOf(const TextStyle& style) {
  // Relies on the order of Font: DisplayMedium and whatever follows it use the second set.
  return style.font >= Font::DisplayMedium ? kOswald : kSourceSans;
}

std::string_view WithoutLastCharacter(std::string_view text) {
  // The text must not be empty, or the size would wrap around. Continuation bytes are stepped
  // over, so a whole code point goes.
  std::size_t length = text.size() - 1;
  while (length > 0 && base::IsUtf8Continuation(text[length])) --length;
  return text.substr(0, length);
}

std::string_view WithoutTrailingSpaces(std::string_view text) {
  while (text.ends_with(' ')) text.remove_suffix(1);
  return text;
}

float UnspacedWidth(const TextStyle& style, std::string_view text) {
  if (text.empty()) return 0;
  return FontFace(style.font)
      ->CalcTextSizeA(FontPixelSize(style), FLT_MAX, 0, text.data(), text.data() + text.size())
      .x;
}

// Takes the next line off the front of a text, with the break that ends it.
std::string_view TakeLine(const TextStyle& style, float width, std::string_view& rest) {
  const char* wrap =
      FontFace(style.font)->CalcWordWrapPosition(FontPixelSize(style), rest.data(), rest.data() + rest.size(), width);
  std::size_t length = std::max<std::size_t>(static_cast<std::size_t>(wrap - rest.data()), 1);
  // When not even one character fits, ImGui steps a single byte.
  while (length < rest.size() && base::IsUtf8Continuation(rest[length])) ++length;
  // A line break before the wrap point ends the line sooner. A text that starts with one gives an
  // empty line.
  const std::string_view line = rest.substr(0, std::min(length, rest.find('\n')));

  rest.remove_prefix(line.size());
  // Only the break itself goes, so spaces that indent the next line stay; after a wrap the spaces
  // are dropped.
  if (rest.starts_with('\n')) {
    rest.remove_prefix(1);
  } else {
    while (rest.starts_with(' ')) rest.remove_prefix(1);
  }
  return line;
}

}  // namespace

// At scale 1, size 16 with kSourceSans gives 21.2 pixels here, a line height of 22.8 and a
// baseline at 16.4.
float FontPixelSize(const TextStyle& style) { return Scaled(style.size) * MetricsOf(style).pixelSize; }

float LineHeight(const TextStyle& style) { return Scaled(style.size) * MetricsOf(style).lineHeight; }

float Baseline(const TextStyle& style) { return Scaled(style.size) * MetricsOf(style).baseline; }

float TextWidth(const TextStyle& style, std::string_view text) {
  const float width = UnspacedWidth(style, text);
  if (style.spacing == 0) return width;
  // The last code point gets spacing too: three of them at size 20 and spacing 0.1 add 6 pixels at
  // scale 1.
  return width + style.spacing * static_cast<float>(base::Utf8Length(text)) * Scaled(style.size);
}

ImVec2 MeasureText(const TextStyle& style, std::string_view text) {
  return {TextWidth(style, text), LineHeight(style)};
}

void DrawText(const TextStyle& style, ImVec2 position, Color color, std::string_view text, float boxHeight) {
  if (text.empty()) return;
  ImFont* face = FontFace(style.font);
  const float em = Scaled(style.size);
  const float pixelSize = FontPixelSize(style);
  const float centring = boxHeight > 0 ? (boxHeight - LineHeight(style)) / 2 : 0;
  const float baseline = position.y + centring + em * MetricsOf(style).baseline;
  // AddText places the top of the face, so the ascent is taken off the baseline to find it.
  const float top = Snap(baseline - face->GetFontBaked(pixelSize)->Ascent);

  if (textObserver) {
    constexpr float kCapitalHeight = 0.7f;
    textObserver(text, {position.x, baseline - em * kCapitalHeight, position.x + TextWidth(style, text), baseline});
  }

  ImDrawList* list = ImGui::GetWindowDrawList();
  while (!text.empty()) {
    // ImGui draws a run without letter spacing, so a spaced style goes out one code point at a
    // time. Only the drawn x is snapped; the running position keeps its fraction, so rounding
    // doesn't add up.
    const std::string_view run = style.spacing == 0 ? text : base::Utf8Prefix(text, 1);
    list->AddText(face, pixelSize, {Snap(position.x), top}, color, run.data(), run.data() + run.size());
    text.remove_prefix(run.size());
    if (!text.empty()) position.x += UnspacedWidth(style, run) + style.spacing * em;
  }
}

float DrawWrappedText(const TextStyle& style, ImVec2 position, float width, float lineStep, Color color,
                      std::string_view text, bool draw, float alignment) {
  const float step = lineStep * Scaled(style.size);
  float height = 0;
  while (!text.empty()) {
    const std::string_view line = WithoutTrailingSpaces(TakeLine(style, width, text));
    if (draw) {
      // A 120-pixel line in a width of 200 moves right by 40 when centred and by 80 when aligned
      // right.
      const float shift = alignment > 0 ? (width - TextWidth(style, line)) * alignment : 0;
      DrawText(style, {position.x + shift, position.y + height}, color, line, step);
    }
    height += step;
  }
  return height;
}

void DrawCentredText(const TextStyle& style, ImVec2 topCentre, Color color, std::string_view text, float boxHeight) {
  DrawText(style, {topCentre.x - TextWidth(style, text) / 2, topCentre.y}, color, text, boxHeight);
}

float WrappedTextHeight(const TextStyle& style, float width, float lineStep, std::string_view text) {
  return DrawWrappedText(style, {}, width, lineStep, color::kNone, text, false);
}

std::string Ellipsize(const TextStyle& style, std::string_view text, float maxWidth) {
  if (TextWidth(style, text) <= maxWidth) return std::string(text);
  std::string cut(kEllipsis);
  // Ends with "…" alone when nothing else fits, even if that is wider than maxWidth.
  while (!text.empty()) {
    text = WithoutTrailingSpaces(WithoutLastCharacter(text));
    cut.assign(text).append(kEllipsis);
    if (TextWidth(style, cut) <= maxWidth) break;
  }
  return cut;
}

std::string ShortenInTheMiddle(const TextStyle& style, std::string_view text, float maxWidth) {
  if (TextWidth(style, text) <= maxWidth) return std::string(text);
  const size_t length = base::Utf8Length(text);
  // Keeps one character more at the head than at the tail when the count is odd.
  for (size_t kept = length; kept-- > 2;) {
    // With 5 of 9 characters kept, the head has 3 and the tail 2, which starts after character 7.
    // The least is one at each end.
    std::string cut(base::Utf8Prefix(text, kept - kept / 2));
    cut.append(kEllipsis).append(text.substr(base::Utf8Prefix(text, length - kept / 2).size()));
    if (TextWidth(style, cut) <= maxWidth) return cut;
  }
  return std::string(kEllipsis);
}

std::string Uppercase(std::string_view text) { return platform::UppercaseText(text); }

void ObserveText(TextObserver observer) { textObserver = std::move(observer); }

}  // namespace launcher::ui
