/*
 * Tests a queue that takes operations on a device context and runs them at once, after a delay
 * counted in commands, or in batches on a record thread. The parameterized tests demand the same
 * order and the same data in all three modes. The rest pin down when a batch is handed over, when
 * the submitter has to wait, and that arena memory starts as zeros. Tick marks the end of a
 * command, Flush hands over what is pending and Sync waits until it has run.
 */
#include "lumabridge/src/record_queue.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <numeric>

#include "tests/support/wait.h"

namespace lumabridge {
namespace {

using Diligent::IDeviceContext;
using testing::ElementsAre;

struct Mode {
  const char* name;
  bool threaded;
  int32_t delay;
};

class RecordQueueModes : public testing::TestWithParam<Mode> {
 protected:
  RecordQueueModes() {
    queue.SetThreaded(GetParam().threaded);
    queue.SetDelay(GetParam().delay);
  }

  int contextStandIn = 0;
  // The tests only compare this pointer and never use it as a context, so the address of an
  // integer will do.
  IDeviceContext* const context = reinterpret_cast<IDeviceContext*>(&contextStandIn);
  std::vector<uint32_t> order;
  // Declared after `order`, so operations that run as the queue is destroyed still find it alive.
  RecordQueue queue{context};
};

TEST_P(RecordQueueModes, RunsEverythingInOrderWithItsDataIntact) {
  constexpr uint32_t kOperations = 3000;
  const auto alive = std::make_shared<int>();
  std::vector<uint32_t> source;
  for (uint32_t i = 0; i < kOperations; ++i) {
    // At i = 999, 1999 and 2999 the copy takes 400,000 * 4 = 1.6 million bytes. `source` is
    // overwritten in the next round, so a delayed operation depends on the queue's own copy.
    source.assign(i % 1000 == 999 ? 400'000 : 1 + i % 2000, i);  // Some are larger than a block.
    const auto* copy = static_cast<const uint32_t*>(queue.CopyData(source.data(), source.size() * sizeof(uint32_t)));
    ASSERT_EQ(reinterpret_cast<uintptr_t>(copy) % 16, 0u);
    queue.Run([this, alive, copy, size = source.size()](IDeviceContext* given) {
      // UINT32_MAX marks a wrong context or damaged data, which then shows up as a mismatch in the
      // order.
      order.push_back(given == context && copy[0] == copy[size - 1] ? copy[0] : UINT32_MAX);
    });
    queue.Tick();
  }
  queue.Sync();

  std::vector<uint32_t> expected(kOperations);
  std::iota(expected.begin(), expected.end(), 0);
  EXPECT_EQ(order, expected);
  // An operation's captures must be destroyed once it has run; a leaked one would still hold a
  // reference.
  EXPECT_EQ(alive.use_count(), 1);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(queue.Scratch(8, 256)) % 256, 0u);
}

TEST_P(RecordQueueModes, WhatAnOperationOrADirectScopeIssuesRunsAtOnce) {
  const auto note = [this](uint32_t number) {
    queue.Run([this, number](IDeviceContext*) { order.push_back(number); });
  };
  queue.Run([&](IDeviceContext*) {
    // Called from within an operation, Sync must return instead of waiting for that same operation
    // to end.
    queue.Sync();
    note(1);
    order.push_back(2);
  });
  note(3);
  {
    // Opening the scope first runs the pending operation 3, so 4 can run at once without
    // overtaking it.
    const RecordQueue::DirectScope direct(queue);
    note(4);
    EXPECT_THAT(order, ElementsAre(1, 2, 3, 4));
  }
  note(5);
  // Changing the mode has to finish what is pending, here operation 5.
  queue.SetThreaded(!GetParam().threaded);
  EXPECT_THAT(order, ElementsAre(1, 2, 3, 4, 5));
  queue.SetThreaded(false);
}

INSTANTIATE_TEST_SUITE_P(, RecordQueueModes,
                         testing::Values(Mode{"AtOnce", false, 0}, Mode{"Delayed", false, 3},
                                         Mode{"Threaded", true, 0}),
                         [](const auto& info) { return info.param.name; });

TEST(RecordQueue, ADelayRunsTheOperationsEveryFewCommands) {
  int ran = 0;
  std::vector<int> afterEachCommand;
  {
    RecordQueue queue(nullptr);
    queue.SetDelay(3);
    for (int i = 0; i < 7; ++i) {
      queue.Run([&](IDeviceContext*) { ++ran; });
      queue.Tick();
      afterEachCommand.push_back(ran);
    }
  }
  // Every third command runs all that has gathered. The seventh operation is left over and runs
  // when the queue is destroyed, which is why `ran` lives outside the block.
  EXPECT_THAT(afterEachCommand, ElementsAre(0, 0, 3, 3, 3, 6, 6));
  EXPECT_EQ(ran, 7);
}

TEST(RecordQueue, HandsABatchOverAtThe32ndCommandOrThe384thOperation) {
  RecordQueue queue(nullptr);
  queue.SetThreaded(true);
  const auto record = [&](int count) {
    for (int i = 0; i < count; ++i) queue.Run([](IDeviceContext*) {});
  };

  record(1);
  for (int i = 0; i < 31; ++i) queue.Tick();
  EXPECT_EQ(queue.TakeStats().batches, 0u);
  // The 32nd command hands the batch over, though it holds a single operation. Both counts then
  // start again, so the next part needs its own 384 operations.
  queue.Tick();
  EXPECT_EQ(queue.TakeStats().operations, 1u);

  record(383);
  queue.Tick();
  EXPECT_EQ(queue.TakeStats().batches, 0u);
  record(1);
  queue.Tick();
  EXPECT_EQ(queue.TakeStats().operations, 384u);
}

TEST(RecordQueue, HoldsTheSubmitterBackAtSixQueuedBatches) {
  RecordQueue queue(nullptr);
  queue.SetThreaded(true);
  test::Gate started;
  std::atomic<int> flushed{0};
  queue.Run([&](IDeviceContext*) {
    started.Open();
    // Keeps the record thread busy until the submitter is held back, so no queued batch can drain
    // in the meantime.
    EXPECT_TRUE(test::WaitUntil([&] { return queue.TakeStats().roomWaits == 1; }));
    EXPECT_EQ(flushed, 6);
  });
  queue.Flush();
  // The first batch has to be off the queue before counting starts. Six more then fit and the
  // seventh Flush blocks, so `flushed` stands at 6.
  started.Wait();
  for (int i = 0; i < 7; ++i, ++flushed) {
    queue.Run([](IDeviceContext*) {});
    queue.Flush();
  }
  queue.Sync();
}

// A block of the arena is zero-filled when it is new, whether it was made ahead, as the record thread started, or when
// a batch ran out of room. Nothing here writes into the arena: the operations are plain functions.
TEST(RecordQueue, ABlockIsZeroUntilWritten) {
  constexpr size_t kBlockBytes = 1 << 20;
  RecordQueue queue(nullptr);
  queue.SetThreaded(true);
  for (int batch = 0; batch < 8; ++batch) {
    // Two halves fill a block exactly, and the third request is one byte too large for any
    // ordinary block.
    for (const size_t size : {kBlockBytes / 2, kBlockBytes / 2, kBlockBytes + 1}) {
      const auto* bytes = static_cast<const std::byte*>(queue.Allocate(size, 16));
      EXPECT_EQ(std::count(bytes, bytes + size, std::byte{0}), static_cast<ptrdiff_t>(size)) << "batch " << batch;
    }
    queue.Record([](void*, IDeviceContext*) {}, nullptr);
    queue.Flush();
  }
  queue.Sync();
}

}  // namespace
}  // namespace lumabridge

// Array allocations of this program come filled with a pattern, as a debugging allocator's do, so that memory read
// before anything wrote it shows.
void* operator new[](size_t size) {
  // Single objects keep the plain allocator and stay unfilled. Arrays that the language
  // initializes are overwritten after this, so the pattern survives only where nothing was
  // written.
  void* memory = ::operator new(size);
  std::memset(memory, 0xA5, size);
  return memory;
}
// Both forms are replaced to match, because the memory came from the plain operator new.
void operator delete[](void* memory) noexcept { ::operator delete(memory); }
void operator delete[](void* memory, size_t) noexcept { ::operator delete(memory); }
