/*
 * Stores through guest addresses and checks what the other views, the host mirror and the
 * invalidation listener show of it. The fixture gives each test its own Memory and registers
 * itself as the listener: Store makes the guest's write, and OnInvalidated logs what it is told in
 * reports_ and answers with spared_. Tests turn a watch on before the writes that they expect to
 * see reported.
 */
#include <gmock/gmock.h>
#include <rex/memory/memory.h>

#include <atomic>
#include <thread>
#include <tuple>
#include <vector>

namespace rex::memory {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

class GuestMemory : public testing::Test {
 protected:
  using Report = std::tuple<uint32_t, uint32_t, bool>;

  // Room for 64 reports, so that OnInvalidated need not allocate in the middle of a Store; the
  // busiest test logs 32.
  GuestMemory() { reports_.reserve(64); }

  static std::pair<uint32_t, uint32_t> OnInvalidated(void* context, uint32_t start, uint32_t length, bool exact) {
    auto& self = *static_cast<GuestMemory*>(context);
    self.reports_.emplace_back(start, length, exact);
    return self.spared_;
  }

  void Store(uint32_t address, uint32_t value) {
    // The store can run OnInvalidated, which the compiler does not see. The fences and the
    // volatile access keep it from dropping the store or moving uses of reports_ across it.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    *memory_->TranslateVirtual<volatile uint32_t>(address) = ByteSwap(value);
    std::atomic_signal_fence(std::memory_order_seq_cst);
  }

  // The order of these members matters: base_ and listener_ are made from memory_, and reports_
  // and spared_ must exist before the registration passes `this` on.
  std::unique_ptr<Memory> memory_ = Memory::Create();
  uint8_t* base_ = memory_->virtual_membase();
  std::vector<Report> reports_;
  std::pair<uint32_t, uint32_t> spared_{0, 0xFFFFFFFF};
  void* listener_ = memory_->RegisterPhysicalMemoryInvalidationCallback(OnInvalidated, this);
};

TEST_F(GuestMemory, ShowsPhysicalMemoryAtThreeAddressesAndInTheMirror) {
  Store(0xA0005000, 0x11223344);
  EXPECT_EQ(LoadGuest(base_, 0xC0005000), 0x11223344u);
  // The view at 0xE0000000 begins one page into physical memory: 0x4000 + 0x1000 = 0x5000. Its
  // last page, 0xFFFFF000, would thus lie past the end and is unmapped.
  EXPECT_EQ(LoadGuest(base_, 0xE0004000), 0x11223344u);
  EXPECT_EQ(memory_->physical_membase()[0x5000], 0x11);
  EXPECT_EQ(memory_->GetPhysicalAddress(0xE0004008), 0x5008u);
  EXPECT_EQ(memory_->GetPhysicalAddress(0xDFFFFFFF), 0x1FFFFFFFu);
  EXPECT_EQ(memory_->GetPhysicalAddress(0xFFFFF000), kUnmapped);
  EXPECT_EQ(memory_->GetPhysicalAddress(memory_->AllocateVirtual(16)), kUnmapped);
}

TEST_F(GuestMemory, ReportsTheFirstWriteToEachWatchedPageThroughAnyView) {
  // 0x5FFC + 0x1008 = 0x7004, so the watch touches the pages 0x5000, 0x6000 and 0x7000, but not
  // 0x8000.
  memory_->EnablePhysicalMemoryAccessCallbacks(0x5FFC, 0x1008);
  memory_->physical_membase()[0x5000] = 1;
  EXPECT_EQ(LoadGuest<uint8_t>(base_, 0xA0005000), 1);
  Store(0xA0008000, 1);
  EXPECT_THAT(reports_, IsEmpty());

  Store(0xA0005010, 2);
  Store(0xC0005020, 3);
  Store(0xC0006000, 4);
  Store(0xE0006000, 5);
  EXPECT_THAT(reports_,
              ElementsAre(Report{0x5000, 0x1000, false}, Report{0x6000, 0x1000, false}, Report{0x7000, 0x1000, false}));
  EXPECT_EQ(LoadGuest(base_, 0xA0007000), 5u);

  reports_.clear();
  // Start and length together overflow 32 bits, yet the last page has to be accepted; the store
  // below hits it with no listener left.
  memory_->EnablePhysicalMemoryAccessCallbacks(0x1FFFF000, 0xFFFFFFFF);
  memory_->UnregisterPhysicalMemoryInvalidationCallback(listener_);
  Store(0xBFFFFFFC, 6);
  EXPECT_THAT(reports_, IsEmpty());
}

TEST_F(GuestMemory, LiftsTheWatchFromWhatTheListenerSpares) {
  memory_->EnablePhysicalMemoryAccessCallbacks(0x5000, 0x3000);
  spared_ = {0x5000, 0x2000};
  // The answer to the first report lifts the watch from 0x5000 to 0x6FFF, so the second store goes
  // unreported and the third does not.
  for (const uint32_t address : {0xA0005000, 0xA0006000, 0xA0007000}) Store(address, 1);
  EXPECT_THAT(reports_, ElementsAre(Report{0x5000, 0x1000, false}, Report{0x7000, 0x1000, false}));
}

TEST_F(GuestMemory, LosesNoWriteWhenThreadsFaultOnTheSamePages) {
  constexpr uint32_t kPages = 32, kThreads = 4;
  memory_->EnablePhysicalMemoryAccessCallbacks(0, kPages * kPageSize);
  {
    // The threads join at the end of this block, before anything is counted. Nothing here locks
    // reports_, so the listener has to be called by one thread at a time.
    std::vector<std::jthread> threads;
    for (uint32_t thread = 0; thread < kThreads; ++thread) {
      threads.emplace_back([&, thread] {
        for (uint32_t page = 0; page < kPages; ++page) Store(kPhysicalViewA0 + page * kPageSize + 8 * thread, 1);
      });
    }
  }
  EXPECT_EQ(reports_.size(), kPages);
  // A stored 1 is the bytes 0, 0, 0, 1, so each store adds one byte of value 1: 32 * 4 = 128.
  EXPECT_EQ(std::count(memory_->physical_membase(), memory_->physical_membase() + kPages * kPageSize, 1),
            kPages * kThreads);
}

TEST_F(GuestMemory, ReusesReleasedPhysicalMemoryZeroedAndReportsItExactly) {
  const uint32_t first = memory_->AllocatePhysical(0x1001);
  const uint32_t aligned = memory_->AllocatePhysical(1, 0x100000);
  EXPECT_EQ(aligned % 0x100000, 0u);
  // 0x1001 bytes take two pages, and the small block goes right behind them. That later makes the
  // released hole exactly 0x2000 long.
  EXPECT_EQ(memory_->AllocatePhysical(1), first + 0x2000);
  EXPECT_EQ(memory_->AllocatePhysical(kPhysicalSize), 0u);

  Store(first, 9);
  memory_->EnablePhysicalMemoryAccessCallbacks(first & kPhysicalMask, 4);
  memory_->ReleasePhysical(first);
  // The watch was on 4 bytes, but the release reports the whole allocation, with the exact flag
  // set.
  EXPECT_THAT(reports_, ElementsAre(Report{first & kPhysicalMask, 0x2000, true}));
  EXPECT_EQ(memory_->AllocatePhysical(0x2000), first);
  EXPECT_EQ(LoadGuest(base_, first), 0u);
}

}  // namespace
}  // namespace rex::memory
