/*
 * Tests how index data for converted primitives is placed in a per-frame area and reaches the GPU.
 * DrawFan takes a triangle fan through Process, Upload and IndexBufferFor, while OpenPrimitives
 * opens the allocation itself to the tests. ResetFrame starts the area over, so earlier uploads
 * must not depend on its contents.
 */
#include "lumabridge/src/resources/primitives.h"

#include "tests/lumabridge/resources/mirror_fixture.h"

namespace lumabridge {
namespace {

using namespace rex::graphics;
using xenos::IndexFormat;

class OpenPrimitives final : public Primitives {
 public:
  using Primitives::Primitives;

  void* Request(IndexFormat format, uint32_t count, bool coalign = false, uint32_t guestAddress = 0) {
    return RequestHostConvertedIndexBufferForCurrentFrame(format, count, coalign, guestAddress, handle);
  }
  // Valid after a successful Request, which sets the handle that this resolves to an offset.
  uint64_t LastOffset() const {
    return IndexBufferFor({.indexBufferType = IndexBufferType::Converted, .hostIndexBufferHandle = handle}).offset;
  }

  uint64_t handle = 0;
};

class PrimitivesTest : public test::MirrorTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(MirrorTest::SetUp());
    primitives.emplace(registers, *mirror, renderDevice(), *device().recordQueue);
    ASSERT_TRUE(primitives->Initialize());
  }

  // Each call stores its indices at the same guest address, so a second draw must not be given the
  // first one's result. Automatic indices come from a built-in buffer and leave Upload nothing to
  // do.
  Primitives::IndexBuffer DrawFan(xenos::IndexSource source, base::Bytes indices) {
    GuestStore(kPage, indices);
    registers.Set<reg::VGT_DMA_BASE>(kPage);
    registers.Set<reg::VGT_DRAW_INITIATOR>(
        reg::DrawInitiator{.primitiveType = xenos::PrimitiveType::TriangleFan, .indexSource = source, .indexCount = 3});
    ProcessedPrimitive primitive;
    EXPECT_TRUE(primitives->Process(primitive));
    EXPECT_EQ(primitives->Upload(), source == xenos::IndexSource::Memory);
    return primitives->IndexBufferFor(primitive);
  }

  base::Bytes Triangle(Primitives::IndexBuffer indices) { return ReadBuffer(indices.buffer, indices.offset, 6); }

  RegisterFile registers;
  std::optional<OpenPrimitives> primitives;
};

TEST_F(PrimitivesTest, IndicesReachTheGpuEvenWhenTheNextFrameBeginsBeforeTheUploadRuns) {
  device().recordQueue->SetDelay(1000);
  const auto first = DrawFan(xenos::IndexSource::Memory, {1, 0, 2, 0, 3, 0});
  const auto second = DrawFan(xenos::IndexSource::Memory, {4, 0, 5, 0, 6, 0});
  const auto builtin = DrawFan(xenos::IndexSource::Automatic, {0});
  primitives->ResetFrame();
  // Overwrites the start of the area while the earlier uploads are still delayed. They must
  // already have their own copy of the indices.
  std::memset(primitives->Request(IndexFormat::Int32, 4), 0xFF, 16);

  EXPECT_EQ(Triangle(first), (base::Bytes{1, 0, 2, 0, 3, 0}));
  EXPECT_EQ(Triangle(second), (base::Bytes{4, 0, 5, 0, 6, 0}));
  EXPECT_EQ(Triangle(builtin), (base::Bytes{0, 0, 1, 0, 2, 0}));
}

TEST_F(PrimitivesTest, SpaceIsAlignedAndEndsWithTheArea) {
  ASSERT_TRUE(primitives->Request(IndexFormat::Int16, 3));
  // The result shares its position within 16 bytes with the guest address: 0x1006 % 16 = 6.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(primitives->Request(IndexFormat::Int16, 2, true, 0x1006)) % 16, 6u);
  ASSERT_TRUE(primitives->Request(IndexFormat::Int32, 1));
  // The first 6 bytes are rounded up to 8, then come 4 bytes of indices and 16 to allow for the
  // alignment, so this one starts at 28.
  EXPECT_EQ(primitives->LastOffset(), 8u + 4 + 16);

  // The last request ended at 28 + 4 = 32. One index too many fails without taking space, so the
  // exact remainder still fits.
  constexpr uint32_t kRoomLeft = (Primitives::kConvertedBytes - 32) / 2;
  EXPECT_FALSE(primitives->Request(IndexFormat::Int16, kRoomLeft + 1));
  EXPECT_EQ(log.Count("converted indices: the frame needs more than 32 MB"), 1);
  EXPECT_TRUE(primitives->Request(IndexFormat::Int16, kRoomLeft));

  primitives->ResetFrame();
  ASSERT_TRUE(primitives->Request(IndexFormat::Int32, 1));
  // Both are unsigned, so a sum of zero means that each is zero.
  EXPECT_EQ(primitives->handle + primitives->LastOffset(), 0u);
}

}  // namespace
}  // namespace lumabridge
