#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace lumabridge {

struct RegisterWrite {
  uint32_t reg;
  uint32_t value;

  bool operator==(const RegisterWrite&) const = default;
};

struct ShaderLoad {
  static constexpr int32_t kNotCopied = -1;

  uint32_t type;     // 0 vertex, 1 pixel; other values as they came.
  uint32_t address;  // Of the microcode.
  uint32_t dwords;
  uint32_t packetAddress;
  bool immediate;     // The microcode is in the packet.
  int32_t dataIndex;  // Its first word in ParsedPackets::shaderData.

  bool operator==(const ShaderLoad&) const = default;
};

struct IndirectBuffer {
  uint32_t address;
  uint32_t end;

  bool operator==(const IndirectBuffer&) const = default;
};

// What the PM4 packets of one Direct3D call do, each list in packet order.
struct ParsedPackets {
  std::vector<RegisterWrite> writes;
  std::vector<RegisterWrite> predicatedWrites;
  std::vector<RegisterWrite> constantLoads;
  std::vector<ShaderLoad> shaderLoads;
  std::vector<uint32_t> shaderData;  // In the guest's byte order.
  std::vector<IndirectBuffer> indirectBuffers;
  uint32_t drawCount = 0;
  uint32_t indirectCount = 0;
  uint32_t predicatedCount = 0;
  bool valid = true;  // False when some of the call's packets could not be read.

  // Keeps the lists' storage.
  void Clear();
};

struct PacketOptions {
  bool draw = false;     // Leave out the constants that a draw takes from the device structure instead.
  bool capture = false;  // Copy microcode at once, because its memory may be reused before the call ends.
};

// Appends what the packets from guest address `start` up to `end` do. Any words are safe to read: a packet too short
// for its operands, or one that points past the end of physical memory, is passed over or clipped.
void ReadPackets(const uint8_t* base, uint32_t start, uint32_t end, ParsedPackets& packets, PacketOptions options);

// The host address of data that a packet points at, as the GPU reads it (D186).
[[nodiscard]] const uint8_t* PacketDataPointer(const uint8_t* base, uint32_t address);

// The last value that `writes` gives the register.
[[nodiscard]] std::optional<uint32_t> FindLastWrite(std::span<const RegisterWrite> writes, uint32_t reg);

}  // namespace lumabridge
