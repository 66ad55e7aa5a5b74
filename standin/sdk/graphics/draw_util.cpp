#include <rex/graphics/draw_util.h>

#include <algorithm>
#include <cmath>

#include <rex/graphics/shader.h>

namespace rex::graphics {
namespace {

using xenos::EdramMode;

constexpr uint32_t kLargestSurfaceSide = 8192;

bool Tessellates(const RegisterFile& registers) {
  return registers.Get<reg::VGT_OUTPUT_PATH_CNTL>().path == xenos::OutputPath::Tessellation;
}

EdramMode ModeOf(const RegisterFile& registers) { return registers.Get<reg::RB_MODECONTROL>().edramMode; }

bool IsDrawingMode(EdramMode mode) { return mode == EdramMode::ColorDepth || mode == EdramMode::DepthOnly; }

float FiniteOrZero(float value) { return std::isfinite(value) ? value : 0; }

// A NaN gives 0.
float ClampFromZero(float value, float limit) { return value > 0 ? std::min(value, limit) : 0; }

// From the guest's clip space to its pixels, or to depth.
struct AxisTransform {
  float scale;
  float offset;
};

struct HostAxis {
  uint32_t start = 0;
  uint32_t extent = 0;
  AxisTransform toHostClipSpace{};
};

// Without clipping the host's viewport is the largest surface, since it would clip at its edges.
HostAxis FitAxis(AxisTransform guest, uint32_t limit, bool clips) {
  // The first pixel whose centre lies at or past the edge.
  const auto pixelAt = [&](float edge) {
    return static_cast<uint32_t>(ClampFromZero(std::ceil(edge - 0.5f), static_cast<float>(limit)));
  };
  const uint32_t start = clips ? pixelAt(guest.offset - std::abs(guest.scale)) : 0;
  const uint32_t end = clips ? pixelAt(guest.offset + std::abs(guest.scale)) : std::min(limit, kLargestSurfaceSide);
  if (end <= start) return {};
  const float half = static_cast<float>(end - start) / 2;
  return {start, end - start, {guest.scale / half, (guest.offset - (static_cast<float>(start) + half)) / half}};
}

void FitDepth(AxisTransform guest, reg::ClipControl clip, bool pixelShaderWritesDepth, ViewportInfo& info) {
  if (clip.clipDisable) {
    info.ndcScale[2] = guest.scale;
    info.ndcOffset[2] = guest.offset;
    return;
  }
  info.ndcScale[2] = clip.depthZeroToOne ? 1.0f : 0.5f;
  info.ndcOffset[2] = clip.depthZeroToOne ? 0.0f : 0.5f;
  // The host may clamp an exported depth to the viewport's range, which the guest does not.
  if (pixelShaderWritesDepth) return;
  info.minDepth = ClampFromZero(clip.depthZeroToOne ? guest.offset : guest.offset - guest.scale, 1);
  info.maxDepth = ClampFromZero(guest.offset + guest.scale, 1);
}

}  // namespace

bool IsPrimitivePolygonal(const RegisterFile& registers) {
  using enum xenos::PrimitiveType;
  switch (registers.Get<reg::VGT_DRAW_INITIATOR>().primitiveType) {
    case TriangleList:
    case TriangleFan:
    case TriangleStrip:
    case TriangleWithFlags:
    case QuadList:
    case QuadStrip:
    case Polygon: return true;
    case TrianglePatch:
    case QuadPatch: return Tessellates(registers);
    default: return false;
  }
}

bool IsPrimitiveLine(const RegisterFile& registers) {
  using enum xenos::PrimitiveType;
  switch (registers.Get<reg::VGT_DRAW_INITIATOR>().primitiveType) {
    case LineList:
    case LineStrip:
    case LineLoop:
    case LineStrip2D: return true;
    case LinePatch: return Tessellates(registers);
    default: return false;
  }
}

bool IsRasterizationPossible(const RegisterFile& registers, bool polygonal) {
  const auto raster = registers.Get<reg::PA_SU_SC_MODE_CNTL>();
  return IsDrawingMode(ModeOf(registers)) && registers.Get<reg::RB_SURFACE_INFO>().pitch != 0 &&
         !(polygonal && raster.cullFront && raster.cullBack);
}

bool CoverageDependsOnAlpha(reg::ColorControl control) {
  return control.alphaToMask || (control.alphaTest && control.alphaFunction != xenos::CompareFunction::Always);
}

bool IsPixelShaderNeeded(const ShaderAnalysis& shader, const RegisterFile& registers) {
  if (ModeOf(registers) != EdramMode::ColorDepth) return false;
  return shader.killsPixels || shader.writesDepth || shader.exportsToMemory ||
         GetNormalizedColorMask(registers, shader.writtenColorTargets) != 0 ||
         ((shader.writtenColorTargets & 1) && CoverageDependsOnAlpha(registers.Get<reg::RB_COLORCONTROL>()));
}

reg::DepthControl GetNormalizedDepthControl(const RegisterFile& registers) {
  if (!IsDrawingMode(ModeOf(registers))) return reg::DepthControl{};
  auto control = registers.Get<reg::RB_DEPTHCONTROL>();
  if (!control.depthWrite && control.depthFunction == xenos::CompareFunction::Always) control.depthEnable = 0;
  if (!control.depthEnable) control.depthWrite = 0;
  return control;
}

uint32_t GetNormalizedColorMask(const RegisterFile& registers, uint32_t writtenTargets) {
  if (ModeOf(registers) != EdramMode::ColorDepth) return 0;
  uint32_t mask = 0;
  for (uint32_t target = 0; target < xenos::kColorTargetCount; ++target) {
    if ((writtenTargets >> target) & 1) mask |= registers.ColorMask(target) << (4 * target);
  }
  return mask;
}

PolygonOffset GetPolygonOffset(const RegisterFile& registers, bool polygonal) {
  const auto raster = registers.Get<reg::PA_SU_SC_MODE_CNTL>();
  if (polygonal ? raster.offsetFront && !raster.cullFront : raster.offsetPointsAndLines) {
    return {FiniteOrZero(registers.Get<reg::PA_SU_POLY_OFFSET_FRONT_SCALE>()),
            FiniteOrZero(registers.Get<reg::PA_SU_POLY_OFFSET_FRONT_OFFSET>())};
  }
  if (polygonal && raster.offsetBack && !raster.cullBack) {
    return {FiniteOrZero(registers.Get<reg::PA_SU_POLY_OFFSET_BACK_SCALE>()),
            FiniteOrZero(registers.Get<reg::PA_SU_POLY_OFFSET_BACK_OFFSET>())};
  }
  return {};
}

ViewportInfo GetHostViewportInfo(const RegisterFile& registers, uint32_t maxWidth, uint32_t maxHeight,
                                 bool pixelShaderWritesDepth) {
  const auto use = registers.Get<reg::PA_CL_VTE_CNTL>();
  AxisTransform x{use.xScale ? registers.Get<reg::PA_CL_VPORT_XSCALE>() : 1,
                  use.xOffset ? registers.Get<reg::PA_CL_VPORT_XOFFSET>() : 0};
  AxisTransform y{use.yScale ? registers.Get<reg::PA_CL_VPORT_YSCALE>() : 1,
                  use.yOffset ? registers.Get<reg::PA_CL_VPORT_YOFFSET>() : 0};
  const AxisTransform z{use.zScale ? registers.Get<reg::PA_CL_VPORT_ZSCALE>() : 1,
                        use.zOffset ? registers.Get<reg::PA_CL_VPORT_ZOFFSET>() : 0};
  if (registers.Get<reg::PA_SU_SC_MODE_CNTL>().windowOffsetEnable) {
    const auto window = registers.Get<reg::PA_SC_WINDOW_OFFSET>();
    x.offset += static_cast<float>(window.x);
    y.offset += static_cast<float>(window.y);
  }
  if (!registers.Get<reg::PA_SU_VTX_CNTL>().halfPixelCenters) {
    x.offset += 0.5f;
    y.offset += 0.5f;
  }

  const auto clip = registers.Get<reg::PA_CL_CLIP_CNTL>();
  const HostAxis across = FitAxis(x, maxWidth, !clip.clipDisable);
  const HostAxis down = FitAxis(y, maxHeight, !clip.clipDisable);
  ViewportInfo info{.rect = {across.start, down.start, across.extent, down.extent},
                    .ndcScale = {across.toHostClipSpace.scale, -down.toHostClipSpace.scale},
                    .ndcOffset = {across.toHostClipSpace.offset, -down.toHostClipSpace.offset}};
  FitDepth(z, clip, pixelShaderWritesDepth, info);
  return info;
}

PixelRect GetScissor(const RegisterFile& registers, bool clampToSurfacePitch) {
  const auto windowFrom = registers.Get<reg::PA_SC_WINDOW_SCISSOR_TL>();
  const auto windowTo = registers.Get<reg::PA_SC_WINDOW_SCISSOR_BR>();
  const auto screenFrom = registers.Get<reg::PA_SC_SCREEN_SCISSOR_TL>();
  const auto screenTo = registers.Get<reg::PA_SC_SCREEN_SCISSOR_BR>();
  const auto shift = windowFrom.windowOffsetDisable ? reg::WindowOffset{} : registers.Get<reg::PA_SC_WINDOW_OFFSET>();

  const int32_t left = std::max<int32_t>({windowFrom.x + shift.x, screenFrom.x, 0});
  const int32_t top = std::max<int32_t>({windowFrom.y + shift.y, screenFrom.y, 0});
  int32_t right = std::min<int32_t>(windowTo.x + shift.x, screenTo.x);
  const int32_t bottom = std::min<int32_t>(windowTo.y + shift.y, screenTo.y);
  if (clampToSurfacePitch) right = std::min<int32_t>(right, registers.Get<reg::RB_SURFACE_INFO>().pitch);
  if (right <= left || bottom <= top) return {};
  return {static_cast<uint32_t>(left), static_cast<uint32_t>(top), static_cast<uint32_t>(right - left),
          static_cast<uint32_t>(bottom - top)};
}

}  // namespace rex::graphics
