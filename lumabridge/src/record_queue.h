#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace Diligent {
class IDeviceContext;
}

namespace lumabridge {

// Counted since the last RecordQueue::TakeStats.
struct RecordStats {
  uint64_t batches = 0;
  uint64_t operations = 0;
  uint64_t idleWaits = 0;  // Times the filling thread waited for the record thread to finish everything.
  uint64_t roomWaits = 0;  // Times it waited because the queue was full.
  double idleWaitMs = 0;
  uint64_t sleeps = 0;  // Times the record thread found nothing to do.
};

// The record stage (D154): operations on the immediate context, gathered in batches and run in order. They run at
// once, every few commands on the filling thread (a test of the stage), or on the thread "Lumabridge record".
//
// One thread fills the queue: the one that executes commands. An operation may itself use the queue; what it issues
// runs at once.
class RecordQueue {
 public:
  using Function = void (*)(void* argument, Diligent::IDeviceContext* context);

  // While one is open the caller may use the context itself, and nothing is recorded.
  class DirectScope {
   public:
    explicit DirectScope(RecordQueue& queue);
    ~DirectScope();
    DirectScope(const DirectScope&) = delete;
    DirectScope& operator=(const DirectScope&) = delete;

   private:
    RecordQueue* queue_;  // None on the record thread, which has the context to itself anyway.
  };

  explicit RecordQueue(Diligent::IDeviceContext* context);
  ~RecordQueue();
  RecordQueue(const RecordQueue&) = delete;
  RecordQueue& operator=(const RecordQueue&) = delete;

  [[nodiscard]] Diligent::IDeviceContext* Context() const { return context_; }
  [[nodiscard]] bool Threaded() const { return thread_.joinable(); }
  [[nodiscard]] int32_t Delay() const { return delay_; }

  // Whether an operation issued now by this thread is kept for later instead of being run at once.
  [[nodiscard]] bool Recording() const {
    return !recordThread_ && (Threaded() || delay_ > 0) && directDepth_ == 0 && !runningInline_;
  }

  // Calls `operation(context)` after everything issued before it: now, or later from a copy kept in the batch.
  // Capture by value, and pass what the captures point to through CopyData.
  template <typename Callable>
  void Run(Callable&& operation) {
    if (!Recording()) {
      operation(context_);
      return;
    }
    using Stored = std::decay_t<Callable>;
    void* stored = new (Allocate(sizeof(Stored), alignof(Stored))) Stored(std::forward<Callable>(operation));
    Record(
        [](void* argument, Diligent::IDeviceContext* context) {
          auto* callable = static_cast<Stored*>(argument);
          (*callable)(context);
          callable->~Stored();
        },
        stored);
  }

  // Appends to the current batch. Only while Recording.
  void Record(Function function, void* argument) { currentBatch_->operations.push_back({function, argument}); }

  // Memory in the current batch, valid until the batch has run. `alignment` is a power of two.
  [[nodiscard]] void* Allocate(size_t size, size_t alignment);
  // Batch memory while Recording; otherwise a buffer that the next Scratch or CopyData reuses.
  [[nodiscard]] void* Scratch(size_t size, size_t alignment);
  // A 16-byte-aligned copy in Scratch memory.
  [[nodiscard]] void* CopyData(const void* source, size_t length);

  // Returns when every operation recorded so far has run.
  void Sync();
  // Hands the current batch to the record thread, if there is one. Called after a present.
  void Flush();
  // Called after every command: hands over, or runs, the batch when it is due.
  void Tick();

  // Each first finishes everything recorded.
  void SetThreaded(bool on);
  void SetDelay(int32_t commands);

  [[nodiscard]] RecordStats TakeStats();
  // The record thread's processor cycles; 0 without one.
  [[nodiscard]] uint64_t RecordThreadCycleTime();

 private:
  static constexpr size_t kMaxQueuedBatches = 6;
  static constexpr size_t kBatchesInFlight = kMaxQueuedBatches + 2;  // Queued, running and being filled.

  struct Operation {
    Function function;
    void* argument;
  };

  struct Block {
    // Zero-filled. A block that a batch uses again keeps what it held.
    static Block Make(size_t size) { return {std::make_unique<std::byte[]>(size), size}; }

    std::unique_ptr<std::byte[]> memory;
    size_t size = 0;
    size_t used = 0;
  };

  struct Batch {
    std::vector<Operation> operations;
    std::vector<Block> blocks;
    size_t currentBlock = 0;

    // Leaves the batch empty, with its storage.
    void Run(Diligent::IDeviceContext* context);
  };

  void PrepareBatches();
  void Submit();
  void WaitIdle();
  void RunInline();
  void ThreadMain();

  static constinit thread_local bool recordThread_;

  Diligent::IDeviceContext* const context_;

  // The filling thread's own.
  int32_t delay_ = 0;
  uint32_t commandCount_ = 0;
  int32_t directDepth_ = 0;
  bool runningInline_ = false;
  std::unique_ptr<Batch> currentBatch_;
  std::vector<std::byte> scratch_;
  std::thread thread_;

  std::mutex mutex_;  // Guards everything below.
  std::condition_variable work_;
  std::condition_variable done_;
  // The batches handed over and not yet taken, oldest first, round a ring: a deque would allocate as it moves on.
  std::array<std::unique_ptr<Batch>, kMaxQueuedBatches> queue_;
  size_t queueFront_ = 0;
  size_t queueSize_ = 0;
  std::vector<std::unique_ptr<Batch>> free_;
  bool runningBatch_ = false;
  bool stop_ = false;
  RecordStats stats_;
};

}  // namespace lumabridge
