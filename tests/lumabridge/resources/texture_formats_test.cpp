/*
 * Fills guest memory with random blocks for each format the test decoders cover, reads the texture
 * back as a shader would, and holds each texel against a CPU decoder's reading of the same blocks.
 * ExpectFormatsDecode pairs formats with layouts, and ExpectTextureDecodes stores, binds, samples
 * and compares. A wrapper that denies BC support sends the compressed formats down the same path;
 * it has to reach OpenTextures before anything is bound.
 */
#include <random>

#include "tests/lumabridge/resources/texture_fixture.h"

namespace lumabridge {
namespace {

using namespace Diligent;
using namespace rex::graphics;
using xenos::Dimension;
using xenos::Endian;

// Between them: linear and tiled, each byte order, a wide pitch, plain and packed mips, a packed base, and each kind.
constexpr struct {
  const char* name;
  // Without a format: ExpectFormatsDecode sets one on its own copy, so each layout serves every
  // format.
  TextureShape shape;
  Endian endian;
} kLayouts[] = {
    {"linear, odd size", {.pitch = 6, .width = 37, .height = 21, .maxLevel = 2}, Endian::Swap8In32},
    {"tiled, packed mips",
     {.width = 136, .height = 132, .tiled = true, .packedMips = true, .maxLevel = 7},
     Endian::Swap8In16},
    {"packed base",
     {.width = 16, .height = 8, .depthOrArraySize = 2, .tiled = true, .packedMips = true, .maxLevel = 4},
     Endian::Swap16In32},
    {"cube",
     {.dimension = Dimension::Cube,
      .width = 20,
      .height = 20,
      .depthOrArraySize = 6,
      .packedMips = true,
      .maxLevel = 3},
     Endian::None},
    {"volume",
     {.dimension = Dimension::k3D,
      .width = 36,
      .height = 12,
      .depthOrArraySize = 9,
      .tiled = true,
      .packedMips = true,
      .maxLevel = 3},
     Endian::Swap8In32},
};

// The same device, saying that it has no BC formats.
class DeviceWithoutBc final : public IRenderDevice {
 public:
  // The device's info is copied, so that a feature can be turned off here without changing what
  // the real device reports.
  explicit DeviceWithoutBc(IRenderDevice* device) : device_(device), info_(device->GetDeviceInfo()) {
    info_.Features.TextureCompressionBC = DEVICE_FEATURE_STATE_DISABLED;
  }

// For the calls that take one description and give one object. The objects come from the real
// device and are not wrapped.
#define FORWARD_CREATE(Name, Description) \
  void Create##Name(const Description& desc, I##Name** object) override { device_->Create##Name(desc, object); }
  FORWARD_CREATE(Sampler, SamplerDesc)
  FORWARD_CREATE(Shader, ShaderCreateInfo)
  FORWARD_CREATE(PipelineResourceSignature, PipelineResourceSignatureDesc)
  FORWARD_CREATE(PipelineStateCache, PipelineStateCacheCreateInfo)
  FORWARD_CREATE(Fence, FenceDesc)
  FORWARD_CREATE(Query, QueryDesc)
#undef FORWARD_CREATE
  void CreateBuffer(const BufferDesc& desc, const BufferData* data, IBuffer** buffer) override {
    device_->CreateBuffer(desc, data, buffer);
  }
  void CreateTexture(const TextureDesc& desc, const TextureData* data, ITexture** texture) override {
    // For a format whose BlockSize is not 1, nothing is created and `texture` stays unwritten.
    // Code that asked for a BC texture in spite of the feature would otherwise get one from the
    // real device, and the test would not notice.
    if (GetTextureFormatAttribs(desc.Format).BlockSize == 1) device_->CreateTexture(desc, data, texture);
  }
  void CreateGraphicsPipelineState(const GraphicsPipelineStateCreateInfo& info, IPipelineState** pipeline) override {
    device_->CreateGraphicsPipelineState(info, pipeline);
  }
  void CreateComputePipelineState(const ComputePipelineStateCreateInfo& info, IPipelineState** pipeline) override {
    device_->CreateComputePipelineState(info, pipeline);
  }
  const RenderDeviceInfo& GetDeviceInfo() const override { return info_; }
  const GraphicsAdapterInfo& GetAdapterInfo() const override { return device_->GetAdapterInfo(); }
  // Still the real device's answer, for BC formats too: the denial lies only in GetDeviceInfo and
  // CreateTexture.
  TextureFormatInfoExt GetTextureFormatInfoExt(TEXTURE_FORMAT format) const override {
    return device_->GetTextureFormatInfoExt(format);
  }
  IThreadPool* GetShaderCompilationThreadPool() override { return device_->GetShaderCompilationThreadPool(); }
  void ReleaseStaleResources() override { device_->ReleaseStaleResources(); }
  void IdleGPU() override { device_->IdleGPU(); }

 private:
  // Not owned: the real device must outlive the wrapper.
  IRenderDevice* device_;
  RenderDeviceInfo info_;
};

class TextureFormatsTest : public test::TexturesTest {
 protected:
  void ExpectFormatsDecode(bool compressedOnly) {
    for (const test::FormatDecoder& decoder : test::FormatDecoders()) {
      for (const xenos::TextureFormat format : decoder.formats) {
        // Blocks one texel high count as uncompressed here, whatever their width.
        if (compressedOnly && GetFormatInfo(format).blockHeight == 1) continue;
        for (const auto& layout : kLayouts) {
          SCOPED_TRACE(std::string(GetFormatInfo(format).name) + ", " + layout.name);
          TextureShape shape = layout.shape;
          shape.format = format;
          Describe(shape, layout.endian);
          ExpectTextureDecodes(shape, decoder);
        }
      }
    }
  }

 private:
  // Every level is stored before the one Bind, and its blocks are kept in `levels` to be decoded
  // again for the comparison.
  void ExpectTextureDecodes(const TextureShape& shape, const test::FormatDecoder& decoder) {
    std::vector<base::Bytes> levels;
    for (uint32_t level = 0; level <= shape.maxLevel; ++level) {
      StoreLevel(level, levels.emplace_back(RandomBlocks(shape, level, decoder.isFloat)));
    }
    ITextureView* view = Bind();
    // A failed assertion leaves only this function: the loops of the caller go on with the next
    // layout.
    ASSERT_TRUE(view);

    const FormatInfo& format = GetFormatInfo(shape.format);
    for (uint32_t level = 0; level <= shape.maxLevel; ++level) {
      const uint32_t width = LevelSize(shape.width, level), height = LevelSize(shape.height, level);
      const std::vector<test::Color> texels = Sample(view, level);
      for (uint32_t i = 0; i < texels.size(); ++i) {
        // Texels come row by row, plane by plane. At the volume's base of 36x12, texel 500 is x =
        // 500 % 36 = 32, y = 13 % 12 = 1, plane = 13 / 12 = 1. With blocks of 4x4 that is block (1
        // * 3 + 0) * 9 + 8 = 35, and texel 0, 1 within it.
        const uint32_t x = i % width, y = i / width % height, plane = i / width / height;
        const uint32_t block =
            (plane * format.BlocksDown(height) + y / format.blockHeight) * format.BlocksAcross(width) +
            x / format.blockWidth;
        const test::Color expected = decoder.decode(&levels[level].at(block * format.BytesPerBlock()),
                                                    x % format.blockWidth, y % format.blockHeight);
        for (size_t c = 0; c < 4; ++c) {
          // An assertion and not an expectation, so that a wrong texture gives one message instead
          // of one for each component.
          ASSERT_NEAR(texels[i][c], expected[c], decoder.tolerance)
              << "level " << level << " at " << x << ", " << y << ", " << plane << ", component " << c;
        }
      }
    }
  }

  // Gives a level's blocks in host order. The depth shrinks with the level, while the array size
  // does not. For floats, the upper byte of each 16 bits is then forced into range: 0xFF becomes
  // 0xBF, and 0x00 becomes 0x20.
  base::Bytes RandomBlocks(const TextureShape& shape, uint32_t level, bool isFloat) {
    const FormatInfo& format = GetFormatInfo(shape.format);
    base::Bytes bytes(format.BlocksAcross(LevelSize(shape.width, level)) *
                      format.BlocksDown(LevelSize(shape.height, level)) * LevelSize(shape.Depth(), level) *
                      shape.ArraySize() * format.BytesPerBlock());
    for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random_());
    // With its exponent's top bits at 01, a half or a float is neither denormal nor infinite.
    for (size_t i = 1; isFloat && i < bytes.size(); i += 2) bytes[i] = (bytes[i] & 0x9F) | 0x20;
    return bytes;
  }

  // Seeded by default, so each run draws the same bytes and a failure can be repeated.
  std::mt19937 random_;
};

TEST_F(TextureFormatsTest, EveryFormatComesBackAsTheCpuDecodesIt) { ExpectFormatsDecode(/*compressedOnly=*/false); }

TEST_F(TextureFormatsTest, WithoutBcFormatsTheCompressedOnesAreDecompressed) {
  DeviceWithoutBc withoutBc(renderDevice());
  OpenTextures(&withoutBc);
  EXPECT_EQ(log.Count("no BC texture formats: compressed textures are decompressed"), 1);
  ExpectFormatsDecode(/*compressedOnly=*/true);
}

TEST_F(TextureFormatsTest, BlocksStayCompressedOnlyWhenTheBaseLevelIsMadeOfWholeOnes) {
  Describe({.width = 32, .height = 32, .format = xenos::TextureFormat::k_DXT1});
  EXPECT_EQ(Bind()->GetDesc().Format, TEX_FORMAT_BC1_UNORM);
  // 30 is no multiple of the 4 texels of a block, so the last column of blocks would be cut.
  Describe({.width = 30, .height = 32, .format = xenos::TextureFormat::k_DXT1});
  EXPECT_EQ(Bind()->GetDesc().Format, TEX_FORMAT_RGBA8_UNORM);
  // Both textures are still held: 512 bytes at half a byte per texel, and 3840 at four bytes, 4352
  // in all.
  EXPECT_EQ(textures->GetStatistics().hostTextureBytes, 32u * 32 / 2 + 30 * 32 * 4);
}

}  // namespace
}  // namespace lumabridge
