/*
 * Defines the palette as packed 32-bit constants, with constexpr helpers that derive variants from
 * them. Red lies in the lowest byte, so a literal reads alpha, blue, green, red: kAccent,
 * 0xFF1FD2E8, has red 0xE8, green 0xD2 and blue 0x1F.
 */
#pragma once

#include <algorithm>
#include <cstdint>

namespace launcher::ui {

// ImGui's packed form, 0xAABBGGRR.
using Color = std::uint32_t;

// The colour with its alpha multiplied by the factor.
[[nodiscard]] constexpr Color WithAlpha(Color color, float factor) {
  // The half rounds to the nearest step, since the cast drops the fraction, and the clamp keeps a
  // factor below 0 or above 1 within a byte. Alpha 158 halved gives 79.5, stored as 79.
  const float alpha = std::clamp(static_cast<float>(color >> 24) * factor + 0.5f, 0.0f, 255.0f);
  return (color & 0x00FFFFFF) | static_cast<Color>(alpha) << 24;
}

// The hovered form of a colour.
[[nodiscard]] constexpr Color Lighten(Color color) {
  // Alpha is carried over unchanged; only the three colour channels are raised by 15 percent.
  Color result = color & 0xFF000000;
  for (const int shift : {0, 8, 16}) {
    const double channel = (color >> shift & 0xFF) * 1.15 + 0.5;
    // The cap stops a bright channel from spilling into the next: 232 becomes 267 and is held at
    // 255, while 31 becomes 36.
    result |= std::min<Color>(static_cast<Color>(channel), 255) << shift;
  }
  return result;
}

[[nodiscard]] constexpr Color LightenIf(bool hovered, Color color) { return hovered ? Lighten(color) : color; }

namespace color {

inline constexpr Color kNone = 0x00000000;
inline constexpr Color kWhite = 0xFFFFFFFF;

inline constexpr Color kAccent = 0xFF1FD2E8;
inline constexpr Color kOnAccent = 0xFF021C1F;

// Text, from the strongest to the faintest.
inline constexpr Color kBright = 0xFFEFEDED;
inline constexpr Color kBody = 0xFFD0C9C9;
inline constexpr Color kSecondary = 0xFFB2A9A9;
inline constexpr Color kSubtle = 0xFF9C9393;
inline constexpr Color kMuted = 0xFF8A8080;
inline constexpr Color kDisabled = 0xFF413A3A;

// Surfaces, from the deepest to the most raised.
inline constexpr Color kBackdrop = 0xFF22180A;
inline constexpr Color kStrip = 0xED151212;
inline constexpr Color kPanel = 0xFF1A1717;
inline constexpr Color kRaisedPanel = 0xFF211D1D;
inline constexpr Color kFill = 0xFF272222;
inline constexpr Color kTrack = 0xFF302A2A;
inline constexpr Color kBorder = 0xFF352E2E;

// White at a low alpha, so it brightens whatever lies beneath instead of replacing it.
inline constexpr Color kHairline = 0x14FFFFFF;
inline constexpr Color kFocusWash = 0x0FFFFFFF;
inline constexpr Color kModalDim = 0x9E000000;

inline constexpr Color kSuccess = 0xFF89C45B;
inline constexpr Color kSuccessFill = 0xFF1F2817;
inline constexpr Color kWarning = 0xFF47C5E8;
inline constexpr Color kSoftDanger = 0xFF6B7BF0;
inline constexpr Color kDanger = 0xFF4C5BEF;
inline constexpr Color kDangerFill = 0xFF1C1F3A;
inline constexpr Color kBlue = 0xFFF2A66A;

}  // namespace color
}  // namespace launcher::ui

namespace launcher {
namespace color = ui::color;
}
