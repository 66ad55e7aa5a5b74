#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/monitors.h"

// The geometry of the game's image: aspect ratios, internal resolutions and upscaling qualities.
namespace launcher {

using Size = platform::PixelSize;

// The console's frame; every scale here is a multiple of it.
inline constexpr Size kGameFrame{1280, 720};
inline constexpr double kAspect16By9 = 16.0 / 9.0;
inline constexpr double kAspect21By9 = 2.3889;
inline constexpr double kAspect32By9 = 3.5556;

inline constexpr int kMaxDrawScale = 3;
// As a draw scale or a number of lines: follow the screen.
inline constexpr int kAutomatic = 0;

inline constexpr std::array kFrameRateChoices = {60, 120, 144, 160, 165, 240};

enum class Scaling { Bilinear, Fsr, Nis };
enum class UpscalingQuality { Native, UltraQuality, Quality, Balanced, Performance, UltraPerformance };

// The nearest int, halves away from zero, saturating at the type's limits.
[[nodiscard]] int RoundToInt(double value);
// A size at one DPI as it is at another.
[[nodiscard]] Size ConvertDpi(Size size, int fromDpi, int toDpi);

// Both are positive and within 2 % of each other.
[[nodiscard]] bool AspectMatches(double a, double b);
// The aspect when it is positive, else the size's own.
[[nodiscard]] double EffectiveAspect(Size size, double aspect = 0);

// The whole multiple of the game's frame that suits an output size.
[[nodiscard]] int AutoDrawScale(Size output);

// What the renderer draws for: the screen or window, and the image's aspect ratio within it.
struct ImageShape {
  Size output;
  double aspect;
};

// The size of an image of so many lines, never below the game's frame in either direction.
[[nodiscard]] Size InternalSize(const ImageShape& shape, int lines);
// kAutomatic, then the line counts below the output's own in ascending order, with the current one if it is such.
[[nodiscard]] std::vector<int> InternalLinesChoices(const ImageShape& shape, int current);
[[nodiscard]] int UpscaledLines(const ImageShape& shape, UpscalingQuality quality);

// The qualities that each draw fewer lines than the one before; none for the bilinear filter.
[[nodiscard]] std::vector<UpscalingQuality> UpscalingQualities(Scaling filter, const ImageShape& shape);
// The quality itself, or the nearest one on offer.
[[nodiscard]] UpscalingQuality AllowedUpscalingQuality(Scaling filter, UpscalingQuality quality,
                                                       const ImageShape& shape);

// "1920 × 1080"
[[nodiscard]] std::string SizeText(Size size);
// "1280 × 720 (original)", "2560 × 1440 (2×)"
[[nodiscard]] std::string ScaleChoiceText(int scale);
// "21:9", or "2.00:1" for a ratio that has no name.
[[nodiscard]] std::string AspectText(double aspect);

}  // namespace launcher
