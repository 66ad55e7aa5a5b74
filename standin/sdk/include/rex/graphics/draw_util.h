// What the guest's registers mean for a draw, in the terms of a host graphics API.
#pragma once

#include <array>
#include <cstdint>

#include <rex/graphics/registers.h>

namespace rex::graphics {

struct ShaderAnalysis;

/// Whether the primitives have faces, which can be culled. Rectangles have none.
[[nodiscard]] bool IsPrimitivePolygonal(const RegisterFile& registers);
[[nodiscard]] bool IsPrimitiveLine(const RegisterFile& registers);

/// False when the draw cannot cover a pixel, whatever its vertices.
[[nodiscard]] bool IsRasterizationPossible(const RegisterFile& registers, bool polygonal);

/// Whether the first colour's alpha can reject a pixel, by the alpha test or by alpha to coverage.
[[nodiscard]] bool CoverageDependsOnAlpha(reg::ColorControl control);

/// False when the draw has the same effect without the shader.
[[nodiscard]] bool IsPixelShaderNeeded(const ShaderAnalysis& shader, const RegisterFile& registers);

/// RB_DEPTHCONTROL with what has no effect turned off.
[[nodiscard]] reg::DepthControl GetNormalizedDepthControl(const RegisterFile& registers);

/// RB_COLOR_MASK for the targets that the pixel shader writes, given as one bit each.
[[nodiscard]] uint32_t GetNormalizedColorMask(const RegisterFile& registers, uint32_t writtenTargets);

struct PolygonOffset {
  float scale = 0;   ///< Of the depth's slope per sixteenth of a pixel.
  float offset = 0;  ///< Of the whole depth range.
};

/// The host has one offset for both faces: the front's, unless only the back's applies. Always finite.
[[nodiscard]] PolygonOffset GetPolygonOffset(const RegisterFile& registers, bool polygonal);

/// In guest pixels.
struct PixelRect {
  uint32_t x = 0;
  uint32_t y = 0;
  uint32_t width = 0;
  uint32_t height = 0;

  [[nodiscard]] bool Empty() const { return width == 0 || height == 0; }
};

/// The host's viewport lies on whole pixels within its limits; the vertex shader makes up the difference to the
/// guest's, as xyz * ndcScale + ndcOffset * w. Host clip space has y up and z from 0 to w.
struct ViewportInfo {
  PixelRect rect;
  float minDepth = 0;
  float maxDepth = 1;
  std::array<float, 3> ndcScale{};
  std::array<float, 3> ndcOffset{};
};

[[nodiscard]] ViewportInfo GetHostViewportInfo(const RegisterFile& registers, uint32_t maxWidth, uint32_t maxHeight,
                                               bool pixelShaderWritesDepth);

/// What both the window's and the screen's scissor let through.
[[nodiscard]] PixelRect GetScissor(const RegisterFile& registers, bool clampToSurfacePitch);

}  // namespace rex::graphics
