#pragma once

#include <string_view>

#include "launcher/ui/d3d.h"
#include "launcher/ui/geometry.h"

// Vector art is rasterised at the pixel size at which it is shown, and cached by that size.
namespace launcher::ui {

struct SizedTexture {
  d3d::OwnedTexture texture;  // null when it could not be made
  int width = 0;
  int height = 0;
};

// The scale and the offset map the picture's own units to pixels.
[[nodiscard]] SizedTexture RasterizeSvg(std::string_view svg, int width, int height, float scale, ImVec2 offset = {});

// A null texture draws nothing.
void DrawTexture(d3d::Texture texture, const Rect& rect, bool round = false);
void DrawTextureRounded(d3d::Texture texture, const Rect& rect, float rounding, Color tint = color::kWhite);

// Draws SVG elements made for a square view into the largest square at the rectangle's top-left.
void DrawSvg(std::string_view markup, float viewSize, const Rect& rect, bool round = false);

// Covers the rectangle. The focus point, two fractions, says which part of the art stays in view.
void DrawBackgroundArt(int slot, const Rect& rect, ImVec2 focus, float rounding, ImDrawFlags corners, float opacity);

// Drops every cached texture: between frames after the scale changed, and before the device goes.
void ReleaseTextures();

}  // namespace launcher::ui
