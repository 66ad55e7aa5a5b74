#pragma once

#include <vector>

#include "launcher/shell/frame_facts.h"
#include "launcher/ui/geometry.h"

// The frame around every page: a header with the tabs, and a footer with the hints.
namespace launcher {

class App;

// Each takes the window's size in pixels.
[[nodiscard]] ui::Rect WindowRect(ImVec2 size);
[[nodiscard]] ui::Rect HeaderRect(ImVec2 size);
[[nodiscard]] ui::Rect PageRect(ImVec2 size);
[[nodiscard]] ui::Rect FooterRect(ImVec2 size);
[[nodiscard]] ui::Rect AboveFooter(ImVec2 size);

// From the window's left and right edges to the content of header and footer.
inline constexpr float kFrameMargin = 28;
inline constexpr float kHintGlyphSize = 22;

inline constexpr ImGuiWindowFlags kBareWindowFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                                     ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoSavedSettings;

// While one lives, the windows begun have no padding, border or rounding.
class BareWindowStyle {
 public:
  BareWindowStyle();
  ~BareWindowStyle();
  BareWindowStyle(const BareWindowStyle&) = delete;
  BareWindowStyle& operator=(const BareWindowStyle&) = delete;
};

// The first seven are the actions of ui::Action.
enum class HintGlyph { A, B, X, Y, LB, RB, View, Shoulders, LeftRight };

struct FooterHint {
  HintGlyph glyph;
  const char* label;
};

void DrawHeader(App& app, const FrameFacts& facts, const ui::Rect& rect);
[[nodiscard]] std::vector<FooterHint> FooterHints(const App& app, const FrameFacts& facts);
void DrawFooter(const ui::Rect& rect, const std::vector<FooterHint>& hints);

}  // namespace launcher
