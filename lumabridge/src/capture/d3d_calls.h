#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace lumabridge {

// The Direct3D calls that Lumabridge knows, numbered as the rows of kD3DCalls.
enum class D3DCall : uint8_t {
  DrawIndexedVertices,
  DrawVertices,
  DrawVerticesUP,
  BeginVertices,
  BeginIndexedVertices,
  EndVertices,
  SetRenderTarget,
  SetDepthStencilSurface,
  Clear,
  ClearF,
  Resolve,
  BeginTiling,
  EndTiling,
  BeginZPass,
  EndZPass,
  SetPredication,
  SetViewport,
  SetScissorRect,
  SetVertexShader,
  SetPixelShader,
  SetVertexDeclaration,
  SetStreamSource,
  SetIndices,
  SetTexture,
  SetVertexShaderConstantF,
  SetPixelShaderConstantF,
  VertexBufferLock,
  VertexBufferUnlock,
  IndexBufferLock,
  IndexBufferUnlock,
  TextureUnlock,
  TextureLock,
  FlushCpuRange,
  KickSegment,
  NewSegment,
  SetShaderGPRAllocation,
  QueryIssue,
  QueryGetData,
  Swap,
  Present,
};

inline constexpr size_t kD3DCallCount = static_cast<size_t>(D3DCall::Present) + 1;

struct D3DCallInfo {
  static constexpr uint32_t kDraw = 0x1;
  static constexpr uint32_t kFrameEnd = 0x2;
  static constexpr uint32_t kQuery = 0x4;
  static constexpr uint32_t kInlineBegin = 0x8;
  static constexpr uint32_t kInlineEnd = 0x10;
  static constexpr uint32_t kSetter = 0x20;

  std::string_view name;
  std::string_view parameters;  // The names of r3, r4, ...; a leading dot marks the one passed in f1.
  uint32_t flags;
  bool deviceCall;  // The first argument is the device.

  [[nodiscard]] constexpr bool Is(uint32_t flag) const { return (flags & flag) != 0; }
  // Whether the call can write into the device's command buffer, so that the state tracker follows it.
  [[nodiscard]] constexpr bool Tracked() const { return deviceCall || Is(kQuery); }
};

inline constexpr std::array<D3DCallInfo, kD3DCallCount> kD3DCalls{{
    {"DrawIndexedVertices", "dev prim baseVertex startIndex indexCount", D3DCallInfo::kDraw, true},
    {"DrawVertices", "dev prim startVertex vertexCount", D3DCallInfo::kDraw, true},
    {"DrawVerticesUP", "dev prim vertexCount data stride", D3DCallInfo::kDraw, true},
    {"BeginVertices", "dev prim vertexCount stride", D3DCallInfo::kInlineBegin, true},
    {"BeginIndexedVertices", "dev prim baseVertex numVertices indexCount indexFormat stride", D3DCallInfo::kInlineBegin,
     true},
    {"EndVertices", "dev", D3DCallInfo::kDraw | D3DCallInfo::kInlineEnd, true},
    {"SetRenderTarget", "dev index surface", D3DCallInfo::kSetter, true},
    {"SetDepthStencilSurface", "dev surface", D3DCallInfo::kSetter, true},
    {"Clear", "dev count rects flags color .z stencil", 0, true},
    {"ClearF", "dev flags rect color .z stencil", 0, true},
    {"Resolve", "dev flags srcRect destTexture destPoint level slice clearColor .z", 0, true},
    {"BeginTiling", "dev flags count tileRects clearColor .z stencil", 0, true},
    {"EndTiling", "dev resolveFlags resolveRects destTexture clearColor .z stencil params", 0, true},
    {"BeginZPass", "dev flags", 0, true},
    {"EndZPass", "dev", 0, true},
    {"SetPredication", "dev mask", 0, true},
    {"SetViewport", "dev viewport", D3DCallInfo::kSetter, true},
    {"SetScissorRect", "dev rect", D3DCallInfo::kSetter, true},
    {"SetVertexShader", "dev shader", D3DCallInfo::kSetter, true},
    {"SetPixelShader", "dev shader", D3DCallInfo::kSetter, true},
    {"SetVertexDeclaration", "dev declaration", D3DCallInfo::kSetter, true},
    {"SetStreamSource", "dev stream buffer offset stride", D3DCallInfo::kSetter, true},
    {"SetIndices", "dev buffer", D3DCallInfo::kSetter, true},
    {"SetTexture", "dev sampler texture", D3DCallInfo::kSetter, true},
    {"SetVertexShaderConstantF", "dev start data count", D3DCallInfo::kSetter, true},
    {"SetPixelShaderConstantF", "dev start data count", D3DCallInfo::kSetter, true},
    {"VertexBufferLock", "buffer offset size data flags", 0, false},
    {"VertexBufferUnlock", "buffer", 0, false},
    {"IndexBufferLock", "buffer offset size data flags", 0, false},
    {"IndexBufferUnlock", "buffer", 0, false},
    {"TextureUnlock", "texture", 0, false},
    {"TextureLock", "texture zero slice level flags", 0, false},
    {"FlushCpuRange", "start end", 0, false},
    {"KickSegment", "dev", 0, true},
    {"NewSegment", "dev dwords", 0, true},
    {"SetShaderGPRAllocation", "dev flags vertexGprs pixelGprs", 0, true},
    {"QueryIssue", "query flags", D3DCallInfo::kQuery, false},
    {"QueryGetData", "query data size flags", 0, false},
    {"Swap", "dev frontBuffer params", 0, true},
    {"Present", "dev params", D3DCallInfo::kFrameEnd, true},
}};

[[nodiscard]] constexpr const D3DCallInfo& InfoOf(D3DCall call) { return kD3DCalls[static_cast<size_t>(call)]; }

// "?" for a number outside the table.
[[nodiscard]] constexpr std::string_view D3DCallName(D3DCall call) {
  return static_cast<size_t>(call) < kD3DCallCount ? InfoOf(call).name : "?";
}

// The bits of the calls' flag arguments.
namespace d3d {

inline constexpr uint32_t kColorTargetCount = 4;

// ClearF. Bit i, below kColorTargetCount, clears colour target i.
inline constexpr uint32_t kClearDepth = 0x10;
inline constexpr uint32_t kClearStencil = 0x20;

// Resolve and EndTiling.
inline constexpr uint32_t kResolveSourceMask = 0x7;  // A colour target's number; any higher value is the depth surface.
inline constexpr uint32_t kResolveDepthStencil = 0x4;
inline constexpr uint32_t kResolveSampleMask = 0xF0;  // One bit a sample; none averages them.
inline constexpr uint32_t kResolveClearColor = 0x100;
inline constexpr uint32_t kResolveClearDepthStencil = 0x200;

// QueryIssue.
inline constexpr uint32_t kIssueEnd = 0x1;
inline constexpr uint32_t kIssueBegin = 0x2;

}  // namespace d3d

// Where each call's arguments stand among r3 to r10. A floating-point argument takes a place too.
namespace arg {

inline constexpr size_t kCount = 8;
inline constexpr size_t kDevice = 0;
inline constexpr size_t kObject = 0;  // Of the calls on a buffer or a texture.

namespace set_render_target {
enum : size_t { kIndex = 1, kSurface };
}
namespace set_depth_stencil {
enum : size_t { kSurface = 1 };
}
namespace set_texture {
enum : size_t { kSampler = 1, kTexture };
}
namespace clear {
enum : size_t { kFlags = 1, kRect, kColor, kZ, kStencil };
}
namespace resolve {
enum : size_t { kFlags = 1, kSourceRect, kDestTexture, kDestPoint, kLevel, kSlice, kClearColor };
}
namespace begin_tiling {
enum : size_t { kFlags = 1, kTileCount, kTileRects };
}
namespace end_tiling {
enum : size_t { kResolveFlags = 1, kResolveRects, kDestTexture, kClearColor };
}
namespace query_issue {
enum : size_t { kQuery, kFlags };
}
namespace texture_lock {
enum : size_t { kTexture, kZero, kSlice, kLevel };
}
namespace present {
enum : size_t { kFrontBuffer = 1 };
}

}  // namespace arg

using CallArguments = std::array<uint32_t, arg::kCount>;

}  // namespace lumabridge
