// The packets of the guest's command buffers, as the command processor executes them.
#pragma once

#include <cstdint>

namespace rex::graphics::pm4 {

enum class PacketType : uint32_t { RegisterRun, RegisterPair, Filler, Command };

// The comments give each command's operands. Addresses are physical.
enum class Opcode : uint32_t {
  Nop = 0x10,
  DrawIndexed = 0x22,          // ignored, VGT_DRAW_INITIATOR [, VGT_DMA_BASE, VGT_DMA_SIZE]
  LoadShader = 0x27,           // address | shader type, words
  LoadShaderImmediate = 0x2B,  // shader type, words, microcode...
  SetConstant = 0x2D,          // constant address, values...
  LoadAluConstant = 0x2F,      // address, constant address, words
  DrawIndexed2 = 0x36,         // VGT_DRAW_INITIATOR [, VGT_DMA_BASE, VGT_DMA_SIZE]
  MemoryWrite = 0x3D,          // address, values...
  IndirectBuffer = 0x3F,       // address, words
  SetBinMask = 0x50,           // mask: predicated commands run while it shares a bit with the bin selection
  SetBinSelect = 0x51,         // selection
  SetConstant2 = 0x55,         // first register, values...
  SetShaderConstants = 0x56,   // first register, values...
  WriteFence = 0x58,           // ignored, address, value
  WriteSampleCount = 0x5B,     // SampleCountEvent; the address is in RB_SAMPLE_COUNT_ADDR
  Swap = 0x64,                 // ignored
};

// Begin stores kSampleCountPending at the query's address; End stores the samples that passed. Both big-endian.
enum class SampleCountEvent : uint32_t { Begin, End };
inline constexpr uint32_t kSampleCountPending = 0xFFFFFEED;

enum class ConstantKind : uint32_t { Alu, Fetch, Boolean, Loop, Register };

struct Header {
  uint32_t word;

  [[nodiscard]] constexpr PacketType type() const { return static_cast<PacketType>(word >> 30); }
  // The words that follow the header. A word of zero is padding, not a packet.
  [[nodiscard]] constexpr uint32_t payloadWords() const {
    if (word == 0 || type() == PacketType::Filler) return 0;
    return type() == PacketType::RegisterPair ? 2 : ((word >> 16) & 0x3FFF) + 1;
  }

  [[nodiscard]] constexpr uint32_t firstRegister() const { return word & 0x7FFF; }
  [[nodiscard]] constexpr bool writesOneRegister() const { return (word & 0x8000) != 0; }

  [[nodiscard]] constexpr uint32_t pairRegister(uint32_t index) const { return (word >> (11 * index)) & 0x7FF; }

  [[nodiscard]] constexpr Opcode opcode() const { return static_cast<Opcode>((word >> 8) & 0x7F); }
  [[nodiscard]] constexpr bool predicated() const { return (word & 1) != 0; }
};

[[nodiscard]] constexpr uint32_t RegisterRunHeader(uint32_t firstRegister, uint32_t payloadWords) {
  return (payloadWords - 1) << 16 | firstRegister;
}

[[nodiscard]] constexpr uint32_t CommandHeader(Opcode opcode, uint32_t payloadWords, bool predicated = false) {
  return 3u << 30 | (payloadWords - 1) << 16 | static_cast<uint32_t>(opcode) << 8 | (predicated ? 1 : 0);
}

[[nodiscard]] constexpr uint32_t ConstantAddress(ConstantKind kind, uint32_t index) {
  return static_cast<uint32_t>(kind) << 16 | index;
}

// The register that a constant address names; an unknown kind counts from register 0.
[[nodiscard]] constexpr uint32_t ConstantRegister(uint32_t constantAddress) {
  constexpr uint32_t kFirstRegisterOfKind[] = {0x4000, 0x4800, 0x4900, 0x4908, 0x2000};
  const uint32_t kind = (constantAddress >> 16) & 0xFF;
  const bool known = kind <= static_cast<uint32_t>(ConstantKind::Register);
  return (known ? kFirstRegisterOfKind[kind] : 0) + (constantAddress & 0x7FF);
}

}  // namespace rex::graphics::pm4
