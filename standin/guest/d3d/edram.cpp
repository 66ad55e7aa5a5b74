#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "standin/guest/d3d/library.h"

namespace guest::d3d::library {
namespace {

constexpr uint32_t kDepthTop = 0xFFFFFF;
constexpr uint32_t kRectangleVertices = 3;

// Writes a register past the device's copy of it, which the next draw restores.
void Override(const Call& call, PacketWriter& writer, uint32_t number, uint32_t value) {
  writer.Registers(number, {value});
  call.Device().MarkRegisterDirty(number);
}

uint32_t DepthClearWord(double z, uint32_t stencil) {
  const auto depth = static_cast<uint32_t>(std::lround(std::clamp(z, 0.0, 1.0) * kDepthTop));
  return reg::ToWord(reg::DepthClear{.stencil = stencil, .depth = depth});
}

// The GPU clears and copies by drawing a rectangle over the bound surfaces in the matching mode.
void DrawRectangle(const Call& call, PacketWriter& writer, xenos::EdramMode mode) {
  const RegisterBlock& surfaces = kRegisterBlocks.front();
  writer.Registers(surfaces.first, std::span(call.Device().Registers(surfaces), surfaces.count));
  Override(call, writer, reg::RB_MODECONTROL, reg::ToWord(reg::ModeControl{.edramMode = mode}));
  const reg::DrawInitiator initiator{.primitiveType = xenos::PrimitiveType::RectangleList,
                                     .indexSource = xenos::IndexSource::Automatic,
                                     .indexCount = kRectangleVertices};
  writer.Command(pm4::Opcode::DrawIndexed2, {reg::ToWord(initiator)});
}

}  // namespace

// Its colour is one word: alpha, red, green and blue from the top.
void Clear(const Call& call) {
  const auto [device, rectCount, rects, flags, argb, z, stencil] = call.Words<7>();
  const auto channel = [word = argb](uint32_t shift) { return static_cast<float>(word >> shift & 0xFF) / 0xFF; };
  StackFrame frame = call.NewFrame();
  const uint32_t color = frame.Push(std::array{channel(16), channel(8), channel(0), channel(24)});
  for (uint32_t i = 0; i < std::max(rectCount, 1u); ++i) {
    const uint32_t rect = rectCount == 0 ? 0 : rects + i * sizeof(RectObject);
    call.Invoke(Function::ClearF, {{device, flags, rect, color, 0, stencil}, call.Float()});
  }
}

void ClearF(const Call& call) {
  const auto [self, flags, rect, color, z, stencil] = call.Words<6>();
  PacketWriter writer(call);
  Override(call, writer, reg::RB_DEPTH_CLEAR, DepthClearWord(call.Float(), stencil));
  DrawRectangle(call, writer, (flags & kClearColors) != 0 ? xenos::EdramMode::ColorDepth : xenos::EdramMode::DepthOnly);
}

// A destination that is sampled as BGRA gets red and blue exchanged.
void Resolve(const Call& call) {
  const auto [self, flags, sourceRect, texture, point, level, slice, color, stencil] = call.Words<9>();
  PacketWriter writer(call);
  Override(call, writer, reg::RB_COPY_CONTROL,
           flags & (kResolveSourceMask | kResolveClearColor | kResolveClearDepthStencil));
  if (texture != 0) {
    const xenos::TextureFetch fetch = call.At<TextureObject>(texture).Fetch();
    const reg::CopyDestInfo info{.endian = fetch.endian,
                                 .format = fetch.format,
                                 .exponentBias = static_cast<int32_t>(flags) >> kResolveExponentBiasShift,
                                 .swapRedBlue = xenos::SwizzleComponent(fetch.swizzle, 0) == xenos::SwizzleSource::B};
    Override(call, writer, reg::RB_COPY_DEST_BASE, ToPhysical(fetch.BaseAddress()));
    Override(call, writer, reg::RB_COPY_DEST_PITCH, fetch.pitch * xenos::kTexturePitchUnit);
    Override(call, writer, reg::RB_COPY_DEST_INFO, reg::ToWord(info));
  }
  if (flags & kResolveClearDepthStencil)
    Override(call, writer, reg::RB_DEPTH_CLEAR, DepthClearWord(call.Float(), stencil));
  DrawRectangle(call, writer, xenos::EdramMode::Copy);
}

// The bound surfaces are one tile large, and the draws that follow cover all the tiles. The console's GPU would run
// them once a tile; a command processor that draws nothing is given them once, with every tile selected.
void BeginTiling(const Call& call) {
  const auto [self, flags, tileCount, tiles, color, z, stencil] = call.Words<7>();
  if (tileCount == 0 || tileCount > kMaxTiles) throw std::out_of_range("a tiled pass has 1 to 15 tiles");
  DeviceObject& device = call.Device();
  device.tileCount = tileCount;
  std::copy_n(&call.At<RectObject>(tiles), tileCount, device.tiles.begin());
  PacketWriter(call).Command(pm4::Opcode::SetBinSelect, {(1u << tileCount) - 1});
  call.Invoke(Function::ClearF,
              {{self, color != 0 ? kClearAll : kClearAll & ~kClearColors, tiles, color, 0, stencil}, call.Float()});
}

void EndTiling(const Call& call) {
  const auto [self, flags, rects, texture, color, z, stencil] = call.Words<7>();
  DeviceObject& device = call.Device();
  for (uint32_t i = 0; texture != 0 && i < device.tileCount; ++i) {
    // A rectangle starts with its corner, so it serves as the destination point too.
    const uint32_t tile = self + offsetof(DeviceObject, tiles) + i * sizeof(RectObject);
    call.Invoke(Function::Resolve, {{self, flags, tile, texture, tile, 0, 0, color, stencil}, call.Float()});
  }
  device.tileCount = 0;
  PacketWriter(call).Command(pm4::Opcode::SetBinSelect, {UINT32_MAX});
}

}  // namespace guest::d3d::library
