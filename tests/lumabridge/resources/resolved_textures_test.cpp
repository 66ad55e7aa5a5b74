/*
 * Tests how long a resolved texture may stand in for guest memory. Resolve registers one at an
 * address and starts its watch; a guest write or a reallocation with new data then ends it, and
 * another resolve makes it valid again. Lookups, the generation and the taken statistics show the
 * state. FreeUnused is called once per frame and frees down to a budget when its period is over.
 */
#include "lumabridge/src/resources/resolved_textures.h"

#include <rex/memory/memory.h>

#include "lumabridge/src/resources/guest_memory.h"
#include "tests/support/gpu/gpu_test.h"
#include "tests/support/scoped_flag.h"

namespace lumabridge {
namespace {

constexpr uint32_t kAddress = 0x20000;
constexpr uint32_t kLength = 0x2000;
constexpr uint32_t kRgba8 = 6;

class ResolvedTexturesTest : public test::GpuTest {
 protected:
  void SetUp() override {
    GpuTest::SetUp();
    mirror.emplace(*memory, renderDevice(), *device().recordQueue);
    ASSERT_TRUE(mirror->Initialize());
    textures.Initialize(renderDevice(), {});
    textures.SetGuestMemory(&*mirror);
  }

  ResolvedTexture* Resolve(uint32_t address, uint32_t width = 32) {
    ResolvedTexture* texture =
        textures.GetOrCreate({.address = address, .format = kRgba8, .width = width, .height = 64});
    // Four bytes per texel: the default width of 32 gives 32 * 64 * 4 = 0x2000, which is kLength.
    textures.NoteResolve(*texture, width * 64 * 4);
    return texture;
  }
  void GuestWrites(uint32_t address) {
    *memory->TranslateVirtual<volatile uint8_t>(rex::memory::kPhysicalViewA0 + address) = 1;
  }
  // Calls the memory callback directly, reporting one page of 0x1000 bytes.
  void Reallocated(uint32_t address) {
    ResolvedTextures::OnPhysicalMemoryInvalidated(&textures, address, 0x1000, true);
  }
  // Only the last call's result is returned, as that is the one that completes the period.
  FreedTextures RunFreeingPeriod(uint64_t budget) {
    for (uint64_t frame = 1; frame < kFreeingPeriod; ++frame) textures.FreeUnused(10, budget);
    return textures.FreeUnused(10, budget);
  }

  const test::ScopedFlag noMapping{"lumabridge_map_guest_memory", "false"};
  const std::unique_ptr<rex::memory::Memory> memory = rex::memory::Memory::Create();
  std::optional<GuestMemory> mirror;
  // Declared after the mirror it points to, and so destroyed before it.
  ResolvedTextures textures;
};

TEST_F(ResolvedTexturesTest, AGuestWriteEndsAResolveUntilItIsMadeAgain) {
  const ResolvedTexture* texture = Resolve(kAddress);
  // The bytes just before and just after the resolve must leave it alone.
  GuestWrites(kAddress - 1);
  GuestWrites(kAddress + kLength);
  EXPECT_EQ(textures.FindById(kAddress), texture);

  // The second round shows that resolving again also renews the watch.
  for (int round = 0; round < 2; ++round) {
    const uint64_t generation = textures.Generation();
    GuestWrites(kAddress + kLength - 1);
    EXPECT_EQ(textures.FindAt(kAddress, false), nullptr);
    EXPECT_NE(textures.Generation(), generation);
    textures.NoteGuestRead(kAddress);
    textures.NoteGuestRead(kAddress);
    EXPECT_EQ(Resolve(kAddress), texture);
    EXPECT_EQ(textures.FindById(kAddress), texture);
  }
  EXPECT_EQ(textures.TakeStatistics().guestReads, 4u);
  // Four reads were counted, but a repeated read is logged once per invalidation.
  EXPECT_EQ(log.Count("a draw reads guest memory at 0x20000"), 2);
}

TEST_F(ResolvedTexturesTest, ReallocationEndsItOnlyWithNewData) {
  const ResolvedTexture* texture = Resolve(kAddress);
  Reallocated(kAddress);
  EXPECT_EQ(textures.FindById(kAddress), texture);
  EXPECT_EQ(textures.TakeStatistics().kept, 1u);

  // Written through TranslatePhysical, not the view that GuestWrites uses, so it is the
  // reallocation that has to find it. The byte is in the second page while the callback names the
  // first, so the comparison must span the whole resolve.
  ++*memory->TranslatePhysical(kAddress + 0x1800);
  Reallocated(kAddress);
  EXPECT_EQ(textures.FindById(kAddress), nullptr);
  EXPECT_TRUE(log.Contains("allocated, released or read into with new data"));
}

TEST_F(ResolvedTexturesTest, AnOlderResolveDoesNotStandInForAnInvalidatedOne) {
  Resolve(kAddress, 16);
  const ResolvedTexture* newer = Resolve(kAddress, 32);
  EXPECT_EQ(textures.FindById(kAddress), newer);
  EXPECT_EQ(textures.FindAt(kAddress, /*cube=*/true), nullptr);
  // The older resolve covers 16 * 64 * 4 = 0x1000 bytes, so this write hits the newer one alone.
  // The older one is still intact but must not be returned in its place.
  GuestWrites(kAddress + 0x1000);
  EXPECT_EQ(textures.FindById(kAddress), nullptr);

  // The page that both covered is still watched.
  GuestWrites(kAddress);
  textures.ApplyInvalidations();
  EXPECT_EQ(textures.TakeStatistics().invalidated, 2u);
}

TEST_F(ResolvedTexturesTest, FreesTheInvalidatedAndThenTheOldestDownToTheBudget) {
  Resolve(0x10000);
  RunFreeingPeriod(UINT64_MAX);
  for (const uint32_t address : {0x20000, 0x30000}) Resolve(address);
  GuestWrites(0x30000);
  textures.ApplyInvalidations();
  // Three textures of kLength exist. Dropping the invalidated one already meets the budget of two,
  // so the valid ones stay.
  EXPECT_EQ(RunFreeingPeriod(2 * kLength).count, 1u);
  // With room for one, the oldest goes, which is the one at 0x10000.
  EXPECT_EQ(RunFreeingPeriod(kLength).bytes, kLength);
  EXPECT_EQ(textures.FindById(0x10000), nullptr);
  EXPECT_NE(textures.FindById(0x20000), nullptr);
}

TEST_F(ResolvedTexturesTest, WatchesAndHashesNothingBeyondPhysicalMemory) {
  // Of 0x2000 bytes only 0x1000 lie before the end of memory, and the length is cut to that. At
  // the end itself nothing is left to watch.
  EXPECT_EQ(Resolve(rex::memory::kPhysicalSize - 0x1000)->guestLength, 0x1000u);
  EXPECT_FALSE(Resolve(rex::memory::kPhysicalSize)->watched);
}

}  // namespace
}  // namespace lumabridge
