/*
 * Checks that the GPU mirror of guest memory holds what the guest wrote, whichever way a change is
 * noticed: by a write watch or, for pages rewritten frame after frame, by comparing their bytes
 * when they are requested. The mirror tests store through the fixture's watched view, request a
 * range, then read the mirror back and take its statistics, which resets them.
 * RewriteUntilUnwatched moves pages from the first way to the second. The last test needs no
 * mirror and runs MapAhead over a partly committed reservation.
 */
#include <gmock/gmock.h>

#include <thread>

#include "lumabridge/src/resources/map_ahead.h"
#include "platform/virtual_memory.h"
#include "tests/lumabridge/resources/mirror_fixture.h"

namespace lumabridge {
namespace {

constexpr uint32_t kAddress = 0x100000;

class GuestMemoryTest : public test::MirrorTest {
 protected:
  void Fill(uint32_t address, uint32_t length, uint8_t value) { GuestStore(address, base::Bytes(length, value)); }

  void Request(uint32_t address, uint32_t length) { ASSERT_TRUE(mirror->RequestRange(address, length)); }

  bool MirrorMatchesGuest(uint32_t address, uint32_t length) {
    return std::memcmp(ReadBuffer(mirror->Buffer(), address, length).data(), mirror->GuestBytes(address), length) == 0;
  }

  // The pages lose their watch in the eighth rewritten frame and not before, and are left holding
  // 8. No page may be unwatched on entry, as the count covers the whole mirror.
  void RewriteUntilUnwatched(uint32_t pages) {
    for (uint8_t frame = 1; frame <= 8; ++frame) {
      ASSERT_EQ(mirror->UnwatchedPages(), 0u);
      Fill(kAddress, pages * kPage, frame);
      Request(kAddress, pages * kPage);
      mirror->EndFrame();
    }
    ASSERT_EQ(mirror->UnwatchedPages(), pages);
    (void)mirror->TakeUploadStatistics();
  }
};

TEST_F(GuestMemoryTest, AStoreIntoAWatchedPageIsUploadedAndUnchangedPagesAreNot) {
  Fill(kAddress, 4 * kPage, 1);
  Request(kAddress, 4 * kPage);
  EXPECT_EQ(mirror->TakeUploadStatistics().uploads, 1u);
  Request(kAddress, 4 * kPage);
  EXPECT_EQ(mirror->TakeUploadStatistics().unchangedBytes, 0u);

  // One changed byte makes its whole page an upload, while page 2 gets the value it already held
  // and so only counts as unchanged.
  Fill(kAddress + kPage + 5, 1, 2);
  Fill(kAddress + 2 * kPage, kPage, 1);
  Request(kAddress, 4 * kPage);
  EXPECT_TRUE(MirrorMatchesGuest(kAddress, 4 * kPage));
  const UploadStatistics uploads = mirror->TakeUploadStatistics();
  EXPECT_EQ(uploads.uploadedBytes, kPage);
  EXPECT_EQ(uploads.unchangedBytes, 3 * kPage);
  const GuestMemoryStatistics watches = mirror->TakeStatistics();
  // A single notification serves both stores, and the untouched pages 0 and 3 are compared along
  // with the others.
  EXPECT_EQ(watches.watchNotifications, 1u);
  // Counted from address zero up to the end of the highest page requested, not as the sum of the
  // requested ranges.
  EXPECT_EQ(watches.bytesInUse, kAddress + 4 * kPage);
}

TEST_F(GuestMemoryTest, RewrittenDataStaysRightWithoutTheWatch) {
  constexpr uint32_t kPages = 64;  // Enough for the check threads.
  const test::ScopedFlag threads("lumabridge_memory_check_threads", "2");
  device().recordQueue->SetThreaded(true);
  for (const bool withCopy : {true, false}) {
    const test::ScopedFlag comparison("lumabridge_compare_unwatched", withCopy ? "true" : "false");
    // Opened anew in each round, so that the flag applies and no page starts out unwatched.
    OpenMirror();
    RewriteUntilUnwatched(kPages);
    (void)mirror->TakeStatistics();
    for (uint8_t frame = 0; frame < 4; ++frame) {
      // Two pages change per frame, 9 pages apart: 0 and 1, then 9 and 10, up to 27 and 28 of the
      // 64.
      Fill(kAddress + frame * 9 * kPage, 2 * kPage, 100 + frame);
      Request(kAddress, kPages * kPage);
      EXPECT_TRUE(MirrorMatchesGuest(kAddress, kPages * kPage));
      EXPECT_EQ(mirror->TakeUploadStatistics().uploadedBytes, 2 * kPage);
      mirror->EndFrame();
    }
    EXPECT_EQ(mirror->TakeStatistics().watchNotifications, 0u);
    EXPECT_EQ(mirror->CpuCopyBytes(), withCopy ? kPages * kPage : 0);
  }
}

TEST_F(GuestMemoryTest, APageThatIsWatchedAgainNeverMatchesAStaleHashOrCopy) {
  RewriteUntilUnwatched(1);
  // 7 is what the page held when it was last hashed.
  Fill(kAddress, kPage, 7);
  {
    // A request made while this lives puts the page under the watch again. Taking the 7 for
    // unchanged by the old hash would leave 8 in the mirror.
    const GuestMemory::TextureRequest texture(*mirror);
    Request(kAddress, kPage);
  }
  EXPECT_EQ(mirror->UnwatchedPages(), 0u);
  EXPECT_TRUE(MirrorMatchesGuest(kAddress, kPage));

  // Once the texture is forgotten, the page is unwatched again holding 8, which is what the copy still holds.
  for (int frame = 0; frame < 300; ++frame) mirror->EndFrame();
  RewriteUntilUnwatched(1);
  EXPECT_TRUE(MirrorMatchesGuest(kAddress, kPage));
}

TEST_F(GuestMemoryTest, ABatchComparesAPageOnceUnlessCapturedDataWentIntoIt) {
  RewriteUntilUnwatched(1);
  mirror->BeginBatch();
  Request(kAddress, kPage);
  Request(kAddress, kPage);
  EXPECT_EQ(mirror->TakeUploadStatistics().comparedBytes, kPage);

  const base::Bytes same(6, 8), captured(6, 42);
  EXPECT_FALSE(mirror->UploadIfChanged(kAddress + 2, same.data(), 6));
  // Six bytes from four before the end would run two bytes past guest memory, so they are refused.
  EXPECT_FALSE(mirror->UploadIfChanged(GuestMemory::kSize - 4, captured.data(), 6));
  EXPECT_TRUE(mirror->UploadIfChanged(kAddress + 2, captured.data(), 6));
  EXPECT_EQ(ReadBuffer(mirror->Buffer(), kAddress + 2, 6), captured);
  // The captured bytes are only in the mirror; the guest still holds 8. The page must be compared
  // a second time in this batch to bring the 8 back.
  Request(kAddress, kPage);
  EXPECT_TRUE(MirrorMatchesGuest(kAddress, kPage));
}

TEST_F(GuestMemoryTest, OnlyUploadsThatCouldCollideHaveABarrier) {
  const auto barriersSpared = [&](uint32_t page, uint8_t value) {
    Fill(kAddress + page * kPage, 1, value);
    Request(kAddress + page * kPage, 1);
    return mirror->TakeUploadStatistics().uploadsWithoutTransition;
  };
  EXPECT_EQ(barriersSpared(0, 1), 0u);
  EXPECT_EQ(barriersSpared(1, 1), 1u);
  // Page 0 was already written since the last barrier, so this upload needs one. That barrier also
  // covers page 1, whose second upload is spared again.
  EXPECT_EQ(barriersSpared(0, 2), 0u);
  EXPECT_EQ(barriersSpared(1, 2), 1u);
  mirror->TransitionForDraw();
  // Page 2 is new, but the mirror was handed to a draw in between and has to be made writable
  // again.
  EXPECT_EQ(barriersSpared(2, 1), 0u);
  EXPECT_TRUE(MirrorMatchesGuest(kAddress, 3 * kPage));
}

TEST(MapAhead, CountsThePagesWithoutAccessInsteadOfTouchingThem) {
  constexpr size_t kSize = 128 << 10;
  const test::LogCapture log;
  const auto memory = platform::ReservedMemory::Reserve(kSize);
  ASSERT_TRUE(platform::CommitPages(memory->data(), kSize - 3 * GuestMemory::kPageSize));
  std::thread(MapAhead, std::stop_token(), std::span(memory->data(), kSize)).join();
  // Wine reads through a page's protection.
  uint8_t byte = 0;
  const bool protectionHolds = !platform::ReadOwnMemory(memory->data() + kSize - 1, &byte, 1);
  // Only a build with backslash paths, which may run under Wine, is excused when the read
  // succeeds. The count expected in the log follows from what the read found.
  EXPECT_TRUE(protectionHolds || std::filesystem::path::preferred_separator == '\\');
  EXPECT_TRUE(log.Contains(protectionHolds ? "(3 pages without access)" : "(0 pages without access)")) << log.Text();
}

}  // namespace
}  // namespace lumabridge
