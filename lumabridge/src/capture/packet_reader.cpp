/*
 * Walks a range of big-endian PM4 words in guest memory and sorts the effects of its packets into
 * the lists of ParsedPackets. ReadPackets starts a PacketReader on the range; Walk cuts it into
 * packets and hands them on by type and opcode, and an indirect buffer leads back into Walk, one
 * level deep. Register numbers and values come out in host order, while copied microcode keeps the
 * guest's order. Results are appended, so a caller that wants one range alone must Clear the lists
 * first.
 */
#include "lumabridge/src/capture/packet_reader.h"

#include <algorithm>
#include <array>

#include <rex/graphics/registers.h>
#include <rex/memory/memory.h>
#include <rex/system/kernel_state.h>

#include "lumabridge/src/capture/guest_access.h"
#include "lumabridge/src/flags.h"

REX_DEFINE_FLAG(bool, lumabridge_packet_data_physical, true, lumabridge::kFlagCategory,
                "The data a command buffer packet points at (a shader's microcode, its literal constants) read "
                "through the SDK's view of physical memory, as the GPU reads it (D186); false: through the guest's "
                "view, as before (a game that frees a shader its frame still uses then faults)");

namespace lumabridge {
namespace {

namespace reg = rex::graphics::reg;
namespace xenos = rex::graphics::xenos;

// The packet format is spelled out here and not taken from the SDK, whose command processor the draw verifier checks
// this reader against.
enum class PacketType : uint32_t { RegisterRun = 0, RegisterPair = 1, Filler = 2, Command = 3 };

// A command with another opcode has no effect here, but Walk still steps over its payload by the
// header's count.
enum class Opcode : uint32_t {
  DrawIndx = 0x22,
  ImLoad = 0x27,
  ImLoadImmediate = 0x2B,
  SetConstant = 0x2D,
  LoadAluConstant = 0x2F,
  DrawIndx2 = 0x36,
  IndirectBuffer = 0x3F,
  SetConstant2 = 0x55,
  SetShaderConstants = 0x56,
};

// The type is in the top two bits. 0xC0012D00, for example, is a Command: its count field is 1,
// which means two payload words, its opcode is 0x2D (SetConstant), and bit 0 is clear, so it is
// not predicated.
struct Header {
  uint32_t word;

  [[nodiscard]] PacketType Type() const { return static_cast<PacketType>(word >> 30); }
  // The count field holds one less than the payload's length. A zero word would read as a run of
  // one value into register 0; giving it no payload lets Walk step through zero padding a word at
  // a time, with nothing written.
  [[nodiscard]] uint32_t PayloadWords() const {
    if (word == 0 || Type() == PacketType::Filler) return 0;
    return Type() == PacketType::RegisterPair ? 2 : ((word >> 16) & 0x3FFF) + 1;
  }

  [[nodiscard]] uint32_t RunRegister() const { return word & 0x7FFF; }
  // When set, the payload's values all go to the one register in turn instead of to consecutive
  // registers.
  [[nodiscard]] bool RunStaysOnRegister() const { return (word & 0x8000) != 0; }
  // Two 11-bit fields, bits 0-10 and 11-21, so a pair can only name registers below 0x800.
  [[nodiscard]] uint32_t PairRegister(uint32_t which) const { return (word >> (11 * which)) & 0x7FF; }
  [[nodiscard]] Opcode CommandOpcode() const { return static_cast<Opcode>((word >> 8) & 0x7F); }
  [[nodiscard]] bool Predicated() const { return (word & 1) != 0; }
};

// Big-endian words in place.
struct Words {
  // Borrowed guest memory with no bounds check of its own: whoever indexes must have compared with
  // `count` first.
  const uint8_t* bytes;
  uint32_t count;

  uint32_t operator[](uint32_t index) const { return rex::LoadBigEndian<uint32_t>(bytes + index * kWordSize); }
  // `index` may be at most `count`; beyond that the unsigned subtraction wraps to a huge length.
  [[nodiscard]] Words From(uint32_t index) const { return {bytes + index * kWordSize, count - index}; }
};

// The fields of the commands' operands.
constexpr uint32_t kShaderTypeMask = 0x3;
constexpr uint32_t kShaderSizeMask = 0xFFFF;
constexpr uint32_t kConstantLoadSizeMask = 0xFFF;
constexpr uint32_t kIndirectSizeMask = 0xFFFFF;
constexpr uint32_t kRegisterMask = 0xFFFF;

// SET_CONSTANT and LOAD_ALU_CONSTANT name their first register by a kind and an index within it.
uint32_t ConstantRegister(uint32_t operand) {
  // Indexed by the operand's kind, so the order matters. Operand 0x00040010 has kind 4 and index
  // 0x10, which gives kFirstContextRegister + 0x10.
  static constexpr std::array<uint32_t, 5> kBases{reg::SHADER_CONSTANT_000_X, reg::SHADER_CONSTANT_FETCH_00_0,
                                                  reg::SHADER_CONSTANT_BOOL_000_031, reg::SHADER_CONSTANT_LOOP_00,
                                                  reg::kFirstContextRegister};
  const uint32_t kind = (operand >> 16) & 0xFF;
  // An unknown kind falls back to base 0, which leaves the index itself as the register.
  return (kind < kBases.size() ? kBases[kind] : 0) + (operand & 0x7FF);
}

// Whether the registers are all float constants, or all boolean and loop constants.
bool OnlyDeviceConstants(uint32_t first, uint32_t count) {
  // `high` is the last register inside the range. A run that sticks out by even one register fails
  // the test and is kept whole, so no other register's write is lost with it.
  const auto within = [&](uint32_t low, uint32_t high) { return first >= low && first + count <= high + 1; };
  return within(reg::SHADER_CONSTANT_000_X, reg::SHADER_CONSTANT_511_W) ||
         within(reg::SHADER_CONSTANT_BOOL_000_031, reg::SHADER_CONSTANT_LOOP_31);
}

// The division drops a last partial word. Callers differ in what they do with a shortened count:
// constants and indirect buffers are cut, a shader is refused.
uint32_t ClipToPhysicalMemory(uint32_t gpuAddress, uint32_t words) {
  return std::min(words, PhysicalBytesFrom(gpuAddress) / kWordSize);
}

// A step of 0 repeats the same register, keeping the order of the values so that the last one
// wins.
void AppendRun(std::vector<RegisterWrite>& list, uint32_t first, Words values, uint32_t step = 1) {
  for (uint32_t i = 0; i < values.count; ++i) list.push_back({first + i * step, values[i]});
}

// Lives for one ReadPackets call and writes straight into the caller's ParsedPackets, which must
// outlive it.
class PacketReader {
 public:
  PacketReader(const uint8_t* base, ParsedPackets& packets, PacketOptions options)
      : base_(base), packets_(packets), options_(options) {}

  void Walk(uint32_t address, uint32_t words);

 private:
  void ReadRegisterRun(Header header, Words payload);
  void ReadPredicatedCommand(Opcode opcode, Words payload);
  void ReadCommand(Opcode opcode, Words payload, uint32_t packetAddress);
  void ReadDrawPacket(Opcode opcode, Words payload);
  void ReadShaderLoad(Words payload, uint32_t packetAddress, bool immediate);
  void ReadConstantLoad(Words payload);
  void ReadIndirectBuffer(Words payload);
  void WriteRegisters(uint32_t first, Words values);

  const uint8_t* const base_;
  ParsedPackets& packets_;
  const PacketOptions options_;
  // Set while Walk is in a nested buffer, which keeps indirect buffers that point at each other
  // from recursing without end.
  bool insideIndirect_ = false;
};

// `rest` and `address` advance together: the first reads the words, the second tells
// ReadShaderLoad where the packet is in guest memory.
void PacketReader::Walk(uint32_t address, uint32_t words) {
  Words rest{rex::GuestPointer(base_, address), words};
  while (rest.count != 0) {
    const Header header{rest[0]};
    const Words payload{rest.From(1).bytes, header.PayloadWords()};
    // `rest` still includes the header, so equality is already too long: with 3 words left a
    // payload of 2 fits and one of 3 does not. With no reliable next header the walk stops, but
    // what was read before stays in the lists. If this happens in a nested buffer, the outer walk
    // goes on after it.
    if (payload.count >= rest.count) {
      packets_.valid = false;
      return;
    }

    switch (header.Type()) {
      case PacketType::RegisterRun: ReadRegisterRun(header, payload); break;
      case PacketType::RegisterPair:
        packets_.writes.push_back({header.PairRegister(0), payload[0]});
        packets_.writes.push_back({header.PairRegister(1), payload[1]});
        break;
      case PacketType::Filler: break;
      case PacketType::Command:
        // Whether the predicate lets the command run is not known here, so these are counted and
        // their constants kept apart from the certain writes.
        if (header.Predicated()) {
          ReadPredicatedCommand(header.CommandOpcode(), payload);
        } else {
          ReadCommand(header.CommandOpcode(), payload, address);
        }
        break;
    }
    rest = rest.From(1 + payload.count);
    address += (1 + payload.count) * kWordSize;
  }
}

void PacketReader::ReadRegisterRun(Header header, Words payload) {
  // The test below asks about one register, not the payload's length, because a run that stays put
  // touches only one.
  if (!header.RunStaysOnRegister()) {
    WriteRegisters(header.RunRegister(), payload);
  } else if (!(options_.draw && OnlyDeviceConstants(header.RunRegister(), 1))) {
    AppendRun(packets_.writes, header.RunRegister(), payload, /*step=*/0);
  }
}

// Only draws and SetConstant leave more than a count. A draw's initiator and index registers still
// go to the ordinary `writes`, and the constants are not filtered for PacketOptions::draw.
void PacketReader::ReadPredicatedCommand(Opcode opcode, Words payload) {
  ++packets_.predicatedCount;
  if (opcode == Opcode::DrawIndx || opcode == Opcode::DrawIndx2) {
    ReadDrawPacket(opcode, payload);
  } else if (opcode == Opcode::SetConstant) {
    AppendRun(packets_.predicatedWrites, ConstantRegister(payload[0]), payload.From(1));
  }
}

// A command's payload has at least one word, since its count field is stored less one, so
// payload[0] and From(1) need no check here. Handlers that need more operands check for
// themselves.
void PacketReader::ReadCommand(Opcode opcode, Words payload, uint32_t packetAddress) {
  switch (opcode) {
    case Opcode::DrawIndx:
    case Opcode::DrawIndx2: ReadDrawPacket(opcode, payload); break;
    case Opcode::ImLoad: ReadShaderLoad(payload, packetAddress, /*immediate=*/false); break;
    case Opcode::ImLoadImmediate: ReadShaderLoad(payload, packetAddress, /*immediate=*/true); break;
    case Opcode::SetConstant: WriteRegisters(ConstantRegister(payload[0]), payload.From(1)); break;
    case Opcode::SetConstant2:
    // These two name the register directly in the low 16 bits, with no kind to look up.
    case Opcode::SetShaderConstants: WriteRegisters(payload[0] & kRegisterMask, payload.From(1)); break;
    case Opcode::LoadAluConstant: ReadConstantLoad(payload); break;
    case Opcode::IndirectBuffer: ReadIndirectBuffer(payload); break;
    default: break;
  }
}

// Operands: DRAW_INDX's visibility query; the initiator; the indices' address and size when they are in memory.
void PacketReader::ReadDrawPacket(Opcode opcode, Words payload) {
  // Counted before the operands are checked, so a draw packet too short to read still counts as a
  // draw.
  ++packets_.drawCount;
  const Words operands = opcode == Opcode::DrawIndx ? payload.From(1) : payload;
  if (operands.count < 1) return;
  packets_.writes.push_back({reg::VGT_DRAW_INITIATOR, operands[0]});
  // The DMA registers are recorded only when the indices come from memory; otherwise operands
  // after the initiator are not an index buffer.
  if (operands.count >= 3 && reg::FromWord<reg::DrawInitiator>(operands[0]).indexSource == xenos::IndexSource::Memory) {
    packets_.writes.push_back({reg::VGT_DMA_BASE, operands[1]});
    packets_.writes.push_back({reg::VGT_DMA_SIZE, operands[2]});
  }
}

// Operands: the type, with the microcode's address unless it follows; its size.
void PacketReader::ReadShaderLoad(Words payload, uint32_t packetAddress, bool immediate) {
  constexpr uint32_t kOperands = 2;
  if (payload.count < kOperands) return;
  // The low two bits of the first operand are the type, so they are masked off to leave a
  // word-aligned address.
  ShaderLoad load{.type = payload[0] & kShaderTypeMask,
                  .address = InPhysicalView(payload[0] & ~kShaderTypeMask),
                  .dwords = payload[1] & kShaderSizeMask,
                  .packetAddress = packetAddress,
                  .immediate = immediate,
                  .dataIndex = ShaderLoad::kNotCopied};
  if (immediate) {
    // The microcode follows the header and two operands: a packet at 0x1000 has it at 0x100C. The
    // address taken from the first operand is overwritten.
    load.address = packetAddress + (1 + kOperands) * kWordSize;
    // The stated size may exceed what the packet carries, and reading on would run into the next
    // packet.
    load.dwords = std::min(load.dwords, payload.count - kOperands);
  } else if (ClipToPhysicalMemory(load.address, load.dwords) != load.dwords) {
    return;  // Part of a program is no program.
  }

  if (options_.capture) {
    std::vector<uint32_t>& data = packets_.shaderData;
    // An index and not a pointer, because a later load may make the vector reallocate.
    load.dataIndex = static_cast<int32_t>(data.size());
    data.resize(data.size() + load.dwords);
    // Copied as bytes, so the words stay in the guest's order.
    std::copy_n(PacketDataPointer(base_, load.address), load.dwords * kWordSize,
                reinterpret_cast<uint8_t*>(data.data() + load.dataIndex));
  }
  packets_.shaderLoads.push_back(load);
}

// Operands: the values' address; the first register; their count.
void PacketReader::ReadConstantLoad(Words payload) {
  if (payload.count < 3) return;
  // Unlike a shader, a constant load cut short by the end of memory still yields the values that
  // are there. They are read now, and are kept even with PacketOptions::draw because they override
  // the device's constants.
  const uint32_t count = ClipToPhysicalMemory(payload[0], payload[2] & kConstantLoadSizeMask);
  if (count == 0) return;
  AppendRun(packets_.constantLoads, ConstantRegister(payload[1]),
            {PacketDataPointer(base_, InPhysicalView(payload[0])), count});
}

// Operands: the buffer's address; its size.
void PacketReader::ReadIndirectBuffer(Words payload) {
  if (payload.count < 2) return;
  const uint32_t address = payload[0];
  const uint32_t words = payload[1] & kIndirectSizeMask;
  ++packets_.indirectCount;
  // The range is recorded as the packet gives it, neither clipped nor moved to the physical view.
  packets_.indirectBuffers.push_back({address, address + words * kWordSize});
  // A buffer met inside another is counted and listed, but its packets are not read.
  if (insideIndirect_) return;
  insideIndirect_ = true;
  Walk(InPhysicalView(address), ClipToPhysicalMemory(address, words));
  insideIndirect_ = false;
}

void PacketReader::WriteRegisters(uint32_t first, Words values) {
  // Fetch constants do not count as device constants here, so a draw still reports them;
  // RegisterShadow compares them with the device's values.
  if (!(options_.draw && OnlyDeviceConstants(first, values.count))) AppendRun(packets_.writes, first, values);
}

}  // namespace

// Walk only ever lowers `valid`, so it stays false over further reads until this resets it.
// `shaderLoads` and `shaderData` must go together, as dataIndex points from one into the other.
void ParsedPackets::Clear() {
  writes.clear();
  predicatedWrites.clear();
  constantLoads.clear();
  shaderLoads.clear();
  shaderData.clear();
  indirectBuffers.clear();
  drawCount = indirectCount = predicatedCount = 0;
  valid = true;
}

void ReadPackets(const uint8_t* base, uint32_t start, uint32_t end, ParsedPackets& packets, PacketOptions options) {
  // An empty or reversed range reads nothing; without the test a reversed one would wrap to a huge
  // count. Trailing bytes short of a word are ignored.
  if (start < end) PacketReader(base, packets, options).Walk(start, (end - start) / kWordSize);
}

const uint8_t* PacketDataPointer(const uint8_t* base, uint32_t address) {
  // Read once, at the first call: changing the flag later has no effect.
  static const bool physical = REX_FLAG(lumabridge_packet_data_physical);
  // An address that InPhysicalView would alter is not in that view, so it is read through the
  // guest's mapping.
  if (!physical || InPhysicalView(address) != address) return rex::GuestPointer(base, address);
  return rex::system::kernel_state()->memory()->TranslatePhysical(address);
}

std::optional<uint32_t> FindLastWrite(std::span<const RegisterWrite> writes, uint32_t reg) {
  // Searching from the end finds the write that takes effect: {5, 1} then {5, 2} gives 2 for
  // register 5.
  const auto found = std::find_if(writes.rbegin(), writes.rend(), [&](const auto& write) { return write.reg == reg; });
  return found == writes.rend() ? std::nullopt : std::optional(found->value);
}

}  // namespace lumabridge
