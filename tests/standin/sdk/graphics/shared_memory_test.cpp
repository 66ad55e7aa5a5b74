/*
 * Checks which pages a range request uploads and which stores make them invalid again. Requests
 * add to the list that TakeUploads empties, so a test drops what its setup caused before looking
 * at the next step.
 */
#include <gmock/gmock.h>

#include "tests/standin/sdk/graphics/listing_shared_memory.h"

namespace rex::graphics {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::Pair;

constexpr uint32_t kPage = SharedMemory::kPageSize;

class SharedMemoryTest : public testing::Test {
 protected:
  void GuestStore(uint32_t address) {
    *memory->TranslateVirtual<volatile uint8_t>(memory::kPhysicalViewA0 + address) = 1;
  }

  std::unique_ptr<memory::Memory> memory = memory::Memory::Create();
  test::ListingSharedMemory shared{*memory};
};

TEST_F(SharedMemoryTest, AsksOnceForEachPageInAscendingRuns) {
  ASSERT_TRUE(shared.RequestRange(64 * kPage, 1));
  // Page 64 is valid already and splits pages 60 to 69 into runs of 4 and 5. The first range is
  // two bytes across the border of pages 199 and 200; the empty one asks for nothing.
  const SharedMemory::Range ranges[] = {{200 * kPage - 1, 2}, {60 * kPage, 10 * kPage}, {62 * kPage, kPage}, {0, 0}};
  ASSERT_TRUE(shared.RequestRanges(ranges));
  EXPECT_THAT(shared.TakeUploads(), ElementsAre(Pair(64, 1), Pair(60, 4), Pair(65, 5), Pair(199, 2)));
  ASSERT_TRUE(shared.RequestRanges(ranges));
  EXPECT_THAT(shared.TakeUploads(), IsEmpty());
}

TEST_F(SharedMemoryTest, RefusesRangesThatLeavePhysicalMemory) {
  const SharedMemory::Range ranges[] = {{0, kPage}, {SharedMemory::kSize - kPage, kPage + 1}};
  // One bad range refuses the whole call, so page 0 is not uploaded either. In 32 bits kPage +
  // 0xFFFFFFFF would wrap to kPage - 1 and look valid.
  EXPECT_FALSE(shared.RequestRanges(ranges));
  EXPECT_FALSE(shared.RequestRange(kPage, 0xFFFFFFFF));
  EXPECT_TRUE(shared.RequestRange(SharedMemory::kSize - kPage, kPage));
  EXPECT_THAT(shared.TakeUploads(), ElementsAre(Pair(SharedMemory::kPageCount - 1, 1)));
}

TEST_F(SharedMemoryTest, AStoreInvalidatesItsNeighboursButNotWhatTheGpuWrote) {
  ASSERT_TRUE(shared.RequestRange(0, 64 * kPage));
  shared.MakeRangeValid(28 * kPage, kPage, /*writtenByGpu=*/true);
  SharedMemory::RangeWatch neighbour(shared, 17 * kPage, 1), gpuPage(shared, 28 * kPage, kPage);
  neighbour.Reset();
  gpuPage.Reset();
  shared.TakeUploads();

  // Touching page 20 invalidates its surroundings from page 16 up to the GPU's page 28, 12 pages
  // in all.
  GuestStore(20 * kPage);
  EXPECT_TRUE(neighbour.Fired());
  EXPECT_FALSE(gpuPage.Fired());
  ASSERT_TRUE(shared.RequestRange(0, 64 * kPage));
  EXPECT_THAT(shared.TakeUploads(), ElementsAre(Pair(16, 12)));

  GuestStore(28 * kPage);
  EXPECT_TRUE(gpuPage.Fired());
}

}  // namespace
}  // namespace rex::graphics
