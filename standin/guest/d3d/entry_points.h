// The functions of the guest's Direct3D library, by address, and the bits of their flag arguments.
#pragma once

#include <rex/ppc/function_map.h>

#include <cstdint>
#include <span>

namespace guest::d3d {

enum class Function : uint32_t {
  DrawIndexedVertices = 0x826BE968,
  DrawVertices = 0x826BE578,
  DrawVerticesUP = 0x826BE000,
  BeginVertices = 0x826BDB68,
  BeginIndexedVertices = 0x826BE048,
  SetRenderTarget = 0x826B7958,
  SetDepthStencilSurface = 0x826B7CA0,
  Clear = 0x826BDAA8,
  ClearF = 0x826BD980,
  Resolve = 0x826B8700,
  BeginTiling = 0x826C6DE0,
  EndTiling = 0x826C7270,
  SetPredication = 0x826C6C70,
  SetViewport = 0x826B7828,
  SetScissorRect = 0x826B6FF8,
  SetVertexShader = 0x826C0E78,
  SetPixelShader = 0x826C0BC0,
  SetVertexDeclaration = 0x826C1048,
  SetStreamSource = 0x826B70F0,
  SetIndices = 0x826B7210,
  SetTexture = 0x826B48B8,
  SetVertexShaderConstantF = 0x826C0840,
  SetPixelShaderConstantF = 0x826C0920,
  VertexBufferLock = 0x826B1D70,
  VertexBufferUnlock = 0x826B1DC0,
  IndexBufferLock = 0x826B1E80,
  IndexBufferUnlock = 0x826B1EC8,
  TextureUnlock = 0x826B2948,
  TextureLock = 0x826B3B10,
  FlushCpuRange = 0x826C97C0,
  KickSegment = 0x826C9008,
  NewSegment = 0x826C8D28,
  SetShaderGPRAllocation = 0x826C11D8,
  QueryIssue = 0x826B9950,
  QueryGetData = 0x826B9BD8,
  Swap = 0x826C6170,
  Present = 0x826C6660,
  PollGpu = 0x826BC0A0,  // Called over and over while the library waits for a fence.
};

[[nodiscard]] std::span<const rex::GuestFunctionEntry> LibraryFunctions();

inline constexpr uint32_t kClearColors = 0xF;  // One bit a colour target.
inline constexpr uint32_t kClearDepth = 0x10;
inline constexpr uint32_t kClearStencil = 0x20;
inline constexpr uint32_t kClearAll = kClearColors | kClearDepth | kClearStencil;

inline constexpr uint32_t kResolveSourceMask = 0x7;
inline constexpr uint32_t kResolveDepthStencil = 4;  // A source, after the colour targets 0 to 3.
inline constexpr uint32_t kResolveSampleShift = 4;
inline constexpr uint32_t kResolveClearColor = 0x100;
inline constexpr uint32_t kResolveClearDepthStencil = 0x200;
inline constexpr uint32_t kResolveExponentBiasShift = 26;

inline constexpr uint32_t kIssueEnd = 1;
inline constexpr uint32_t kIssueBegin = 2;

// QueryGetData's results.
inline constexpr uint32_t kQueryReady = 0;
inline constexpr uint32_t kQueryPending = 1;

}  // namespace guest::d3d
