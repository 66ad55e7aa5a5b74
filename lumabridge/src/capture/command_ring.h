#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "lumabridge/src/capture/command.h"

namespace lumabridge {

enum class RingWait {
  Full,    // The game's thread, for a free slot.
  Signal,  // WaitIdle and WaitUntil.
};

struct RingWaitStats {
  uint64_t count = 0;
  double ms = 0;
};

// Signals that did not have to wait for everything submitted (D142), and the commands they did not wait for.
struct RingSparedStats {
  uint64_t signals = 0;
  uint64_t commands = 0;
};

// Carries commands from the game's render thread to the thread "Lumabridge", in order (D71). Without that thread each
// command is executed as it is submitted. Positions count commands and only grow.
class CommandRing {
 public:
  static constexpr uint64_t kSlotCount = 4096;
  static constexpr uint64_t kNoPosition = UINT64_MAX;

  using Executor = std::function<void(const Command&)>;
  using IdleCallback = std::function<void()>;

  CommandRing() = default;
  ~CommandRing() { Stop(); }
  CommandRing(const CommandRing&) = delete;
  CommandRing& operator=(const CommandRing&) = delete;

  // Once. `idle` runs on the consumer each time it finds the ring empty, and every 5 ms while it stays so.
  void Start(bool threaded, Executor executor, IdleCallback idle = {});
  // Ends the consumer, leaving what is still queued unexecuted. One that takes over a second is abandoned.
  void Stop();
  [[nodiscard]] bool Threaded() const { return threaded_; }

  // The producer's side. The next slot, reset; waits while all are in flight.
  [[nodiscard]] Command& Acquire();
  // Publishes that slot. A submission that is not `immediate` saves a memory barrier, and may leave a consumer that
  // was just falling asleep to the next Acquire or to its own timeout.
  void Submit(bool immediate);
  // The position of the next command on a thread that produces them, else kNoPosition.
  [[nodiscard]] uint64_t ProducerPosition() const;

  // The consumer's side.
  [[nodiscard]] uint64_t ExecutingPosition() const { return executing_; }
  // The submitted command `offset` places after the one being executed; none without the thread.
  [[nodiscard]] const Command* Executing(uint64_t offset) const;

  // Any other thread. The waits also end when the consumer does.
  void WaitIdle();
  void WaitUntil(uint64_t position);
  // Asks for the idle callback soon.
  void Wake();

  // Each counts from its previous call.
  [[nodiscard]] RingWaitStats TakeWaitStats(RingWait wait);
  [[nodiscard]] RingSparedStats TakeSparedStats();
  [[nodiscard]] uint64_t TakeSleeps() { return sleeps_.exchange(0); }

 private:
  static constexpr size_t kCacheLine = 64;

  struct WaitCounters {
    std::atomic<uint64_t> count{0};
    std::atomic<uint64_t> nanoseconds{0};
  };

  Command& Slot(uint64_t position) { return slots_[position % kSlotCount]; }
  void WakeIfSleeping();
  void WaitFor(uint64_t position, bool spin, WaitCounters& counters);
  void ThreadMain();
  void Execute(uint64_t position);
  void AwaitWork(uint64_t position);

  std::vector<Command> slots_;
  Executor executor_;
  IdleCallback idle_;
  bool threaded_ = false;

  // Each side writes lines of its own, and the producer reads the consumer's only when the ring may be full.
  alignas(kCacheLine) std::atomic<uint64_t> head_{0};
  alignas(kCacheLine) std::atomic<uint64_t> executed_{0};
  uint64_t executing_ = 0;
  alignas(kCacheLine) uint64_t cachedExecuted_ = 0;
  bool wakeOwed_ = false;

  alignas(kCacheLine) std::atomic<bool> sleeping_{false};
  std::atomic<bool> idleRequest_{false};
  std::atomic<bool> running_{false};
  std::atomic<bool> stop_{false};
  std::atomic<uint64_t> waitTarget_{kNoPosition};  // The least position waited for; written under the mutex.

  alignas(kCacheLine) std::mutex mutex_;
  std::condition_variable work_;      // The consumer sleeps on it.
  std::condition_variable progress_;  // Waiters and Stop sleep on it.
  std::thread thread_;

  WaitCounters fullWaits_;
  WaitCounters signalWaits_;
  std::atomic<uint64_t> sparedSignals_{0};
  std::atomic<uint64_t> sparedCommands_{0};
  std::atomic<uint64_t> sleeps_{0};
};

}  // namespace lumabridge
