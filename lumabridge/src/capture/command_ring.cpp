/*
 * Passes commands from a producing thread to a consumer thread through a fixed array of reused
 * slots. The producer takes a slot with Acquire, fills it and publishes it by advancing `head_` in
 * Submit; ThreadMain executes it and advances `executed_`, which frees the slot and wakes those
 * waiting for that position. Each Acquire needs its Submit, since a second Acquire before it would
 * reset and return the same slot. Without the thread, Submit executes the command itself and both
 * counters advance together.
 */
#include "lumabridge/src/capture/command_ring.h"

#include <immintrin.h>

#include <algorithm>
#include <chrono>
#include <utility>

#include <rex/thread.h>

namespace lumabridge {
namespace {

using namespace std::chrono_literals;

// Every sleep ends by itself after this long, which bounds the cost of a missed wake.
constexpr auto kSleepSlice = 5ms;
constexpr auto kStopTimeout = 1s;

constexpr int kConsumerSpins = 1024;
constexpr int kWaiterSpins = 4096;
constexpr uint64_t kSpinDistance = 8;  // A waiter further from its position than this sleeps at once.

// Set by a thread's first Acquire and never cleared; it tells ProducerPosition whether the
// caller's position in the stream means anything.
constinit thread_local bool producer = false;

template <typename Condition>
bool SpinUntil(int checks, Condition condition) {
  for (int i = 0; i < checks; ++i) {
    if (condition()) return true;
    _mm_pause();
  }
  return false;
}

}  // namespace

void CommandRing::Start(bool threaded, Executor executor, IdleCallback idle) {
  slots_.resize(kSlotCount);
  executor_ = std::move(executor);
  idle_ = std::move(idle);
  threaded_ = threaded;
  if (!threaded) return;
  // Set before the thread exists, because WaitFor returns at once when it finds this false.
  running_ = true;
  thread_ = std::thread(&CommandRing::ThreadMain, this);
}

void CommandRing::Stop() {
  if (!thread_.joinable()) return;
  // The consumer tests this between commands, so one already executing runs to its end first.
  stop_ = true;
  std::unique_lock lock(mutex_);
  work_.notify_all();
  const bool ended = progress_.wait_for(lock, kStopTimeout, [this] { return !running_; });
  lock.unlock();
  if (ended) {
    thread_.join();
  } else {
    thread_.detach();
  }
}

Command& CommandRing::Acquire() {
  producer = true;
  // The last Submit may have read `sleeping_` too early to see the consumer fall asleep, so the
  // test is repeated here.
  if (std::exchange(wakeOwed_, false)) WakeIfSleeping();

  const uint64_t head = head_.load(std::memory_order_relaxed);
  // The cached count can only lag behind, so it may report a full ring wrongly but never a free
  // slot. With 5000 submitted, the next command needs slot 5000 % 4096 = 904, last used by command
  // 904, so the wait is for 5000 - 4096 + 1 = 905 executed.
  if (threaded_ && head - cachedExecuted_ >= kSlotCount) {
    WaitFor(head - kSlotCount + 1, /*spin=*/true, fullWaits_);
    cachedExecuted_ = executed_.load(std::memory_order_acquire);
  }
  Command& slot = Slot(head);
  slot.Reset();
  return slot;
}

void CommandRing::Submit(bool immediate) {
  const uint64_t position = head_.load(std::memory_order_relaxed);
  if (!threaded_) {
    executor_(Slot(position));
    head_.store(position + 1, std::memory_order_relaxed);
    executed_.store(position + 1, std::memory_order_relaxed);
    return;
  }

  // With the barrier here and the one on `sleeping_`, at least one side sees the other's write.
  if (immediate) {
    head_.store(position + 1, std::memory_order_seq_cst);
  } else {
    head_.store(position + 1, std::memory_order_release);
  }
  wakeOwed_ = !immediate;
  WakeIfSleeping();

  // The consumer has read the next slot since it was last written here, a whole ring ago.
  const auto* next = reinterpret_cast<const char*>(&Slot(position + 1));
  for (size_t offset = 0; offset < sizeof(Command); offset += kCacheLine) __builtin_prefetch(next + offset, 1);
}

uint64_t CommandRing::ProducerPosition() const {
  return producer ? head_.load(std::memory_order_relaxed) : kNoPosition;
}

const Command* CommandRing::Executing(uint64_t offset) const {
  // An offset of a whole ring or more would wrap round to a slot that holds another command.
  if (!threaded_ || offset >= kSlotCount) return nullptr;
  const uint64_t position = executing_ + offset;
  return position < head_.load(std::memory_order_acquire) ? &slots_[position % kSlotCount] : nullptr;
}

void CommandRing::WaitIdle() { WaitUntil(kNoPosition); }

void CommandRing::WaitUntil(uint64_t position) {
  if (!threaded_) return;
  const uint64_t head = head_.load(std::memory_order_acquire);
  // For position 10 with 15 submitted, one signal and five commands are counted as spared. The
  // clamp below turns kNoPosition into a wait for all that was submitted by now, not for later
  // commands.
  if (position < head) {
    ++sparedSignals_;
    sparedCommands_ += head - position;
  }
  WaitFor(std::min(position, head), /*spin=*/false, signalWaits_);
}

void CommandRing::Wake() {
  if (!threaded_) return;
  // Set before `sleeping_` is tested, so that a consumer on its way to sleep can still find the
  // request.
  idleRequest_ = true;
  WakeIfSleeping();
}

RingWaitStats CommandRing::TakeWaitStats(RingWait wait) {
  WaitCounters& counters = wait == RingWait::Full ? fullWaits_ : signalWaits_;
  const uint64_t count = counters.count.exchange(0);
  const std::chrono::nanoseconds waited(counters.nanoseconds.exchange(0));
  return {count, std::chrono::duration<double, std::milli>(waited).count()};
}

RingSparedStats CommandRing::TakeSparedStats() { return {sparedSignals_.exchange(0), sparedCommands_.exchange(0)}; }

void CommandRing::WakeIfSleeping() {
  if (!sleeping_) return;
  const std::lock_guard lock(mutex_);
  work_.notify_one();
}

void CommandRing::WaitFor(uint64_t position, bool spin, WaitCounters& counters) {
  const uint64_t executed = executed_;
  if (executed >= position || !running_) return;
  const auto start = std::chrono::steady_clock::now();
  const auto reached = [&] { return executed_ >= position; };

  // A producer facing a full ring is at most one command short of its position, so it spins first
  // and takes the mutex only if that fails.
  if (!(spin && position - executed <= kSpinDistance && SpinUntil(kWaiterSpins, reached))) {
    std::unique_lock lock(mutex_);
    // Execute clears the target for all waiters when it reaches the least one, so a waiter for a
    // later position must enter its own again on each round.
    while (running_) {
      // Announced before the test, so that the consumer either has passed the position or will see the target.
      if (position < waitTarget_) waitTarget_ = position;
      if (reached()) break;
      progress_.wait_for(lock, kSleepSlice);
    }
  }
  ++counters.count;
  counters.nanoseconds += std::chrono::nanoseconds(std::chrono::steady_clock::now() - start).count();
}

void CommandRing::ThreadMain() {
  rex::thread::set_current_thread_name("Lumabridge");

  uint64_t position = executed_;
  uint64_t published = position;  // Reread only when reached, to leave the producer's cache line alone.
  while (!stop_) {
    if (position == published) published = head_.load(std::memory_order_acquire);
    if (position != published) {
      Execute(position++);
      continue;
    }
    AwaitWork(position);
    if (idle_) {
      // Cleared before the callback, so that a request made while it runs leads to another one.
      idleRequest_ = false;
      idle_();
    }
  }

  // Under the mutex, so that neither Stop nor a waiter can test `running_` and then miss this last
  // wake.
  const std::lock_guard lock(mutex_);
  running_ = false;
  progress_.notify_all();
}

void CommandRing::Execute(uint64_t position) {
  executing_ = position;
  executor_(Slot(position));
  executed_ = position + 1;
  // Spares the mutex while no waiter is due. For a target of 10, command 9 is the one that gets
  // past this test.
  if (position + 1 < waitTarget_) return;
  const std::lock_guard lock(mutex_);
  waitTarget_ = kNoPosition;
  progress_.notify_all();
}

void CommandRing::AwaitWork(uint64_t position) {
  const auto submitted = [&] { return head_ != position; };
  if (SpinUntil(kConsumerSpins, submitted)) return;

  std::unique_lock lock(mutex_);
  // Announced before `head_` is tested again under the mutex; WakeIfSleeping needs the same mutex
  // to notify, so its wake cannot fall between that test and the sleep.
  sleeping_ = true;
  ++sleeps_;
  // Without a callback nobody clears a request, so it must not keep the thread awake.
  while (!submitted() && !stop_ && !(idle_ && idleRequest_)) {
    work_.wait_for(lock, kSleepSlice);
    // One slice at most, so that ThreadMain can run the idle callback again.
    if (idle_) break;
  }
  sleeping_ = false;
}

}  // namespace lumabridge
