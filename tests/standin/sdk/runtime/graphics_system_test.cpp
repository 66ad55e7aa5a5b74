/*
 * Drives the command processor the way a guest would and checks what reaches registers, memory and
 * callbacks. Packets are built as words, turned into big-endian bytes, placed in guest memory and
 * submitted; Run returns once the processor is idle, so results can be read directly afterwards.
 * The remaining tests ask the graphics system for its gamma ramp and its vertical blank.
 */
#include <gmock/gmock.h>
#include <rex/graphics/pm4.h>
#include <rex/graphics/registers.h>
#include <rex/memory/memory.h>
#include <rex/system/graphics_system.h>
#include <xxhash.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/corruption.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_flag.h"

namespace rex::system {
namespace {

namespace reg = graphics::reg;
using namespace graphics::pm4;
using testing::ElementsAre;
using Words = std::vector<uint32_t>;

constexpr uint32_t kCommands = 0x10000, kData = 0x20000, kFence = 0x30000, kQuery = 0x30010;

Words Command(Opcode opcode, Words operands, bool predicated = false) {
  // The header's count is worked out before the insertion, so it covers the operands alone.
  operands.insert(operands.begin(), CommandHeader(opcode, static_cast<uint32_t>(operands.size()), predicated));
  return operands;
}

base::Bytes Encode(std::initializer_list<Words> packets) {
  base::Bytes bytes;
  for (const Words& packet : packets) {
    for (const uint32_t word : packet) base::AppendBig(bytes, word);
  }
  return bytes;
}

struct Gpu {
  Gpu() { graphics->Setup(*memory); }

  void Place(uint32_t address, base::ByteSpan bytes) { std::ranges::copy(bytes, memory->TranslatePhysical(address)); }
  void Run(base::ByteSpan packets) {
    Place(kCommands, packets);
    graphics->guest_gpu()->Submit(kCommands, static_cast<uint32_t>(packets.size() / 4));
    graphics->guest_gpu()->WaitUntilIdle();
  }
  uint32_t Word(uint32_t address) const { return LoadBigEndian<uint32_t>(memory->TranslatePhysical(address)); }

  std::unique_ptr<memory::Memory> memory = memory::Memory::Create();
  // Made after memory and so destroyed first, as Setup gives it a reference to that memory.
  std::unique_ptr<IGraphicsSystem> graphics = LoadGpuPlugin("xenos", "any");
  std::vector<std::string> events;
};

base::Bytes DrawWithEveryKindOfWrite() {
  // The 0x8000 flag sends both 9 and 3 to register 0x2102, which keeps 3. With an empty bin select
  // the predicated packet is skipped, so 0x2100 keeps 1 instead of 0xBAD. The fence comes after
  // the draw, so the draw is not the last packet.
  return Encode({{RegisterRunHeader(0x2100, 2), 1, 2},
                 {0, 0x80000000},
                 {RegisterRunHeader(0x2102, 2) | 0x8000, 9, 3},
                 {0x40000000 | 0x11 << 11 | 0x10, 4, 5},
                 Command(Opcode::SetConstant, {ConstantAddress(ConstantKind::Fetch, 6), 6}),
                 Command(Opcode::SetConstant2, {0x5002, 7, 0xBAD}),
                 Command(Opcode::LoadAluConstant, {kData, ConstantAddress(ConstantKind::Alu, 4), 1}),
                 Command(Opcode::IndirectBuffer, {kData + 4, 2}),
                 Command(Opcode::SetBinSelect, {0}),
                 Command(Opcode::SetConstant2, {0x2100, 0xBAD}, /*predicated=*/true),
                 Command(Opcode::LoadShaderImmediate, {1, 1, 0x61626364}),
                 Command(Opcode::DrawIndexed, {0, 0x00030004, 0x1234, 3}),
                 Command(Opcode::WriteFence, {0, kFence, 1})});
}

TEST(CommandProcessor, ShowsTheObserverItsRegistersAtEachDraw) {
  // Declared before the Gpu, so that it outlives the system that is given its address.
  struct Seen {
    ObservedDraw draw;
    Words registers;
  } seen;
  Gpu gpu;
  gpu.graphics->SetDrawObserver(
      [](void* context, const ObservedDraw& draw) {
        *static_cast<Seen*>(context) = {draw, {draw.registers, draw.registers + reg::kRegisterCount}};
      },
      &seen);
  // The 8 is what LoadAluConstant reads; the two words after it are the indirect buffer, which
  // sets 0x2103 to 10.
  gpu.Place(kData, Encode({{8, RegisterRunHeader(0x2103, 1), 10}}));
  const base::Bytes packets = DrawWithEveryKindOfWrite();
  gpu.Run(packets);

  ASSERT_FALSE(seen.registers.empty());
  const std::pair<uint32_t, uint32_t> expected[] = {{0x2100, 1},  {0x2101, 2},          {0x2102, 3},      {0x10, 4},
                                                    {0x11, 5},    {0x4806, 6},          {0x5002, 7},      {0x4004, 8},
                                                    {0x2103, 10}, {0x21FC, 0x00030004}, {0x21FA, 0x1234}, {0x21FB, 3}};
  for (const auto& [number, value] : expected) EXPECT_EQ(seen.registers[number], value) << std::hex << number;
  // Nine words lie from the draw to the end: its header with four operands, and the fence's header
  // with three.
  EXPECT_EQ(seen.draw.packetAddress, kCommands + packets.size() - 9 * 4);
  EXPECT_EQ(seen.draw.vertexShader.hash, 0u);
  // The shader's one word, 0x61626364, is hashed as it lies in guest memory, the bytes abcd. No
  // vertex shader was loaded, hence the 0 above.
  EXPECT_EQ(seen.draw.pixelShader.hash, XXH3_64bits("abcd", 4));
}

TEST(CommandProcessor, PassesTheGateBeforeEachSignal) {
  Gpu gpu;
  // The first callback supplies a position and the second is handed it before the signal takes
  // effect: at the first fence it still reads 0, not 7.
  gpu.graphics->SetPreciseSignalGate([](void*) -> int64_t { return 42; },
                                     [](void* context, int64_t position, SignalType signal) {
                                       auto& self = *static_cast<Gpu*>(context);
                                       self.events.push_back(fmt::format("gate {} for {}, fence {}", position,
                                                                         static_cast<int>(signal), self.Word(kFence)));
                                     },
                                     &gpu);
  gpu.graphics->SetSwapCallback(
      [](void* context, uint64_t count) {
        static_cast<Gpu*>(context)->events.push_back(fmt::format("swap {}", count));
      },
      &gpu);
  // The key is the address of the result, so the answer written there is kQuery + 1.
  gpu.graphics->SetOcclusionResultSource(
      [](void*, uint32_t key, uint64_t* samples) {
        *samples = key + 1;
        return true;
      },
      nullptr);

  gpu.Run(Encode({Command(Opcode::WriteFence, {0, kFence, 7}),
                  {RegisterRunHeader(reg::RB_SAMPLE_COUNT_ADDR, 1), kQuery},
                  Command(Opcode::WriteSampleCount, {0})}));
  // The first sample count packet only marks the result as pending; the second, with operand 1,
  // fills it in.
  EXPECT_EQ(gpu.Word(kQuery), kSampleCountPending);
  gpu.Run(Encode({Command(Opcode::WriteSampleCount, {1}), Command(Opcode::Swap, {0})}));
  EXPECT_EQ(gpu.Word(kQuery), kQuery + 1);
  EXPECT_THAT(gpu.events,
              ElementsAre("gate 42 for 2, fence 0", "gate 42 for 5, fence 7", "gate 42 for 4, fence 7", "swap 1"));
}

CORRUPTION_ROW(CommandProcessorPackets, DrawWithEveryKindOfWrite(),
               [gpu = std::make_shared<Gpu>()](base::ByteSpan packets) {
                 // One Gpu serves all calls, so registers and memory carry over between them.
                 gpu->Run(packets);
                 return gpu->Word(kFence) == 1;
               })

TEST(GraphicsSystem, ReportsAnIdentityRampUntilTheGameSetsOne) {
  Gpu gpu;
  GammaRamp ramp{};
  ASSERT_TRUE(gpu.graphics->QueryGammaRamp(&ramp));
  EXPECT_EQ(ramp.version, 0u);
  EXPECT_EQ(ramp.table[255], 0x3FFFFFFFu);
  // The high half is the step and the low half the start: segment 127 starts at 127 * 512 = 65024
  // and rises by 512.
  EXPECT_EQ(ramp.piecewiseLinear[127][2], 512u << 16 | 65024);

  ramp.table[0] = 5;
  gpu.graphics->guest_gpu()->SetGammaRamp(ramp);
  GammaRamp changed{};
  ASSERT_TRUE(gpu.graphics->QueryGammaRamp(&changed));
  EXPECT_NE(changed.version, 0u);
  EXPECT_EQ(changed.table[0], 5u);
}

TEST(GraphicsSystem, PacesTheVerticalBlankAndSaysOnceThatNothingIsDrawn) {
  const test::ScopedFlag rate("video_mode_refresh_rate", "100");
  const test::LogCapture log;
  Gpu gpu;
  const auto start = std::chrono::steady_clock::now();
  // At 100 Hz blanks are 10 ms apart. The first may come at once, so six waits span at least five
  // periods, 50 ms, and 1 ms is left for rounding.
  for (int blank = 0; blank < 6; ++blank) gpu.graphics->guest_gpu()->WaitForVerticalBlank();
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(49));
  EXPECT_EQ(log.Count("nothing is drawn"), 1);
}

}  // namespace
}  // namespace rex::system
