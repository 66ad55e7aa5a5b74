// The bodies of the Direct3D library's functions, and how they write packets. Games use device.h instead.
#pragma once

#include <rex/graphics/pm4.h>
#include <rex/system/graphics_system.h>

#include <cstdint>
#include <initializer_list>
#include <span>

#include "standin/guest/d3d/call.h"

namespace guest::d3d {

namespace pm4 = rex::graphics::pm4;

[[nodiscard]] rex::system::GuestGpu& Gpu();

// Appends packets to a device's command buffer, going on to the next segment when one does not fit.
class PacketWriter {
 public:
  explicit PacketWriter(const Call& call) : PacketWriter(call, call.DeviceAddress()) {}
  PacketWriter(const Call& call, uint32_t device)
      : call_(call), device_(device), state_(call.At<DeviceObject>(device).commands) {}

  // The next `words` words will follow each other in memory. Gives the address of the first.
  uint32_t Reserve(uint32_t words);

  // `data` follows the operands.
  void Command(pm4::Opcode opcode, std::initializer_list<uint32_t> operands, std::span<const Word> data = {},
               bool predicated = false);
  void Registers(uint32_t first, std::initializer_list<uint32_t> values);
  void Registers(uint32_t first, std::span<const Word> values);
  // Room in the command buffer that the GPU passes over. Gives its address.
  uint32_t EmbeddedData(uint32_t words);

 private:
  void Packet(uint32_t header, std::initializer_list<uint32_t> operands, std::span<const Word> data);

  const Call& call_;
  const uint32_t device_;
  CommandBufferState& state_;
};

namespace library {

// command_buffer.cpp
void KickSegment(const Call& call);
void NewSegment(const Call& call);
void PollGpu(const Call& call);
void Swap(const Call& call);
void Present(const Call& call);

// setters.cpp
void SetRenderTarget(const Call& call);
void SetDepthStencilSurface(const Call& call);
void SetViewport(const Call& call);
void SetScissorRect(const Call& call);
void SetVertexShader(const Call& call);
void SetPixelShader(const Call& call);
void SetVertexDeclaration(const Call& call);
void SetStreamSource(const Call& call);
void SetIndices(const Call& call);
void SetTexture(const Call& call);
void SetVertexShaderConstantF(const Call& call);
void SetPixelShaderConstantF(const Call& call);
void SetPredication(const Call& call);
void SetShaderGPRAllocation(const Call& call);

// draws.cpp. The two that begin a draw give the address for its vertices.
void DrawVertices(const Call& call);
void DrawIndexedVertices(const Call& call);
void DrawVerticesUP(const Call& call);
uint32_t BeginVertices(const Call& call);
uint32_t BeginIndexedVertices(const Call& call);

// edram.cpp
void Clear(const Call& call);
void ClearF(const Call& call);
void Resolve(const Call& call);
void BeginTiling(const Call& call);
void EndTiling(const Call& call);

// cpu_access.cpp. The locks give the data's address.
uint32_t VertexBufferLock(const Call& call);
void VertexBufferUnlock(const Call& call);
uint32_t IndexBufferLock(const Call& call);
void IndexBufferUnlock(const Call& call);
uint32_t TextureLock(const Call& call);
void TextureUnlock(const Call& call);
void FlushCpuRange(const Call& call);
void QueryIssue(const Call& call);
uint32_t QueryGetData(const Call& call);

}  // namespace library

// Commits the draw that BeginVertices reserved. The game has this inlined, so it is no function of the library.
inline void EndVertices(DeviceObject& device) { device.commands.lastWritten = device.inlineDrawEnd; }

// A word that the GPU's thread writes.
[[nodiscard]] uint32_t LoadSignal(const Call& call, uint32_t address);

}  // namespace guest::d3d
