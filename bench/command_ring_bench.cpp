// The command ring must move more commands than a queue under a mutex and two condition variables.
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "bench/report.h"
#include "lumabridge/src/capture/command_ring.h"

namespace {

using lumabridge::Command;
using lumabridge::CommandRing;

constexpr uint32_t kCommands = 1'000'000;
constexpr uint32_t kDeltaWords = 80;  // Of a draw that changes 16 constants and a texture.
constexpr int kRounds = 5;

// The same reused slots and the same interface, so that only the synchronisation differs.
class LockedQueue {
 public:
  ~LockedQueue() {
    {
      const std::lock_guard lock(mutex_);
      stop_ = true;
    }
    filled_.notify_one();
  }

  void Start(bool /*threaded*/, CommandRing::Executor execute) {
    thread_ = std::jthread([this, execute] {
      std::unique_lock lock(mutex_);
      for (;;) {
        filled_.wait(lock, [this] { return stop_ || executed_ != head_; });
        if (stop_) return;
        lock.unlock();
        execute(slots_[executed_ % slots_.size()]);
        lock.lock();
        ++executed_;
        drained_.notify_one();
      }
    });
  }

  Command& Acquire() {
    WaitForBacklog(slots_.size() - 1);
    Command& slot = slots_[head_ % slots_.size()];
    slot.Reset();
    return slot;
  }

  void Submit(bool /*immediate*/) {
    {
      const std::lock_guard lock(mutex_);
      ++head_;
    }
    filled_.notify_one();
  }

  void WaitIdle() { WaitForBacklog(0); }

 private:
  void WaitForBacklog(uint64_t most) {
    std::unique_lock lock(mutex_);
    drained_.wait(lock, [&] { return head_ - executed_ <= most; });
  }

  std::vector<Command> slots_{CommandRing::kSlotCount};
  std::mutex mutex_;
  std::condition_variable filled_;
  std::condition_variable drained_;
  uint64_t head_ = 0;
  uint64_t executed_ = 0;
  bool stop_ = false;
  std::jthread thread_;
};

// 0 when a command was lost.
template <typename Queue>
double CommandsPerSecond() {
  uint64_t sum = 0;
  Queue queue;
  queue.Start(true, [&](const Command& command) { sum += command.delta.back(); });

  const auto start = std::chrono::steady_clock::now();
  for (uint32_t i = 1; i <= kCommands; ++i) {
    queue.Acquire().delta.assign(kDeltaWords, i);
    queue.Submit(/*immediate=*/i == kCommands);
  }
  queue.WaitIdle();
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  return sum == uint64_t{kCommands} * (kCommands + 1) / 2 ? kCommands / elapsed.count() : 0;
}

}  // namespace

// The two take turns, and the best round of each counts, so that other load on the machine falls out.
int main() {
  double ring = 0;
  double locked = 0;
  for (int round = 0; round < kRounds; ++round) {
    ring = std::max(ring, CommandsPerSecond<CommandRing>());
    locked = std::max(locked, CommandsPerSecond<LockedQueue>());
  }
  bench::Report report;
  report.MoreThan("Command ring, commands a second", "a mutex-and-condition queue", locked > 0 ? ring / locked : 0, 1);
  return report.ExitCode();
}
