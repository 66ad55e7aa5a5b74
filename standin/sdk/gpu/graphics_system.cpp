/*
 * Runs the guest's command segments on a thread of its own and times the guest's vertical blank by
 * the clock. Submit queues a segment, ExecuteSegments passes it to the command processor, and
 * WaitUntilIdle returns once the queue is empty or the system has stopped. The queue, the stop
 * flag and the gamma ramp share mutex_, while the callbacks sit in slots with their own locks and
 * can be replaced as the thread runs. Setup has to come before anything can be executed, and
 * Shutdown ends the thread.
 */
#include <rex/flags.h>
#include <rex/logging.h>
#include <rex/system/graphics_system.h>
#include <rex/thread.h>
#include <rex/ui/presenter.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <thread>

#include "standin/sdk/gpu/command_processor.h"

namespace rex::gpu {
namespace {

using system::GammaRamp;

GammaRamp IdentityRamp() {
  constexpr uint32_t kTableTop = 1023, kPiecewiseTop = 65472;
  GammaRamp ramp{};
  for (uint32_t index = 0; index < ramp.table.size(); ++index) {
    // Adding 127 rounds to the nearest step: entry 128 is 513.5 before rounding and becomes 514,
    // and entry 255 becomes 1023.
    const uint32_t value = (index * kTableTop + 127) / 255;
    ramp.table[index] = value << 20 | value << 10 | value;
  }
  // The input has ten bits and each entry spans eight of its steps.
  constexpr uint32_t kIncrease = 8 * kPiecewiseTop / kTableTop;
  for (uint32_t index = 0; index < ramp.piecewiseLinear.size(); ++index) {
    ramp.piecewiseLinear[index].fill(kIncrease << 16 | index * kIncrease);
  }
  return ramp;
}

std::chrono::duration<double> VerticalBlankPeriod() {
  constexpr double kSlowestRate = 24, kFastestRate = 240, kUnpacedRate = 1000;
  // The order of the arguments matters: std::max returns its first one when the comparison is
  // false, so a rate that is not a number becomes 24 Hz.
  const double paced = std::min(std::max(kSlowestRate, REX_FLAG(video_mode_refresh_rate)), kFastestRate);
  return std::chrono::duration<double>(1 / (REX_FLAG(vsync) ? paced : kUnpacedRate));
}

// The plugin "xenos", without its drawing path.
class GraphicsSystem final : public system::IGraphicsSystem, private system::GuestGpu {
 public:
  ~GraphicsSystem() override { Shutdown(); }

  void Setup(memory::Memory& memory) override {
    // The processor has to exist before the thread that uses it starts.
    processor_ = std::make_unique<CommandProcessor>(memory, links_);
    thread_ = std::thread([this] { ExecuteSegments(); });
  }

  // The segment being executed is finished first, so a gate callback that doesn't return holds up
  // the join; segments still queued are dropped. A second call, such as the destructor's, finds
  // nothing to join.
  void Shutdown() override {
    {
      const std::scoped_lock lock(mutex_);
      stopped_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

  ui::Presenter* presenter() override { return &presenter_; }
  system::GuestGpu* guest_gpu() override { return this; }

  bool SetHostRendering(bool on) override {
    hostRendering_ = on;
    return true;
  }

  bool SetDrawObserver(DrawObserver observer, void* context) override {
    // Waits for a running observer to return. An observer that replaced itself from within its own
    // call would deadlock.
    links_.drawObserver.Set(observer, context);
    return true;
  }

  bool SetOcclusionResultSource(OcclusionResultSource source, void* context) override {
    links_.occlusionSource.Set(source, context);
    return true;
  }

  bool SetSignalGate(SignalGate gate, void* context) override {
    links_.signalGate.Set(gate, context);
    return true;
  }

  bool SetPreciseSignalGate(GatePosition position, GateWait wait, void* context) override {
    // The position is asked for in Submit and handed to the wait when the segment's signals are
    // due, so both callbacks get the same context.
    gatePosition_.Set(position, context);
    links_.gateWait.Set(wait, context);
    return true;
  }

  void SetSwapCallback(SwapCallback callback, void* context) override { links_.swapCallback.Set(callback, context); }

  bool QuerySwapCount(uint64_t* issued, uint64_t* executed) override {
    *issued = issuedSwaps_;
    *executed = links_.executedSwaps;
    return true;
  }

  bool QueryGammaRamp(GammaRamp* ramp) override {
    const std::scoped_lock lock(mutex_);
    *ramp = ramp_;
    return true;
  }

 private:
  struct Segment {
    uint32_t address;
    uint32_t words;
    int64_t gatePosition;
  };

  void Submit(uint32_t physicalAddress, uint32_t words) override {
    Segment segment{physicalAddress, words, system::kNoGatePosition};
    // Taken on the submitting thread, at the moment of submission; the GPU thread may run the
    // segment much later.
    gatePosition_.IfSet([&](GatePosition position, void* context) { segment.gatePosition = position(context); });
    {
      const std::scoped_lock lock(mutex_);
      segments_.push_back(segment);
    }
    // The worker and the threads in WaitUntilIdle share this condition variable, so waking just
    // one could wake the wrong one.
    changed_.notify_all();
  }

  void NoteSwapIssued() override { ++issuedSwaps_; }

  void WaitUntilIdle() override {
    std::unique_lock lock(mutex_);
    // An empty queue also means that the last segment is done, as it is removed only after its
    // execution. After a stop the rest will never run, so waiting on would hang.
    changed_.wait(lock, [&] { return stopped_ || segments_.empty(); });
  }

  void WaitForVerticalBlank() override {
    // The exchange makes the warning appear once. With host rendering on the flag is set here, and
    // with it off the flag is left alone, so a later change can still warn.
    if (hostRendering_ && !saidNothingIsDrawn_.exchange(true)) {
      LogWarning(
          "[gpu] This GPU plugin has no Xenos drawing path, so nothing is drawn: turn the renderer on with "
          "--lumabridge=true, or with lumabridge = true in sl2.toml");
    }
    const auto period = VerticalBlankPeriod();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - firstBlank_;
    // Blanks lie on a grid counted from firstBlank_, so late callers don't shift the later ones.
    // At 60 Hz and 40 ms elapsed, floor(2.4) + 1 = 3 gives the blank at 50 ms, a sleep of 10 ms.
    const auto nextBlank = period * (std::floor(elapsed / period) + 1);
    // Rounded up, because a sleep that ended just short of the blank would make the next call wait
    // for the same one again.
    thread::PreciseSleep(std::chrono::ceil<std::chrono::microseconds>(nextBlank - elapsed));
  }

  void SetGammaRamp(const GammaRamp& ramp) override {
    const std::scoped_lock lock(mutex_);
    // The caller's version is ignored and the stored one rises by one, so a reader can tell a new
    // ramp by its number.
    const uint64_t version = ramp_.version + 1;
    ramp_ = ramp;
    ramp_.version = version;
  }

  void ExecuteSegments() {
    thread::set_current_thread_name("GPU commands");
    std::unique_lock lock(mutex_);
    while (true) {
      changed_.wait(lock, [&] { return stopped_ || !segments_.empty(); });
      if (stopped_) return;
      const Segment segment = segments_.front();
      // Unlocked while executing, so the game can go on submitting and the gamma ramp stays
      // reachable.
      lock.unlock();
      processor_->Execute(segment.address, segment.words, segment.gatePosition);
      lock.lock();
      segments_.pop_front();
      changed_.notify_all();
    }
  }

  ui::Presenter presenter_;
  CommandProcessorLinks links_;
  CallbackSlot<GatePosition> gatePosition_;
  std::atomic<uint64_t> issuedSwaps_ = 0;
  std::atomic<bool> hostRendering_ = true;
  std::atomic<bool> saidNothingIsDrawn_ = false;
  const std::chrono::steady_clock::time_point firstBlank_ = std::chrono::steady_clock::now();

  std::mutex mutex_;  // guards the three members after changed_
  std::condition_variable changed_;
  std::deque<Segment> segments_;  // the first one stays while it is executed
  bool stopped_ = false;
  GammaRamp ramp_ = IdentityRamp();

  std::unique_ptr<CommandProcessor> processor_;
  std::thread thread_;
};

}  // namespace
}  // namespace rex::gpu

namespace rex::system {

std::unique_ptr<IGraphicsSystem> LoadGpuPlugin(std::string_view name, std::string_view backend) {
  // Callers have to handle null for any other name. The backend is only logged.
  if (name != "xenos") {
    LogError("[gpu] There is no GPU plugin \"{}\"", name);
    return nullptr;
  }
  LogInfo("[gpu] Plugin {} (backend {})", name, backend);
  return std::make_unique<gpu::GraphicsSystem>();
}

}  // namespace rex::system
