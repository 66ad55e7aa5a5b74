/*
 * Walks the guest's command buffers packet by packet, updating the register file and shaders and
 * writing the results that the game waits for. Execute starts at depth 0, ExecuteBuffer splits the
 * words into packets, and ExecutePacket checks each one before ExecuteCommand acts on it.
 * Registers, shaders and bin masks last from one Execute to the next, so segments have to run in
 * the order of submission. Before a signal becomes visible to the game, PassGate lets a callback
 * hold it back.
 */
#include "standin/sdk/gpu/command_processor.h"

#include <algorithm>

namespace rex::gpu {
namespace {

namespace pm4 = graphics::pm4;
namespace reg = graphics::reg;
using pm4::Opcode;
using system::SignalType;

// A segment at depth 0 can lead to buffers at depths 1 and 2. The limit also ends a buffer that
// calls itself.
constexpr int kMostNestedBuffers = 2;
// Reported when no occlusion source is set or the source has no answer.
constexpr uint64_t kFakeSampleCount = 1000;

constexpr uint32_t kShaderTypeMask = 3;
constexpr uint32_t kShaderWordsMask = 0xFFFF;
constexpr uint32_t kConstantWordsMask = 0xFFF;
constexpr uint32_t kBufferWordsMask = 0xFFFFF;
constexpr uint32_t kRegisterMask = 0xFFFF;
constexpr uint32_t kWordAddressMask = memory::kPhysicalMask & ~3u;

// Every command has one operand; these need more.
constexpr size_t LeastOperands(Opcode opcode) {
  switch (opcode) {
    case Opcode::LoadAluConstant:
    case Opcode::WriteFence: return 3;
    case Opcode::DrawIndexed:
    case Opcode::LoadShader:
    case Opcode::LoadShaderImmediate:
    case Opcode::IndirectBuffer: return 2;
    default: return 1;
  }
}

}  // namespace

void CommandProcessor::Execute(uint32_t physicalAddress, uint32_t words, int64_t gatePosition) {
  gatePosition_ = gatePosition;
  ExecuteBuffer(PhysicalWords(physicalAddress, words), 0);
}

// Gives an empty span when the range would pass the end of physical memory. Dividing the remaining
// bytes, instead of multiplying the count, keeps a huge count from overflowing: 8 bytes before the
// end, 2 words pass and 3 do not.
CommandProcessor::Words CommandProcessor::PhysicalWords(uint32_t address, uint32_t count) const {
  address &= kWordAddressMask;
  if (count > (memory::kPhysicalSize - address) / sizeof(uint32_t)) return {};
  return {memory_.TranslatePhysical<const be<uint32_t>>(address), count};
}

// The reverse of PhysicalWords. The word must lie in the physical mapping, which holds for every
// packet, as all buffers come from PhysicalWords.
uint32_t CommandProcessor::PhysicalAddressOf(const be<uint32_t>& word) const {
  return static_cast<uint32_t>(reinterpret_cast<const uint8_t*>(&word) - memory_.physical_membase());
}

void CommandProcessor::ExecuteBuffer(Words buffer, int depth) {
  while (!buffer.empty()) {
    const size_t packetWords = 1 + pm4::Header{buffer[0]}.payloadWords();
    // The rest of the buffer is dropped too, since the next header can't be found without this
    // packet's full length.
    if (packetWords > buffer.size()) return;
    // Packets without a payload are skipped here, so the code below may rely on at least one word
    // after the header.
    if (packetWords > 1) ExecutePacket(buffer.first(packetWords), depth);
    buffer = buffer.subspan(packetWords);
  }
}

void CommandProcessor::ExecutePacket(Words packet, int depth) {
  const pm4::Header header{packet[0]};
  const Words payload = packet.subspan(1);
  switch (header.type()) {
    case pm4::PacketType::RegisterRun:
      // When the whole run goes to one register, only the last value would remain, so the others
      // are not written.
      return WriteRegisters(header.firstRegister(), header.writesOneRegister() ? payload.last(1) : payload);
    case pm4::PacketType::RegisterPair:
      WriteRegisters(header.pairRegister(0), payload.first(1));
      return WriteRegisters(header.pairRegister(1), payload.last(1));
    case pm4::PacketType::Filler: return;
    case pm4::PacketType::Command:
      // Both masks start with all bits set, so predicated packets run until the guest narrows one
      // of them.
      if (header.predicated() && (binMask_ & binSelect_) == 0) return;
      // ExecuteCommand indexes its operands without checks and depends on this one.
      if (payload.size() < LeastOperands(header.opcode())) return;
      return ExecuteCommand(header.opcode(), packet, depth);
  }
}

void CommandProcessor::ExecuteCommand(Opcode opcode, Words packet, int depth) {
  const Words operands = packet.subspan(1);
  switch (opcode) {
    case Opcode::SetConstant: return WriteRegisters(pm4::ConstantRegister(operands[0]), operands.subspan(1));
    case Opcode::SetConstant2:
    case Opcode::SetShaderConstants: return WriteRegisters(operands[0] & kRegisterMask, operands.subspan(1));
    case Opcode::LoadAluConstant:
      return WriteRegisters(pm4::ConstantRegister(operands[1]),
                            PhysicalWords(operands[0], operands[2] & kConstantWordsMask));
    case Opcode::LoadShader:
      // The first operand holds both the type, in its low two bits, and the address: 0x1001 means
      // type 1 at 0x1000, as PhysicalWords clears those bits.
      return LoadShader(operands[0] & kShaderTypeMask, PhysicalWords(operands[0], operands[1] & kShaderWordsMask));
    case Opcode::LoadShaderImmediate:
      // The microcode follows in the packet itself, so the stated length is cut to the words
      // present. LeastOperands ensures two operands, without which the subtraction would wrap.
      return LoadShader(operands[0] & kShaderTypeMask,
                        operands.subspan(2, std::min<size_t>(operands[1] & kShaderWordsMask, operands.size() - 2)));
    // This form has one more operand in front, which is skipped; the packet's own address
    // identifies the draw to the observer.
    case Opcode::DrawIndexed: return Draw(PhysicalAddressOf(packet[0]), operands.subspan(1));
    case Opcode::DrawIndexed2: return Draw(PhysicalAddressOf(packet[0]), operands);
    case Opcode::IndirectBuffer:
      if (depth < kMostNestedBuffers)
        ExecuteBuffer(PhysicalWords(operands[0], operands[1] & kBufferWordsMask), depth + 1);
      return;
    case Opcode::SetBinMask: binMask_ = operands[0]; return;
    case Opcode::SetBinSelect: binSelect_ = operands[0]; return;
    case Opcode::MemoryWrite: return WriteMemory(operands[0], operands.subspan(1), SignalType::MemoryWrite);
    case Opcode::WriteFence: return WriteMemory(operands[1], operands.subspan(2, 1), SignalType::Fence);
    case Opcode::WriteSampleCount: return WriteSampleCount(static_cast<pm4::SampleCountEvent>(operands[0].get()));
    case Opcode::Swap: return Swap();
    case Opcode::Nop: return;
  }
}

// Values that would land past the last register are dropped, so a run may start or end out of
// range.
void CommandProcessor::WriteRegisters(uint32_t first, Words values) {
  for (size_t index = 0; index < values.size() && first + index < reg::kRegisterCount; ++index) {
    registers_[first + index] = values[index];
  }
}

void CommandProcessor::LoadShader(uint32_t type, Words microcode) {
  // Type 0 is the vertex shader and 1 the pixel shader. Other types and empty microcode leave the
  // loaded shaders as they are.
  if (type < shaders_.size() && !microcode.empty()) shaders_[type].Load(microcode);
}

void CommandProcessor::Draw(uint32_t packetAddress, Words operands) {
  constexpr uint32_t kSourceSelectMask = 0xC0;  // zero when the indices come from memory
  registers_[reg::VGT_DRAW_INITIATOR] = operands[0];
  // With indices in memory, the two operands after the initiator go to VGT_DMA_BASE and the
  // register after it.
  if ((operands[0] & kSourceSelectMask) == 0 && operands.size() >= 3) {
    WriteRegisters(reg::VGT_DMA_BASE, operands.subspan(1, 2));
  }
  // Observe runs inside the call, so shaders are analysed only while an observer is set. The
  // pointers lead to live state that later packets change.
  links_.drawObserver.IfSet([&](auto observer, void* context) {
    observer(context, {.packetAddress = packetAddress,
                       .registers = registers_.values.data(),
                       .vertexShader = shaders_[0].Observe(),
                       .pixelShader = shaders_[1].Observe()});
  });
}

// Through the guest's own view, so that page watches see it, and atomically, as a guest thread may be polling.
void CommandProcessor::StoreSignal(uint32_t address, uint32_t value) {
  auto* word = memory_.TranslateVirtual<uint32_t>(memory::kPhysicalViewA0 | (address & kWordAddressMask));
  // The guest reads big-endian words. Release order means that a thread which acquires this value
  // also sees what was written before it.
  std::atomic_ref(*word).store(ByteSwap(value), std::memory_order_release);
}

void CommandProcessor::WriteMemory(uint32_t address, Words values, SignalType signal) {
  // The whole range is checked before the gate, so a packet that can't be written neither waits
  // nor leaves part of its values behind.
  if (PhysicalWords(address, static_cast<uint32_t>(values.size())).empty()) return;
  PassGate(signal);
  for (const uint32_t value : values) {
    StoreSignal(address, value);
    address += sizeof value;
  }
}

// Events other than End store the pending mark at once, without the gate; End replaces it with the
// count.
void CommandProcessor::WriteSampleCount(pm4::SampleCountEvent event) {
  const uint32_t key = registers_[reg::RB_SAMPLE_COUNT_ADDR];
  if (key == 0) return;
  uint32_t result = pm4::kSampleCountPending;
  if (event == pm4::SampleCountEvent::End) {
    PassGate(SignalType::OcclusionResult);
    uint64_t samples = kFakeSampleCount;
    links_.occlusionSource.IfSet([&](auto source, void* context) {
      // A source that fails may still have changed the number, so it is set again.
      if (!source(context, key, &samples)) samples = kFakeSampleCount;
    });
    // Capped one below the pending mark, or a large count would look like an unfinished query.
    result = static_cast<uint32_t>(std::min<uint64_t>(samples, pm4::kSampleCountPending - 1));
  }
  StoreSignal(key, result);
}

void CommandProcessor::Swap() {
  PassGate(SignalType::Swap);
  // The count rises even without a callback, because the argument is evaluated first;
  // QuerySwapCount relies on it.
  links_.swapCallback(++links_.executedSwaps);
}

void CommandProcessor::PassGate(SignalType signal) {
  // The precise gate comes first, and the plain one is called only when no precise gate is set.
  if (!links_.gateWait(gatePosition_, signal)) links_.signalGate();
}

}  // namespace rex::gpu
