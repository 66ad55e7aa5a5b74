// The GPU plugin as the host and the guest see it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

namespace rex::memory {
class Memory;
}
namespace rex::ui {
class Presenter;
}

namespace rex::system {

struct GammaRamp {
  // Ten bits a colour: red from bit 20, green from bit 10, blue from bit 0.
  std::array<uint32_t, 256> table;
  // Red, green and blue: the base in the low half, the increase over eight steps in the high; 65472 is full.
  std::array<std::array<uint32_t, 3>, 128> piecewiseLinear;
  // 0 for the default ramp; changes whenever the game sets one.
  uint64_t version;
};
static_assert(sizeof(GammaRamp) == 2568);

// The constants that a shader reads, one bit each.
struct ConstantUsage {
  std::array<uint64_t, 4> floatBitmap{};  // counted from the shader's constant base
  uint32_t loopBitmap = 0;
  std::array<uint32_t, 8> boolBitmap{};
  std::array<uint32_t, 3> vertexFetchBitmap{};
  bool floatDynamicAddressing = false;  // any float constant may be read
};

struct ObservedShader {
  uint64_t hash = 0;                         // XXH3 of the microcode in guest byte order; 0 before one is loaded
  const ConstantUsage* constants = nullptr;  // none when the shader could not be analysed
  bool writesMemory = false;
};

// Valid during the observer's call.
struct ObservedDraw {
  uint32_t packetAddress = 0;           // physical
  const uint32_t* registers = nullptr;  // by register number, in host byte order
  ObservedShader vertexShader;
  ObservedShader pixelShader;
};

// What the command processor is about to let the game see.
enum class SignalType : uint32_t { ReadPointer, MemoryWrite, Fence, Interrupt, Swap, OcclusionResult };

class GuestGpu;

// A gate position that stands for everything submitted so far.
inline constexpr int64_t kNoGatePosition = -1;

// Callbacks run on the command processor's thread unless said otherwise. Passing none removes one, and once a setter
// returns the former callback is no longer running. A false result means the plugin lacks the feature.
class IGraphicsSystem {
 public:
  using DrawObserver = void (*)(void* context, const ObservedDraw& draw);
  // `key` is the value of RB_SAMPLE_COUNT_ADDR.
  using OcclusionResultSource = bool (*)(void* context, uint32_t key, uint64_t* sampleCount);
  using SignalGate = void (*)(void* context);
  // Runs on the guest thread that submits commands; its result is what GateWait gets for their signals.
  using GatePosition = int64_t (*)(void* context);
  using GateWait = void (*)(void* context, int64_t position, SignalType signal);
  using SwapCallback = void (*)(void* context, uint64_t executedSwaps);

  virtual ~IGraphicsSystem() = default;

  // Starts the command processor on the guest's memory.
  virtual void Setup(memory::Memory& /*memory*/) {}
  // Stops it, drops what it has not executed and releases every guest thread that waits for it.
  virtual void Shutdown() {}
  [[nodiscard]] virtual ui::Presenter* presenter() { return nullptr; }

  virtual bool SetDrawObserver(DrawObserver /*observer*/, void* /*context*/) { return false; }
  virtual bool SetHostRendering(bool /*on*/) { return false; }
  virtual bool SetOcclusionResultSource(OcclusionResultSource /*source*/, void* /*context*/) { return false; }
  // The gate is called before every signal, and may block.
  virtual bool SetSignalGate(SignalGate /*gate*/, void* /*context*/) { return false; }
  // Used in place of the plain gate.
  virtual bool SetPreciseSignalGate(GatePosition /*position*/, GateWait /*wait*/, void* /*context*/) { return false; }
  // The swaps that the game has issued, and those of them that the command processor has executed.
  virtual bool QuerySwapCount(uint64_t* /*issued*/, uint64_t* /*executed*/) { return false; }
  virtual void SetSwapCallback(SwapCallback /*callback*/, void* /*context*/) {}
  virtual bool QueryGammaRamp(GammaRamp* /*ramp*/) { return false; }

  // The guest's side; none for a plugin that takes no commands.
  [[nodiscard]] virtual GuestGpu* guest_gpu() { return nullptr; }
};

// The GPU as the guest's Direct3D library drives it.
class GuestGpu {
 public:
  // Queues packets (see pm4.h) for the command processor. They must stay unchanged until a later fence has passed.
  virtual void Submit(uint32_t physicalAddress, uint32_t words) = 0;
  // Counts a swap as issued; the guest calls it for every Swap packet that it writes.
  virtual void NoteSwapIssued() = 0;
  // Blocks until everything submitted has been executed.
  virtual void WaitUntilIdle() = 0;
  // Blocks until the next emulated vertical blank.
  virtual void WaitForVerticalBlank() = 0;
  // The ramp's own version is ignored.
  virtual void SetGammaRamp(const GammaRamp& ramp) = 0;

 protected:
  ~GuestGpu() = default;
};

// None, with a logged error, for a plugin other than "xenos".
[[nodiscard]] std::unique_ptr<IGraphicsSystem> LoadGpuPlugin(std::string_view name, std::string_view backend);

}  // namespace rex::system
