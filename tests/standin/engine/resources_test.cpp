/*
 * Tests buffers, textures, their views, uploads and queries, mainly by writing known numbers,
 * moving them with copies, dispatches or draws, and reading them back. The first test proves that
 * the validation layer reports a missing barrier, which gives weight to its silence elsewhere. Two
 * tests spend far more upload or dynamic memory than one frame should and check that it is
 * returned once the frame has ended. The last one asks for things that do not fit and counts the
 * refusals.
 */
#include <numeric>

#include "tests/standin/engine/engine_fixture.h"
#include "tests/support/scoped_flag.h"

namespace Diligent {
namespace {

using testing::ElementsAre;
using Resources = EngineTest;

// If this one fails, the silence of the validation layer in every other test means nothing.
TEST_F(Resources, TheValidationLayerSeesAMissingBarrier) {
  const auto buffer = MakeBuffer({.Size = 64});
  context()->UpdateBuffer(buffer, 0, 4, &kRed, kTransition);
  // Goes without a barrier and is still correct, as bytes 4 to 7 do not overlap the bytes 0 to 3
  // written before.
  context()->UpdateBuffer(buffer, 4, 4, &kRed, kNoTransition);
  context()->UpdateBuffer(buffer, 0, 4, &kRed, kTransition);
  EXPECT_THAT(validation.TakeComplaints(), testing::IsEmpty());
  // Writes the same four bytes as the line above with no barrier in between, which is the hazard
  // the layer must report.
  context()->UpdateBuffer(buffer, 0, 4, &kRed, kNoTransition);
  ExpectComplaint("SYNC-HAZARD-WRITE-AFTER-WRITE");
}

TEST_F(Resources, AComputePassCarriesBufferWordsIntoATexture) {
  // Larger than the storage buffer range of some devices.
  const auto memory =
      MakeBuffer({.Size = 512 << 20, .BindFlags = BIND_INDEX_BUFFER | BIND_SHADER_RESOURCE, .Mode = BUFFER_MODE_RAW});
  const auto scratch = MakeBuffer({.Size = 256, .BindFlags = BIND_UNORDERED_ACCESS, .Mode = BUFFER_MODE_RAW});
  constexpr uint32_t kFarOffset = 400 << 20;
  context()->UpdateBuffer(memory, 0, 8, std::array{1u, 2u}.data(), kTransition);
  // Needs no transition: the buffer is already a copy destination, and the two writes are 400 MiB
  // apart.
  context()->UpdateBuffer(memory, kFarOffset, 8, std::array{3u, 4u}.data(), kNoTransition);
  EXPECT_EQ(memory->GetState(), RESOURCE_STATE_COPY_DEST);
  // One transition into two read states at once. GetState must return both bits, not just the last
  // one.
  const StateTransitionDesc forDrawing{memory, RESOURCE_STATE_INDEX_BUFFER | RESOURCE_STATE_SHADER_RESOURCE};
  context()->TransitionResourceStates(1, &forDrawing);
  EXPECT_EQ(memory->GetState(), forDrawing.NewState);

  const Pass pass = MakeCompute(R"(
      layout(push_constant) uniform Constants { uint first; uint factor; };
      layout(set = 0, binding = 0) writeonly buffer Dest { uint dest[]; };
      layout(set = 1, binding = 0) readonly buffer Source { uint source[]; };
      void main() { dest[first + gl_WorkGroupID.x] = source[gl_WorkGroupID.x] * factor; })");
  // A view of 16 bytes at the far offset, so that the shader's source[0] is the word holding 3.
  // Offsets as large as this must survive the trip into the binding.
  RefCntAutoPtr<IBufferView> far;
  memory->CreateView({.ByteOffset = kFarOffset, .ByteWidth = 16}, &far);
  pass.Set("Dest", scratch->GetDefaultView(BUFFER_VIEW_UNORDERED_ACCESS), SHADER_TYPE_COMPUTE);
  // Two groups of one invocation run per round. The first round puts 1 * 10 and 2 * 10 into words
  // 4 and 5, the second 3 * 10 and 4 * 10 into words 12 and 13.
  for (const auto& [view, first] : {std::pair{memory->GetDefaultView(BUFFER_VIEW_SHADER_RESOURCE), 4u}, {far, 12u}}) {
    pass.Set("Source", view, SHADER_TYPE_COMPUTE);
    pass.binding->GetVariableByName(SHADER_TYPE_COMPUTE, "Constants")
        ->SetInlineConstants(std::array{first, 10u}.data(), 0, 2);
    Use(pass);
    context()->DispatchCompute({2});
  }

  const auto texture = Upload(3, 2, TEX_FORMAT_R32_UINT, std::vector(6, 7u));
  // Offset 16 is word 4 and a stride of 32 is 8 words, so the rows start at words 4 and 12. The
  // box covers columns 1 and 2 of both rows, and column 0 keeps its 7.
  context()->UpdateTexture(texture, 0, 0, {1, 3, 0, 2}, {.pSrcBuffer = scratch, .SrcOffset = 16, .Stride = 32},
                           kTransition, kTransition);
  EXPECT_THAT(Pixels(texture), ElementsAre(7, 10, 20, 7, 30, 40));
}

TEST_F(Resources, InitialDataReachesEveryLevelAndSlice) {
  const TextureDesc descs[] = {
      {.Type = RESOURCE_DIM_TEX_2D_ARRAY,
       .Width = 5,
       .Height = 3,
       .ArraySize = 2,
       .Format = TEX_FORMAT_R8_UNORM,
       .MipLevels = 3},
      {.Type = RESOURCE_DIM_TEX_CUBE,
       .Width = 8,
       .Height = 8,
       .ArraySize = 6,
       .Format = TEX_FORMAT_BC1_UNORM,
       .MipLevels = 4},
      {.Type = RESOURCE_DIM_TEX_3D,
       .Width = 4,
       .Height = 2,
       .Depth = 4,
       .Format = TEX_FORMAT_B5G6R5_UNORM,
       .MipLevels = 2},
  };
  std::vector<uint8_t> bytes(4096);
  std::iota(bytes.begin(), bytes.end(), 0);
  // Both strides are larger than the tight sizes and odd, so code that assumes packed rows or
  // slices reads other bytes.
  constexpr uint64_t kStride = 19;
  constexpr uint64_t kDepthStride = 101;

  for (TextureDesc desc : descs) {
    desc.BindFlags = BIND_SHADER_RESOURCE;
    desc.Usage = USAGE_IMMUTABLE;
    std::vector<TextureSubResData> levels;
    for (uint32_t i = 0; i < desc.MipLevels * desc.ArraySize; ++i) {
      // Each level starts one byte after the one before, so that swapped levels or slices give
      // different contents. All levels of a slice come before the next slice: with 3 levels, entry
      // 4 is level 1 of slice 1.
      levels.push_back({.pData = &bytes[i], .Stride = kStride, .DepthStride = kDepthStride});
    }
    const TextureData data{levels.data(), static_cast<uint32_t>(levels.size())};
    RefCntAutoPtr<ITexture> texture;
    renderDevice()->CreateTexture(desc, &data, &texture);
    ASSERT_TRUE(texture);

    for (uint32_t i = 0; i < levels.size(); ++i) {
      const MipLevelProperties mip = GetMipLevelProperties(desc, i % desc.MipLevels);
      std::vector<uint8_t> expected;
      for (uint64_t at = 0; at < mip.MipSize; ++at) {
        // Turns a position in the packed result into one in the source. In the top level of the 3D
        // texture a row has 8 bytes and a slice 16, so byte 27 is slice 1, row 1, column 3, and
        // comes from i + 101 + 19 + 3.
        const uint64_t row = at % mip.DepthSliceSize / mip.RowSize;
        expected.push_back(bytes[i + at / mip.DepthSliceSize * kDepthStride + row * kStride + at % mip.RowSize]);
      }
      EXPECT_EQ(Read<uint8_t>(texture, i % desc.MipLevels, i / desc.MipLevels).texels, expected)
          << desc.Format << " " << i;
    }
  }
  // The loop takes its sizes from GetMipLevelProperties, so these lines check that function
  // against fixed numbers: 2 * 1 texels of one byte, one whole BC1 block of 8 bytes for a single
  // texel, and 2 * 1 * 2 texels of two bytes.
  EXPECT_EQ(GetMipLevelProperties(descs[0], 1).MipSize, 2u);
  EXPECT_EQ(GetMipLevelProperties(descs[1], 3).MipSize, 8u);
  EXPECT_EQ(GetMipLevelProperties(descs[2], 1).MipSize, 8u);
}

TEST_F(Resources, ViewsPickASliceAndASign) {
  RefCntAutoPtr<ITexture> texture;
  renderDevice()->CreateTexture({.Type = RESOURCE_DIM_TEX_2D_ARRAY,
                                 .Width = 1,
                                 .Height = 1,
                                 .ArraySize = 3,
                                 .Format = TEX_FORMAT_RGBA8_TYPELESS,
                                 .BindFlags = BIND_SHADER_RESOURCE | BIND_RENDER_TARGET},
                                nullptr, &texture);
  // A typeless texture needs a concrete format for its default view, and that is the unsigned one.
  EXPECT_EQ(test::ShaderView(texture)->GetDesc().Format, TEX_FORMAT_RGBA8_UNORM);
  RefCntAutoPtr<ITextureView> drawn;
  RefCntAutoPtr<ITextureView> sampled;
  texture->CreateView({.ViewType = TEXTURE_VIEW_RENDER_TARGET, .FirstArraySlice = 2, .NumArraySlices = 1}, &drawn);
  texture->CreateView({.TextureDim = RESOURCE_DIM_TEX_2D, .Format = TEX_FORMAT_RGBA8_SNORM, .FirstArraySlice = 2},
                      &sampled);
  // The views must keep the texture alive from here on.
  texture.Release();
  // Stores the bytes 0x81 and 0x7F, which the signed view reads as -1 and 1. The shader negates
  // them, so red becomes 255 and green is clamped to 0. An unsigned view would give no red at all.
  context()->ClearRenderTarget(drawn, std::array{129 / 255.0f, 127 / 255.0f, 0.0f, 0.0f}.data(), kTransition);

  const Pass pass = Make(Describe(R"(
      layout(binding = 0) uniform sampler2D picture;
      layout(location = 0) out vec4 color;
      void main() { color = -texelFetch(picture, ivec2(0), 0); })"));
  pass.Set("picture", sampled);
  const auto target = BindNewTarget(1);
  Use(pass);
  DrawPixel(0);
  EXPECT_THAT(Pixels(target), ElementsAre(0xFF));
}

TEST_F(Resources, UploadsOfAnySizeArriveAndTheirMemoryComesBack) {
  auto* vulkan = QueryInterface<IRenderDeviceVk>(renderDevice());
  const auto buffer = MakeBuffer({.Size = 6 << 20});
  const uint64_t before = vulkan->GetMemoryStats().HostVisibleUsed;
  std::vector<uint32_t> words((6 << 20) / 4);
  for (uint32_t round = 0; round < 40; ++round) {
    // The vector is filled again right after each upload, so UpdateBuffer has to take its data
    // during the call.
    std::iota(words.begin(), words.end(), round);
    // Rounds 0, 10, 20 and 30 write all 6 MiB, the others the lower half. In the end that half is
    // from round 39 and the upper one from round 30.
    context()->UpdateBuffer(buffer, 0, round % 10 == 0 ? 6 << 20 : 3 << 20, words.data(), kTransition);
  }
  // Reads the two words on either side of the middle, where the values of both rounds meet.
  const auto bytes = test::ReadBufferBytes(device(), buffer, (3 << 20) - 4, 8);
  const uint32_t expected[] = {(3 << 18) - 1 + 39, (3 << 18) + 30};
  EXPECT_TRUE(std::ranges::equal(bytes, std::as_bytes(std::span(expected))));

  device().EndFrameWithoutPresent();
  context()->WaitForIdle();
  // The rounds uploaded 4 * 6 + 36 * 3 = 132 MiB, of which at most 64 may stay allocated. Memory
  // can come back once the frame has ended and the GPU is idle, hence the two calls above.
  EXPECT_LE(vulkan->GetMemoryStats().HostVisibleUsed, before + (64 << 20));
}

TEST_F(Resources, AFrameThatUsesUpTheDynamicHeapSpoilsOnlyItself) {
  const auto large = MakeBuffer(
      {.Size = 100 << 20, .BindFlags = BIND_VERTEX_BUFFER, .Usage = USAGE_DYNAMIC, .CPUAccessFlags = CPU_ACCESS_WRITE});
  // Each write sets a single int but claims the full 100 MiB, as the heap space goes by the
  // buffer's size.
  for (int i = 0; i < 4; ++i) WriteDynamicBuffer(context(), large, i);
  EXPECT_THAT(validation.TakeComplaints(), ElementsAre(testing::HasSubstr("used up the dynamic heap")));
  device().EndFrameWithoutPresent();

  // The same claim as before succeeds, because ending the frame gave the heap back. The tint then
  // comes from that heap as well, and the draw shows that its contents arrive.
  WriteDynamicBuffer(context(), large, 0);
  const Pass pass = Make(Describe(kTintPs));
  pass.Set("Tint", MakeTint(kRed));
  const auto target = BindNewTarget(1);
  Use(pass);
  DrawPixel(0);
  EXPECT_THAT(Pixels(target), ElementsAre(kRed));
}

TEST_F(Resources, TimestampsNeedTheirFeatureAndReuseTheirSlots) {
  RefCntAutoPtr<IQuery> query;
  renderDevice()->CreateQuery({.Type = QUERY_TYPE_TIMESTAMP}, &query);
  EXPECT_FALSE(query);
  ExpectComplaint("made without its type");

  const test::ScopedFlag passes("lumabridge_gpu_passes", "true");
  Reopen();
  renderDevice()->CreateQuery({.Type = QUERY_TYPE_TIMESTAMP}, &query);
  QueryDataTimestamp times[2];
  for (QueryDataTimestamp& time : times) {
    // A timestamp has no BeginQuery. The last of the 2100 calls gives the result, and the earlier
    // ones must free their slots, or the second round would run out.
    for (int i = 0; i < 2100; ++i) context()->EndQuery(query);
    context()->WaitForIdle();
    ASSERT_TRUE(query->GetData(&time, sizeof(time)));
  }
  EXPECT_GT(times[1].Counter, times[0].Counter);
  EXPECT_LT(times[1].Counter - times[0].Counter, 100 * times[0].Frequency);
}

TEST_F(Resources, RefusesWhatIsOutOfRange) {
  const TextureDesc sound{.Width = 4, .Height = 4, .Format = TEX_FORMAT_RGBA8_UNORM, .BindFlags = BIND_SHADER_RESOURCE};
  // The texture is 4 by 4, so it has three levels at most (4, 2, 1) and a fourth is too many. A
  // cube needs six slices, and an immutable texture needs initial data, which the loop does not
  // pass.
  const std::function<void(TextureDesc&)> damages[] = {
      [](auto& desc) { desc.Width = 0; },
      [](auto& desc) { desc.Width = 1 << 20; },
      [](auto& desc) { desc.MipLevels = 4; },
      [](auto& desc) { desc.SampleCount = 3; },
      [](auto& desc) { desc.Format = TEXTURE_FORMAT{3}; },
      [](auto& desc) { desc.Type = RESOURCE_DIM_TEX_CUBE; },
      [](auto& desc) { desc.Usage = USAGE_IMMUTABLE; },
  };
  RefCntAutoPtr<ITexture> texture;
  for (const auto& damage : damages) {
    TextureDesc desc = sound;
    damage(desc);
    renderDevice()->CreateTexture(desc, nullptr, &texture);
    EXPECT_FALSE(texture) << &damage - damages;
  }
  renderDevice()->CreateTexture(sound, nullptr, &texture);
  const auto buffer = MakeBuffer({.Size = 60, .BindFlags = BIND_SHADER_RESOURCE, .Mode = BUFFER_MODE_RAW});
  RefCntAutoPtr<ITextureView> textureView;
  RefCntAutoPtr<IBufferView> bufferView;
  // The texture has one slice, number 0, and the view below asks for 64 of 60 bytes.
  texture->CreateView({.FirstArraySlice = 1}, &textureView);
  buffer->CreateView({.ByteWidth = 64}, &bufferView);
  EXPECT_FALSE(textureView || bufferView);
  // Bytes 58 to 61 of a buffer of 60. The next call starts at column 4 of a texture 4 wide, and
  // the last needs 4 rows of 16 bytes, 64 in all, from the same 60.
  context()->UpdateBuffer(buffer, 58, 4, &kRed, kTransition);
  context()->UpdateTexture(texture, 0, 0, {4, 5, 0, 1}, {.pData = &kRed}, kTransition, kTransition);
  context()->UpdateTexture(texture, 0, 0, {0, 4, 0, 4}, {.pSrcBuffer = buffer, .Stride = 16}, kTransition, kTransition);

  const std::vector<std::string> complaints = validation.TakeComplaints();
  // One complaint for each damage, and five for the two views and three updates.
  EXPECT_EQ(complaints.size(), std::size(damages) + 5);
  // Nothing from the layer itself, so the engine must have stopped these calls before they reached
  // Vulkan.
  EXPECT_THAT(complaints, testing::Each(testing::Not(testing::HasSubstr("validation layer"))));
}

}  // namespace
}  // namespace Diligent
