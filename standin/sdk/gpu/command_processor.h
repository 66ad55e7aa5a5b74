#pragma once

#include <rex/graphics/pm4.h>
#include <rex/graphics/registers.h>
#include <rex/memory/memory.h>
#include <rex/system/graphics_system.h>

#include <atomic>
#include <span>

#include "standin/sdk/gpu/callback_slot.h"
#include "standin/sdk/gpu/loaded_shader.h"

namespace rex::gpu {

// What the command processor shares with the threads around it.
struct CommandProcessorLinks {
  using System = system::IGraphicsSystem;

  CallbackSlot<System::DrawObserver> drawObserver;
  CallbackSlot<System::OcclusionResultSource> occlusionSource;
  CallbackSlot<System::SignalGate> signalGate;
  CallbackSlot<System::GateWait> gateWait;
  CallbackSlot<System::SwapCallback> swapCallback;
  std::atomic<uint64_t> executedSwaps = 0;
};

// Executes the guest's packets: it keeps the GPU's registers and gives the game its signals, and draws nothing.
// A packet that is cut off, too short or points outside physical memory is passed over.
class CommandProcessor {
 public:
  CommandProcessor(memory::Memory& memory, CommandProcessorLinks& links) : memory_(memory), links_(links) {}

  void Execute(uint32_t physicalAddress, uint32_t words, int64_t gatePosition);

 private:
  using Words = std::span<const be<uint32_t>>;

  [[nodiscard]] Words PhysicalWords(uint32_t address, uint32_t count) const;
  [[nodiscard]] uint32_t PhysicalAddressOf(const be<uint32_t>& word) const;
  void ExecuteBuffer(Words buffer, int depth);
  void ExecutePacket(Words packet, int depth);
  void ExecuteCommand(graphics::pm4::Opcode opcode, Words packet, int depth);

  void WriteRegisters(uint32_t first, Words values);
  void LoadShader(uint32_t type, Words microcode);
  void Draw(uint32_t packetAddress, Words operands);
  void StoreSignal(uint32_t address, uint32_t value);
  void WriteMemory(uint32_t address, Words values, system::SignalType signal);
  void WriteSampleCount(graphics::pm4::SampleCountEvent event);
  void Swap();
  void PassGate(system::SignalType signal);

  memory::Memory& memory_;
  CommandProcessorLinks& links_;
  graphics::RegisterFile registers_;
  std::array<LoadedShader, 2> shaders_{LoadedShader(graphics::xenos::ShaderType::Vertex),
                                       LoadedShader(graphics::xenos::ShaderType::Pixel)};
  uint32_t binMask_ = ~0u;
  uint32_t binSelect_ = ~0u;
  int64_t gatePosition_ = system::kNoGatePosition;
};

}  // namespace rex::gpu
