/*
 * Works out image sizes as multiples of the 1280 × 720 frame. ScalesOf turns an output and an
 * aspect ratio into a least and a native scale; internal sizes, line choices and upscaling
 * qualities are derived from those two, so they agree on the limits. The functions keep no state,
 * and the texts for sizes and ratios are made here too.
 */
#include "launcher/settings/resolution.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "launcher/texts/texts.h"

namespace launcher {
namespace {

struct NamedAspect {
  const char* name;
  double ratio;
};

constexpr NamedAspect kNamedAspects[] = {{"4:3", 4.0 / 3.0}, {"5:4", 1.25},          {"3:2", 1.5},
                                         {"16:10", 1.6},     {"16:9", kAspect16By9}, {"21:9", kAspect21By9},
                                         {"32:10", 3.2},     {"32:9", 32.0 / 9.0}};

// By UpscalingQuality.
constexpr double kQualityDivisors[] = {1.0, 1.3, 1.5, 1.7, 2.0, 3.0};

constexpr int kCommonLineCounts[] = {360, 480, 540, 720, 900, 1080, 1440, 1800, 2160};

double Deviation(double ratio, double reference) { return std::abs(ratio / reference - 1); }

// An image in multiples of the game's frame.
struct FrameScales {
  double widening;  // of its aspect over 16:9
  double least;     // the smallest scale at which it covers the game's frame
  double native;    // the scale at which it fills the output
};

// A widening of 1 means 16:9, and an aspect within 1 % of that counts as exactly 16:9. A wider
// image covers the frame at scale 1; a narrower one needs more for its width to reach 1280. At 4:3
// the widening is 0.75 and least is 1 / 0.75 = 1.33, which gives 1280 × 960.
FrameScales ScalesOf(const ImageShape& shape) {
  constexpr double kWideningIgnored = 0.01;
  const double widening = Deviation(shape.aspect, kAspect16By9) <= kWideningIgnored ? 1 : shape.aspect / kAspect16By9;
  const double least = 1 / std::min(1.0, widening);
  const double fit = std::min(shape.output.width / (kGameFrame.width * widening),
                              static_cast<double>(shape.output.height) / kGameFrame.height);
  // An output smaller than the frame has a fit below least, so native is held at least.
  return {widening, least, std::max(least, fit)};
}

int LinesAt(double scale) { return RoundToInt(scale * kGameFrame.height); }

}  // namespace

int RoundToInt(double value) {
  using Limits = std::numeric_limits<int>;
  // Converting NaN or an out-of-range double to int is undefined, so both are dealt with before
  // the cast. NaN needs its own test because the clamp would let it through.
  return std::isnan(value) ? 0 : static_cast<int>(std::clamp<double>(std::round(value), Limits::min(), Limits::max()));
}

Size ConvertDpi(Size size, int fromDpi, int toDpi) {
  // The product is a double, so it can't overflow an int. 150 at 96 DPI becomes 150 * 144 / 96 =
  // 225 at 144 DPI.
  const auto convert = [&](double length) { return RoundToInt(length * toDpi / fromDpi); };
  return {convert(size.width), convert(size.height)};
}

// The deviation is relative to b; the sign tests run first and keep a zero out of the division.
bool AspectMatches(double a, double b) { return a > 0 && b > 0 && Deviation(a, b) <= 0.02; }

double EffectiveAspect(Size size, double aspect) {
  if (aspect > 0) return aspect;
  return size.height == 0 ? kAspect16By9 : static_cast<double>(size.width) / size.height;
}

int AutoDrawScale(Size output) {
  // An output only a little larger than a multiple, such as 1366 x 768, is not worth the next one.
  constexpr double kSlack = 0.1;
  const double fit = std::min(static_cast<double>(output.width) / kGameFrame.width,
                              static_cast<double>(output.height) / kGameFrame.height);
  // 1920 × 1080 fits 1.5 times, and 1.4 rounds up to 2; 1366 × 768 fits 1.07 times, and 0.97
  // rounds up to 1. The clamp also turns an empty output into 1.
  return std::clamp(RoundToInt(std::ceil(fit - kSlack)), 1, kMaxDrawScale);
}

Size InternalSize(const ImageShape& shape, int lines) {
  const FrameScales scales = ScalesOf(shape);
  // kAutomatic is 0 and so takes the native scale. 1080 lines at 21:9 are scale 1.5 and make 2580
  // × 1080.
  const double scale =
      lines > 0 ? std::max(scales.least, static_cast<double>(lines) / kGameFrame.height) : scales.native;
  return {RoundToInt(kGameFrame.width * scales.widening * scale), LinesAt(scale)};
}

std::vector<int> InternalLinesChoices(const ImageShape& shape, int current) {
  const FrameScales scales = ScalesOf(shape);
  const int least = LinesAt(scales.least);
  const int native = LinesAt(scales.native);

  std::vector<int> lines = {least, current};
  lines.insert(lines.end(), std::begin(kCommonLineCounts), std::end(kCommonLineCounts));
  // For a 1920 × 1080 output at 16:9 and a current count of 800, this leaves 720, 800 and 900. The
  // native count goes because kAutomatic already gives it.
  std::erase_if(lines, [&](int count) { return count < least || count >= native; });
  lines.push_back(kAutomatic);
  std::ranges::sort(lines);
  // unique drops equal neighbours only, so the sort must come first; least and current can both
  // equal a common count.
  lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
  return lines;
}

int UpscaledLines(const ImageShape& shape, UpscalingQuality quality) {
  const FrameScales scales = ScalesOf(shape);
  const double divisor = kQualityDivisors[static_cast<std::size_t>(quality)];
  return std::max(LinesAt(scales.least), RoundToInt(LinesAt(scales.native) / divisor));
}

std::vector<UpscalingQuality> UpscalingQualities(Scaling filter, const ImageShape& shape) {
  using enum UpscalingQuality;
  if (filter == Scaling::Bilinear) return {};
  std::vector offered = {UltraQuality};
  for (const UpscalingQuality next : {Quality, Balanced, Performance, UltraPerformance}) {
    // The least scale puts a floor under the counts. At 2560 × 1440 they run 1108, 960, 847 and
    // 720; UltraPerformance would be 480, is raised to 720 and so is left out.
    if (UpscaledLines(shape, next) >= UpscaledLines(shape, offered.back())) break;
    offered.push_back(next);
  }
  return offered;
}

UpscalingQuality AllowedUpscalingQuality(Scaling filter, UpscalingQuality quality, const ImageShape& shape) {
  const std::vector<UpscalingQuality> offered = UpscalingQualities(filter, shape);
  // Clamping works because the offered qualities are an unbroken run in the enum's order. Native
  // becomes UltraQuality, and a quality past the end becomes the last one offered.
  return offered.empty() ? quality : std::clamp(quality, offered.front(), offered.back());
}

std::string SizeText(Size size) { return fmt::format("{} × {}", size.width, size.height); }

std::string ScaleChoiceText(int scale) {
  const std::string size = SizeText({kGameFrame.width * scale, kGameFrame.height * scale});
  return scale == 1 ? size + ' ' + Tr(Text::OriginalSuffix) : fmt::format("{} ({}×)", size, scale);
}

std::string AspectText(double aspect) {
  constexpr double kNameTolerance = 0.04;
  const auto deviation = [&](const NamedAspect& named) { return Deviation(named.ratio, aspect); };
  const NamedAspect& nearest = *std::ranges::min_element(kNamedAspects, {}, deviation);
  // A ratio of 2.0 is 11 % away from 16:9, its nearest name, and so reads "2.00:1".
  return deviation(nearest) <= kNameTolerance ? nearest.name : fmt::format("{:.2f}:1", aspect);
}

}  // namespace launcher
