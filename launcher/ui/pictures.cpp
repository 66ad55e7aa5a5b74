/*
 * Turns SVG into textures with nanosvg and puts them into the current ImGui window's draw list. A
 * draw call works out the size in pixels, looks the texture up in the shared caches, and on a miss
 * goes through Parse() and Rasterize() to make it. Icons are made in white and tinted when drawn,
 * so one texture serves different colours. The caches have no lock and keep their textures until
 * ReleaseTextures() drops them.
 */
#include "launcher/ui/pictures.h"

#include <fmt/format.h>
#include <nanosvg.h>
#include <nanosvgrast.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "launcher/resources/resource_ids.h"
#include "launcher/ui/icons.h"
#include "platform/desktop/resources.h"

namespace launcher::ui {
namespace {

using Clock = std::chrono::steady_clock;

constexpr float kIconFrame = 24;
constexpr float kSvgDpi = 96;
constexpr ImVec2 kFallbackArtSize{1000, 480};
// While a window is being resized, the old art is stretched for this long before it is rasterised again.
constexpr auto kArtRebuildInterval = std::chrono::milliseconds(100);

using SvgImage = std::unique_ptr<NSVGimage, decltype(&nsvgDelete)>;

struct ArtSlot {
  SizedTexture picture;
  Clock::time_point madeAt;
};

// An entry without a texture records a failure, which is not tried again until the caches are dropped.
struct Caches {
  std::map<std::tuple<Icon, int, int, bool>, SizedTexture> icons;                    // side, stroke key, filled
  std::map<std::tuple<std::string, int, int>, SizedTexture, std::less<>> pathIcons;  // side, stroke key
  std::map<std::tuple<std::string, int>, SizedTexture, std::less<>> pictures;        // side
  // One picture a slot, replaced when its size changes; the other caches keep each size until they
  // are dropped.
  std::map<int, ArtSlot> art;
} caches;

// The path and picture lookups take a key with a string_view, and only a miss copies the text into
// an owning key. Map nodes do not move, so the reference holds while others are added, until the
// caches are dropped.
template <typename Cache, typename Key, typename Make>
const SizedTexture& Cached(Cache& cache, const Key& key, Make make) {
  const auto found = cache.find(key);
  return found != cache.end() ? found->second : cache.emplace(typename Cache::key_type(key), make()).first->second;
}

// The copy also ends the text with the null that nanosvg looks for and a view need not have.
SvgImage Parse(std::string_view svg) {
  std::string scratch(svg);  // nanosvg parses in place
  return {nsvgParse(scratch.data(), "px", kSvgDpi), nsvgDelete};
}

SizedTexture Rasterize(NSVGimage* image, int width, int height, float scale, ImVec2 offset) {
  static const std::unique_ptr<NSVGrasterizer, decltype(&nsvgDeleteRasterizer)> rasterizer(nsvgCreateRasterizer(),
                                                                                           nsvgDeleteRasterizer);
  if (!image || width <= 0 || height <= 0) return {};
  // Four bytes a pixel, rows without padding: a 48 x 48 icon takes 9,216 bytes.
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  nsvgRasterize(rasterizer.get(), image, offset.x, offset.y, scale, pixels.data(), width, height, width * 4);
  return {d3d::OwnedTexture(d3d::CreateTexture(pixels.data(), width, height)), width, height};
}

SizedTexture RasterizeSquare(std::string_view attributes, std::string_view markup, float viewSize, int side) {
  const std::string svg = fmt::format("<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 {0:g} {0:g}' {1}>{2}</svg>",
                                      viewSize, attributes, markup);
  return RasterizeSvg(svg, side, side, static_cast<float>(side) / viewSize);
}

SizedTexture RasterizeIcon(std::string_view markup, int side, float stroke, bool filled) {
  const std::string attributes = filled ? "fill='#FFFFFF' stroke='none'"
                                        : fmt::format(
                                              "fill='none' stroke='#FFFFFF' stroke-width='{:g}' stroke-linecap='round' "
                                              "stroke-linejoin='round'",
                                              stroke);
  return RasterizeSquare(attributes, markup, kIconFrame, side);
}

// The larger of the two ratios covers the target, and the focus shares out what sticks out. Art of
// 1000 x 480 in 500 x 480 keeps scale 1 and has -500 to spare across, so a focus x of 0.5 shifts
// it by -250 and cuts both sides alike.
SizedTexture RasterizeArt(int width, int height, ImVec2 focus) {
  const auto bytes = platform::EmbeddedResource(kBackgroundArtResource);
  const SvgImage image = Parse({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
  const bool sized = image && image->width > 0 && image->height > 0;
  // Keeps the divisions below from a zero size.
  const ImVec2 art = sized ? ImVec2{image->width, image->height} : kFallbackArtSize;
  const ImVec2 target{static_cast<float>(width), static_cast<float>(height)};
  const float cover = std::max(target.x / art.x, target.y / art.y);
  return Rasterize(image.get(), width, height, cover,
                   {(target.x - art.x * cover) * focus.x, (target.y - art.y * cover) * focus.y});
}

// At least one pixel, as Rasterize() gives nothing for a side of 0.
int SideInPixels(float pixels) { return std::max(1, static_cast<int>(Snap(pixels))); }

// Whole hundredths make a key that compares exactly; the added half rounds, so 2.8 gives 280 even
// if the float product falls just short.
int StrokeKey(float stroke) { return static_cast<int>(stroke * 100 + 0.5f); }

// Takes the texture's own size and a whole-pixel corner, so that texels fall on pixels and stay
// sharp.
Rect PlacedAt(ImVec2 position, const SizedTexture& picture) {
  return Rect::At(Snap(position), {static_cast<float>(picture.width), static_cast<float>(picture.height)});
}

// Here the rounding is already in pixels, and corner flags of 0 mean all corners to ImGui.
void DrawImage(d3d::Texture texture, const Rect& rect, Color tint, float roundingPixels = 0, ImDrawFlags corners = 0) {
  if (!texture) return;
  const Rect snapped = Snap(rect);
  ImGui::GetWindowDrawList()->AddImageRounded(reinterpret_cast<ImTextureID>(texture), snapped.Min(), snapped.Max(),
                                              {0, 0}, {1, 1}, tint, roundingPixels, corners);
}

}  // namespace

SizedTexture RasterizeSvg(std::string_view svg, int width, int height, float scale, ImVec2 offset) {
  return Rasterize(Parse(svg).get(), width, height, scale, offset);
}

void DrawIcon(Icon icon, ImVec2 position, float size, Color color, float stroke, bool filled) {
  const std::string_view markup = IconMarkup(icon);
  if (markup.empty()) return;
  const int side = SideInPixels(Scaled(size));
  const SizedTexture& picture = Cached(caches.icons, std::tuple(icon, side, StrokeKey(stroke), filled),
                                       [&] { return RasterizeIcon(markup, side, stroke, filled); });
  DrawImage(picture.texture.get(), PlacedAt(position, picture), color);
}

void DrawPathIcon(std::string_view markup, ImVec2 position, float size, Color color, float stroke) {
  const int side = SideInPixels(Scaled(size));
  const SizedTexture& picture = Cached(caches.pathIcons, std::tuple(markup, side, StrokeKey(stroke)),
                                       [&] { return RasterizeIcon(markup, side, stroke, false); });
  DrawImage(picture.texture.get(), PlacedAt(position, picture), color);
}

void DrawTexture(d3d::Texture texture, const Rect& rect, bool round) {
  // Half the width as drawn, after snapping, turns a square into a circle.
  DrawImage(texture, rect, color::kWhite, round ? Snap(rect).Width() / 2 : 0);
}

void DrawTextureRounded(d3d::Texture texture, const Rect& rect, float rounding, Color tint) {
  DrawImage(texture, rect, tint, Scaled(rounding));
}

void DrawSvg(std::string_view markup, float viewSize, const Rect& rect, bool round) {
  const int side = SideInPixels(std::min(rect.Width(), rect.Height()));
  // The view size is not part of the key, so a markup must come with the same one each time.
  const SizedTexture& picture =
      Cached(caches.pictures, std::tuple(markup, side), [&] { return RasterizeSquare("", markup, viewSize, side); });
  DrawTexture(picture.texture.get(), PlacedAt(rect.Min(), picture), round);
}

void DrawBackgroundArt(int slot, const Rect& rect, ImVec2 focus, float rounding, ImDrawFlags corners, float opacity) {
  const auto width = static_cast<int>(Snap(rect.Width())), height = static_cast<int>(Snap(rect.Height()));
  if (opacity <= 0 || width <= 0 || height <= 0) return;

  auto& [picture, madeAt] = caches.art[slot];
  const bool fits = picture.width == width && picture.height == height;
  // An empty slot does not wait out the interval, as there is nothing to stretch. Only the size is
  // compared, so a new focus shows at the next rebuild.
  if (!fits && (!picture.texture || Clock::now() - madeAt > kArtRebuildInterval)) {
    picture = RasterizeArt(width, height, focus);
    madeAt = Clock::now();
  }
  DrawImage(picture.texture.get(), rect, WithAlpha(color::kWhite, opacity), Scaled(rounding), corners);
}

// Recorded failures go too, so those pictures are tried anew. Draw lists hold bare texture handles
// until the frame is rendered, which is why this must wait for the gap between frames.
void ReleaseTextures() { caches = {}; }

}  // namespace launcher::ui
