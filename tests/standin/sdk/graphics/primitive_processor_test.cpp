/*
 * Checks how guest draws become host draws: which indices are converted, which come from a
 * built-in buffer, and which the GPU reads from guest memory. The fixture sets guest registers,
 * writes big-endian indices, runs the processor and reads back the list the host would draw from
 * plain byte buffers. Registers keep their values between draws of one test, so SetIndices or Draw
 * has to come before Process.
 */
#include <gmock/gmock.h>
#include <rex/graphics/primitive_processor.h>

#include "base/bytes.h"
#include "tests/standin/sdk/graphics/listing_shared_memory.h"

namespace rex::graphics {
namespace {

using enum xenos::PrimitiveType;
using Indices = std::vector<uint32_t>;
using xenos::IndexFormat;

constexpr uint32_t kIndexBase = 0x20000;
// Differs from the host's restart value and fits in 16 bits, so one table serves both index widths
// and shows the translation.
constexpr uint32_t kReset = 99;
constexpr uint32_t kRestart = 0xFFFFFFFF;

class Processor final : public PrimitiveProcessor {
 public:
  Processor(const RegisterFile& registers, SharedMemory& memory) : PrimitiveProcessor(registers, memory) {
    // Called in the body, where virtual calls reach the overrides below and the members they write
    // to exist.
    EXPECT_TRUE(InitializeCommon({.full32BitIndices = true}));
  }

  // What the host would draw, for converted and built-in indices.
  Indices HostIndices(const ProcessedPrimitive& primitive) const {
    // The handle of a built-in list is a byte offset into builtin_. Indices of type Guest are in
    // neither buffer and must not be read this way.
    const uint8_t* bytes = primitive.indexBufferType == IndexBufferType::Converted
                               ? converted_.data()
                               : &builtin_[primitive.hostIndexBufferHandle];
    Indices indices;
    for (uint32_t i = 0; i < primitive.hostVertexCount; ++i) {
      indices.push_back(primitive.hostIndexFormat == IndexFormat::Int16 ? base::LoadLittle<uint16_t>(bytes + 2 * i)
                                                                        : base::LoadLittle<uint32_t>(bytes + 4 * i));
    }
    return indices;
  }

 private:
  bool InitializeBuiltinIndexBuffer(size_t bytes, std::function<void(void*)> fill) override {
    builtin_.resize(bytes);
    fill(builtin_.data());
    return true;
  }

  void* RequestHostConvertedIndexBufferForCurrentFrame(IndexFormat format, uint32_t count, bool, uint32_t,
                                                       uint64_t&) override {
    // Each request replaces the buffer, so read the indices of one draw before processing the
    // next.
    converted_ = base::Bytes(count * IndexBytes(format));
    return converted_.data();
  }

  base::Bytes builtin_;
  base::Bytes converted_;
};

class PrimitiveProcessorTest : public testing::Test {
 protected:
  ProcessedPrimitive Draw(xenos::PrimitiveType type, uint32_t vertices) {
    registers.Set<reg::VGT_DRAW_INITIATOR>(reg::DrawInitiator{
        .primitiveType = type, .indexSource = xenos::IndexSource::Automatic, .indexCount = vertices});
    return Process();
  }

  void SetIndices(xenos::PrimitiveType type, IndexFormat format, const Indices& indices, uint32_t resetIndex = kReset) {
    const bool wide = format == IndexFormat::Int32;
    for (uint32_t i = 0; i < indices.size(); ++i) {
      uint8_t* place = shared.GuestBytes(kIndexBase + i * IndexBytes(format));
      // Stored big-endian, to be undone by the swap mode set below for the same width: 0x109 lies
      // as 01 09 in 16 bits and as 00 00 01 09 in 32.
      wide ? base::StoreBig(place, indices[i]) : base::StoreBig(place, static_cast<uint16_t>(indices[i]));
    }
    registers.Set<reg::VGT_DRAW_INITIATOR>(reg::DrawInitiator{
        .primitiveType = type, .indexFormat = format, .indexCount = static_cast<uint32_t>(indices.size())});
    registers.Set<reg::VGT_DMA_BASE>(kIndexBase);
    registers.Set<reg::VGT_DMA_SIZE>(
        reg::DmaSize{.endian = wide ? xenos::Endian::Swap8In32 : xenos::Endian::Swap8In16});
    registers.Set<reg::PA_SU_SC_MODE_CNTL>(reg::RasterControl{.primitiveReset = 1});
    registers[reg::VGT_MULTI_PRIM_IB_RESET_INDX] = resetIndex;
  }

  ProcessedPrimitive Process(const IndexInput& input = {}) {
    ProcessedPrimitive result;
    EXPECT_TRUE(processor.Process(result, input));
    return result;
  }

  std::unique_ptr<memory::Memory> memory = memory::Memory::Create();
  test::ListingSharedMemory shared{*memory};
  RegisterFile registers;
  Processor processor{registers, shared};
};

TEST_F(PrimitiveProcessorTest, ConvertsGuestIndicesAroundTheResetIndex) {
  // The fan 1 2 3 4 gives triangles 1 2 3 and 1 3 4, while 5 6 after the reset is too short for
  // one. The quad list drops the lone 5 and starts afresh at 6. Loops repeat their first index at
  // the end, and empty loops and the single 4 leave nothing behind. In the strip 0xFFFF is an
  // ordinary index, so even 16-bit guest indices need a 32-bit host list to keep it apart from
  // kRestart.
  const struct {
    xenos::PrimitiveType guestType, hostType;
    Indices guest, host;
  } kCases[] = {
      {TriangleFan, TriangleList, {1, 2, 3, 4, kReset, 5, 6, kReset, 7, 8, 0x109}, {1, 2, 3, 1, 3, 4, 7, 8, 0x109}},
      {Polygon, TriangleList, {4, 3, 2, 1}, {4, 3, 2, 4, 2, 1}},
      {TriangleFan, TriangleList, {1, 2}, {}},
      {QuadList, TriangleList, {1, 2, 3, 4, 5, kReset, 6, 7, 8, 9}, {1, 2, 3, 1, 3, 4, 6, 7, 8, 6, 8, 9}},
      {LineLoop, LineStrip, {kReset, 1, 2, 3, kReset, 4, kReset, 5, 6, kReset}, {1, 2, 3, 1, kRestart, 5, 6, 5}},
      {TriangleStrip, TriangleStrip, {1, 2, 0xFFFF, kReset, 4, 5, 6}, {1, 2, 0xFFFF, kRestart, 4, 5, 6}},
  };
  for (const auto& row : kCases) {
    for (const IndexFormat format : {IndexFormat::Int16, IndexFormat::Int32}) {
      SetIndices(row.guestType, format, row.guest);
      const ProcessedPrimitive result = Process();
      EXPECT_EQ(processor.HostIndices(result), row.host) << testing::PrintToString(row.guest);
      EXPECT_EQ(result.hostPrimitiveType, row.hostType);
      // The converted indices are already in host order, so a swap in the shader would spoil them.
      EXPECT_EQ(result.hostShaderIndexEndian, xenos::Endian::None);
    }
  }
}

TEST_F(PrimitiveProcessorTest, ConvertsTheCapturedIndicesWhenGuestMemoryHasMovedOn) {
  SetIndices(TriangleFan, IndexFormat::Int16, {1, 2, 3});
  // Big-endian like guest memory, which still holds 1, 2, 3.
  const uint8_t captured[] = {0, 7, 0, 8, 0, 9};
  EXPECT_EQ(processor.HostIndices(Process({.captured = captured})), (Indices{7, 8, 9}));
}

TEST_F(PrimitiveProcessorTest, DrawsWithoutIndicesUseTheBuiltinPatterns) {
  EXPECT_EQ(processor.HostIndices(Draw(TriangleFan, 5)), (Indices{0, 1, 2, 0, 2, 3, 0, 3, 4}));
  // The ninth vertex makes no quad and is dropped, as is the seventh of the rectangles below.
  EXPECT_EQ(processor.HostIndices(Draw(QuadList, 9)), (Indices{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
  EXPECT_EQ(processor.HostIndices(Draw(RectangleList, 7)), (Indices{0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7}));
  EXPECT_EQ(processor.HostIndices(Draw(TriangleFan, 0xFFFF)).back(), 0xFFFEu);
  EXPECT_EQ(processor.HostIndices(Draw(QuadList, 0xFFFF)).back(), 0xFFFBu);
  // Points become four corners each, numbered 4 * point + corner, so the last one, 0x3FFFB, needs
  // 32-bit indices.
  EXPECT_EQ(processor.HostIndices(Draw(PointList, 0xFFFF)).back(), 4 * 0xFFFEu + 3);

  const ProcessedPrimitive loop = Draw(LineLoop, 4);
  EXPECT_EQ(loop.indexBufferType, IndexBufferType::None);
  EXPECT_EQ(loop.hostVertexCount, 5u);
  EXPECT_EQ(loop.lineLoopClosingIndex, 4u);
}

TEST_F(PrimitiveProcessorTest, IndicesThatTheGpuReadsAreRequestedFromTheSharedMemory) {
  // With 0xFFFF as the reset index a 16-bit strip can be drawn straight from guest memory, unlike
  // the strip in the table above, whose 99 has to be translated.
  SetIndices(TriangleStrip, IndexFormat::Int16, {1, 2, 3, 0xFFFF, 4, 5, 6}, 0xFFFF);
  const ProcessedPrimitive strip = Process({.rangeRequested = true});
  EXPECT_EQ(strip.indexBufferType, IndexBufferType::Guest);
  EXPECT_EQ(strip.guestIndexBase, kIndexBase);
  EXPECT_EQ(strip.hostShaderIndexEndian, xenos::Endian::Swap8In16);
  EXPECT_TRUE(strip.hostPrimitiveReset);
  EXPECT_THAT(shared.TakeUploads(), testing::IsEmpty());

  SetIndices(PointList, IndexFormat::Int32, {8, 9});
  const ProcessedPrimitive points = Process();
  EXPECT_EQ(points.indexBufferType, IndexBufferType::BuiltinForGuest);
  EXPECT_EQ(points.hostVertexShaderType, HostVertexShaderType::PointList);
  EXPECT_EQ(points.hostShaderIndexEndian, xenos::Endian::Swap8In32);
  // Both indices lie in the page at kIndexBase, hence one run of one page.
  EXPECT_THAT(shared.TakeUploads(), testing::ElementsAre(testing::Pair(kIndexBase >> 12, 1)));
}

TEST_F(PrimitiveProcessorTest, RefusesIndicesPastTheEndOfPhysicalMemory) {
  SetIndices(TriangleFan, IndexFormat::Int32, {1, 2, 3});
  // Set after SetIndices, which writes the base too. Three 4-byte indices need 12 bytes where 8
  // remain.
  registers.Set<reg::VGT_DMA_BASE>(xenos::kPhysicalMemorySize - 8);
  ProcessedPrimitive result;
  EXPECT_FALSE(processor.Process(result));
}

}  // namespace
}  // namespace rex::graphics
