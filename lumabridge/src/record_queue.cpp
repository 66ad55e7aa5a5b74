/*
 * Defers calls on the immediate context: callables and the data they need are packed into a batch,
 * which later runs in recording order on the filling thread or on a second one. With a thread,
 * Submit moves the current batch into a ring under the mutex, ThreadMain runs it unlocked and puts
 * it, emptied, on the free list, and Submit draws its next batch from there. Tick and Flush hand
 * work on, while Sync also waits until nothing is queued or running. The filling side uses the
 * current batch and its counters without the lock, so one thread must do all the filling.
 */
#include "lumabridge/src/record_queue.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "platform/processor.h"
#include "platform/thread.h"

namespace lumabridge {
namespace {

constexpr size_t kBlockSize = 1 << 20;
constexpr size_t kDataAlignment = 16;

// A batch goes to the record thread when it reaches either size.
constexpr uint32_t kBatchCommands = 32;
constexpr size_t kBatchOperations = 384;

// The bytes from `memory` to the next multiple of `alignment`.
size_t Padding(const std::byte* memory, size_t alignment) {
  // The outer remainder turns a full `alignment` into 0: for 16, an address 8 past a multiple
  // gives 8, and an aligned one gives (16 - 0) % 16 = 0.
  return (alignment - reinterpret_cast<uintptr_t>(memory) % alignment) % alignment;
}

}  // namespace

constinit thread_local bool RecordQueue::recordThread_ = false;

RecordQueue::DirectScope::DirectScope(RecordQueue& queue) : queue_(recordThread_ ? nullptr : &queue) {
  if (!queue_) return;
  // Earlier operations must reach the context before the caller uses it directly. The depth then
  // keeps Recording() false, and being a count it lets scopes nest.
  queue_->Sync();
  ++queue_->directDepth_;
}

RecordQueue::DirectScope::~DirectScope() {
  if (queue_) --queue_->directDepth_;
}

void RecordQueue::Batch::Run(Diligent::IDeviceContext* context) {
  for (const Operation& operation : operations) operation.function(operation.argument, context);
  // The vectors keep their capacity and the blocks their memory, so a refill need not allocate.
  // Pointers from Allocate are stale from here on.
  operations.clear();
  for (Block& block : blocks) block.used = 0;
  currentBlock = 0;
}

RecordQueue::RecordQueue(Diligent::IDeviceContext* context)
    : context_(context), currentBatch_(std::make_unique<Batch>()) {}

RecordQueue::~RecordQueue() {
  // With a thread this syncs and joins it; without one it returns at once, and the Sync below runs
  // what an inline delay still holds.
  SetThreaded(false);
  Sync();
}

void* RecordQueue::Allocate(size_t size, size_t alignment) {
  Batch& batch = *currentBatch_;
  for (;; ++batch.currentBlock) {
    if (batch.currentBlock == batch.blocks.size()) {
      // Room for `alignment` extra bytes covers the worst padding, so the new block always fits
      // the request and the loop ends there. The search never goes back: the tail of a block it
      // has passed stays unused until the batch has run.
      batch.blocks.push_back(Block::Make(std::max(kBlockSize, size + alignment)));
    }
    Block& block = batch.blocks[batch.currentBlock];
    const size_t offset = block.used + Padding(block.memory.get() + block.used, alignment);
    if (offset + size <= block.size) {
      block.used = offset + size;
      return block.memory.get() + offset;
    }
  }
}

void* RecordQueue::Scratch(size_t size, size_t alignment) {
  if (Recording()) return Allocate(size, alignment);
  if (scratch_.size() < size + alignment) scratch_.resize(size + alignment);
  return scratch_.data() + Padding(scratch_.data(), alignment);
}

void* RecordQueue::CopyData(const void* source, size_t length) {
  void* copy = Scratch(length, kDataAlignment);
  // An empty copy may come with a null source, which memcpy does not accept even for length 0.
  if (length != 0) std::memcpy(copy, source, length);
  return copy;
}

void RecordQueue::Sync() {
  // The record thread would otherwise wait for the very batch it is running.
  if (recordThread_) return;
  if (Threaded()) {
    Submit();
    WaitIdle();
  } else {
    RunInline();
  }
}

void RecordQueue::Flush() {
  if (recordThread_ || !Threaded()) return;
  commandCount_ = 0;
  Submit();
}

void RecordQueue::Tick() {
  if (recordThread_) return;
  if (Threaded()) {
    if (++commandCount_ >= kBatchCommands || currentBatch_->operations.size() >= kBatchOperations) Flush();
  } else if (delay_ > 0 && ++commandCount_ >= static_cast<uint32_t>(delay_)) {
    commandCount_ = 0;
    RunInline();
  }
}

void RecordQueue::SetThreaded(bool on) {
  if (on == Threaded()) return;
  // Sync chooses its route by Threaded(), so it has to come before the thread starts or ends.
  Sync();
  {
    const std::lock_guard lock(mutex_);
    // Written before the thread starts: a restarted ThreadMain that still found true would return
    // at once.
    stop_ = !on;
  }
  if (on) {
    PrepareBatches();
    thread_ = std::thread(&RecordQueue::ThreadMain, this);
  } else {
    work_.notify_all();
    thread_.join();
  }
}

void RecordQueue::SetDelay(int32_t commands) {
  if (commands == delay_) return;
  Sync();
  delay_ = commands;
}

RecordStats RecordQueue::TakeStats() {
  const std::lock_guard lock(mutex_);
  return std::exchange(stats_, {});
}

uint64_t RecordQueue::RecordThreadCycleTime() { return Threaded() ? platform::ThreadCycleTime(thread_) : 0; }

// Whatever the record thread's lag, the filling thread then finds a batch ready, with room for its operations and
// a first block of memory.
void RecordQueue::PrepareBatches() {
  const std::lock_guard lock(mutex_);
  // The 1 stands for the current batch. At the first start this makes 7 free batches (7 + 0 + 1 =
  // 8); a later start finds them still there and adds none.
  while (free_.size() + queueSize_ + 1 < kBatchesInFlight) {
    auto batch = std::make_unique<Batch>();
    batch->operations.reserve(2 * kBatchOperations);
    batch->blocks.push_back(Block::Make(kBlockSize));
    free_.push_back(std::move(batch));
  }
}

void RecordQueue::Submit() {
  if (currentBatch_->operations.empty()) return;
  {
    std::unique_lock lock(mutex_);
    if (queueSize_ == kMaxQueuedBatches) {
      ++stats_.roomWaits;
      done_.wait(lock, [this] { return queueSize_ < kMaxQueuedBatches; });
    }
    ++stats_.batches;
    stats_.operations += currentBatch_->operations.size();
    // With queueFront_ 4 and queueSize_ 3 the slot is (4 + 3) % 6 = 1. The wait above ensures that
    // it is empty.
    queue_[(queueFront_ + queueSize_++) % kMaxQueuedBatches] = std::move(currentBatch_);
    if (!free_.empty()) {
      currentBatch_ = std::move(free_.back());
      free_.pop_back();
    }
  }
  work_.notify_one();
  // Record and Allocate dereference the current batch unchecked, so it may not stay null after the
  // move.
  if (!currentBatch_) currentBatch_ = std::make_unique<Batch>();
}

void RecordQueue::WaitIdle() {
  // A batch leaves the ring before it runs, so an empty ring alone does not mean that all is done.
  const auto idle = [this] { return queueSize_ == 0 && !runningBatch_; };
  std::unique_lock lock(mutex_);
  if (idle()) return;
  ++stats_.idleWaits;
  const auto start = std::chrono::steady_clock::now();
  done_.wait(lock, idle);
  stats_.idleWaitMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void RecordQueue::RunInline() {
  // An operation may itself reach Sync or Tick. A nested run would walk and clear the vector that
  // the outer Run is still iterating over.
  if (runningInline_) return;
  runningInline_ = true;
  currentBatch_->Run(context_);
  runningInline_ = false;
}

void RecordQueue::ThreadMain() {
  platform::SetThreadName("Lumabridge record");
  recordThread_ = true;

  std::unique_lock lock(mutex_);
  for (;;) {
    if (queueSize_ == 0 && !stop_) {
      ++stats_.sleeps;
      work_.wait(lock, [this] { return queueSize_ != 0 || stop_; });
    }
    // The ring is drained before the thread obeys stop_, so nothing handed over is dropped.
    if (queueSize_ == 0) return;

    std::unique_ptr<Batch> batch = std::move(queue_[queueFront_]);
    queueFront_ = (queueFront_ + 1) % kMaxQueuedBatches;
    --queueSize_;
    // Set under the same lock as the removal from the ring, so that WaitIdle cannot miss a batch
    // between the two.
    runningBatch_ = true;
    lock.unlock();
    batch->Run(context_);
    lock.lock();
    free_.push_back(std::move(batch));
    runningBatch_ = false;
    done_.notify_all();
  }
}

}  // namespace lumabridge
