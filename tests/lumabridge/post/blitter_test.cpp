/*
 * Runs the blitter's kinds on small textures and compares each pixel with a value worked out on
 * the CPU. For most kinds ExpectBlit draws into a fresh float target filled with a background, so
 * that one call checks both the result and that nothing outside the rectangle changed. The depth
 * tests instead send depths through Pack and Unpack, which turn depth and stencil into 32-bit
 * words and back. The remaining tests cover fills and blits that must draw nothing.
 */
#include "lumabridge/src/post/blitter.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "tests/support/gpu/gpu_test.h"

namespace lumabridge {
namespace {

using namespace Diligent;
using test::ShaderView;
using test::TargetView;
using testing::FloatNear;
using testing::Pointwise;
using Kind = Blitter::Kind;
using Color = std::array<float, 4>;

// Lies outside 0 to 1, which the float target keeps without clamping.
constexpr Color kBackground = {9, 9, 9, 9};
// One step of a 24-bit normalised depth, whose largest value is 2^24 - 1.
constexpr float kDepthStep = 1.0f / 16777215;

// Linear in x and y, so that it also gives what bilinear filtering finds between texels.
Color Gradient(float x, float y) { return {x, 2 * y, x + y + 0.5f, 0.05f * x + 0.02f}; }

class BlitterTest : public test::GpuTest {
 protected:
  void SetUp() override {
    GpuTest::SetUp();
    ASSERT_TRUE(blitter.Initialize(renderDevice())) << log.Text();
  }

  // `colorAt` gets the whole-number index of a texel, not its centre, row by row from the top.
  RefCntAutoPtr<ITexture> Paint(uint32_t width, uint32_t height, const std::function<Color(float, float)>& colorAt) {
    std::vector<Color> texels;
    for (uint32_t i = 0; i < width * height; ++i) texels.push_back(colorAt(i % width, i / width));
    return Upload(width, height, TEX_FORMAT_RGBA32_FLOAT, texels);
  }

  // Blits into `rect` of a 16 x 16 target. `expected` takes a position within the rectangle.
  void ExpectBlit(ITexture* source, Kind kind, const BlitRect& from, const BlitRect& rect, const BlitOptions& options,
                  const std::function<Color(float, float)>& expected, float tolerance = 1e-5f) {
    // A new target for each call, so that an earlier blit cannot pass for this one.
    const auto target = Paint(16, 16, [](float, float) { return kBackground; });
    blitter.Blit(context(), ShaderView(source), kind, from, TargetView(target), rect, options);
    const auto image = Read<Color>(target);
    for (uint32_t y = 0; y < image.height; ++y) {
      for (uint32_t x = 0; x < image.width; ++x) {
        // The subtraction is unsigned. A pixel left of or above the rectangle wraps to a huge
        // number, so one comparison checks both sides: with rect.x at 7, x = 5 gives 4294967294,
        // which is not below 6.
        const bool inside = x - rect.x < rect.width && y - rect.y < rect.height;
        ASSERT_THAT(image.At(x, y),
                    Pointwise(FloatNear(tolerance), inside ? expected(x - rect.x, y - rect.y) : kBackground))
            << "kind " << static_cast<int>(kind) << " at " << x << ", " << y;
      }
    }
  }

  // Sample n of every pixel holds n + 1 in red, 10 (n + 1) in green, and the pixel's x in blue.
  RefCntAutoPtr<ITexture> PaintSamples() {
    // A single triangle with corners (-1, -1), (3, -1) and (-1, 3), which covers the whole target
    // without a vertex buffer.
    const auto vertex = MakeShader(renderDevice(), GlslStage::kVertex, R"(
        void main() { gl_Position = vec4(vec2((gl_VertexIndex << 1) & 2, gl_VertexIndex & 2) * 2.0 - 1.0, 0, 1); })",
                                   "VS");
    // Reading gl_SampleID makes the shader run once for each sample; otherwise the four samples of
    // a pixel would hold the same colour.
    const auto pixel = MakeShader(renderDevice(), GlslStage::kFragment, R"(
        layout(location = 0) out vec4 color;
        void main() { color = vec4(gl_SampleID + 1, 10 * (gl_SampleID + 1), floor(gl_FragCoord.x), 1); })",
                                  "PS");
    GraphicsPipelineStateCreateInfo info;
    // The format and the four samples must match the texture made below, or the pipeline cannot
    // draw into it.
    info.GraphicsPipeline = {.RasterizerDesc = {.CullMode = CULL_MODE_NONE},
                             .NumRenderTargets = 1,
                             .RTVFormats = {TEX_FORMAT_RGBA16_FLOAT},
                             .SmplDesc = {4}};
    info.pVS = vertex;
    info.pPS = pixel;
    RefCntAutoPtr<IPipelineState> pipeline;
    renderDevice()->CreateGraphicsPipelineState(info, &pipeline);
    auto texture = MakeTarget(8, 8, TEX_FORMAT_RGBA16_FLOAT, 4);
    ITextureView* view = TargetView(texture);
    context()->SetRenderTargets(1, &view, nullptr, RESOURCE_STATE_TRANSITION_MODE_TRANSITION);
    context()->SetPipelineState(pipeline);
    context()->Draw({.NumVertices = 3});
    return texture;
  }

  // One texel for each depth, with the stencil 1, 2, 3...; gives the packed words.
  RefCntAutoPtr<ITexture> Pack(const std::vector<float>& depths, uint32_t width, bool float24) {
    const auto depth = MakeTarget(width, 1, TEX_FORMAT_D32_FLOAT_S8X24_UINT);
    // Texels that get no depth of their own keep 0.125 and stencil 0. The tests look for that
    // value to see where the rest of a tile went.
    context()->ClearDepthStencil(TargetView(depth), CLEAR_DEPTH_FLAG | CLEAR_STENCIL_FLAG, 0.125f, 0,
                                 RESOURCE_STATE_TRANSITION_MODE_TRANSITION);
    // std::ssize is signed, and so is `x`, which can then go into the rectangle's signed position
    // without narrowing.
    for (int x = 0; x < std::ssize(depths); ++x) {
      blitter.FillDepthStencil(context(), TargetView(depth), {x, 0, 1, 1}, true, depths[x], true, x + 1);
    }
    return PackTexture(depth, float24);
  }

  // Packs the first row of a combined depth and stencil texture.
  RefCntAutoPtr<ITexture> PackTexture(ITexture* depth, bool float24) {
    RefCntAutoPtr<ITextureView> stencil;
    const bool isFloat = depth->GetDesc().Format == TEX_FORMAT_D32_FLOAT_S8X24_UINT;
    // The stencil plane needs a view of its own, in the typeless format that belongs to the depth
    // format. A format other than the 32-bit float one is taken to be D24S8.
    depth->CreateView({.Format = isFloat ? TEX_FORMAT_X32_TYPELESS_G8X24_UINT : TEX_FORMAT_X24_TYPELESS_G8_UINT},
                      &stencil);
    const BlitRect whole{0, 0, depth->GetDesc().Width, 1};
    auto packed = MakeTarget(whole.width, 1, TEX_FORMAT_RGBA8_UNORM);
    blitter.Blit(context(), ShaderView(depth), Kind::kDepthStencilPacked, whole, TargetView(packed), whole,
                 {.stencil = stencil, .float24Depth = float24});
    return packed;
  }

  // Gives the depths alone, without the stencil, and with the halves of each tile changed over.
  std::vector<float> Unpack(ITexture* packed, const BlitOptions& options) {
    const BlitRect whole{0, 0, packed->GetDesc().Width, 1};
    const auto depth = MakeTarget(whole.width, 1, TEX_FORMAT_D32_FLOAT_S8X24_UINT);
    blitter.Blit(context(), ShaderView(packed), Kind::kPackedToDepth, whole, TargetView(depth), whole, options);
    return Read<float>(depth).texels;
  }

  Blitter blitter;
};

// Both rectangles are 6x5, so each texel moves unfiltered and the expected colour is the gradient
// shifted by (3, 2). The colour factor applies to alpha too, and the depth kind repeats the red
// channel in all four.
TEST_F(BlitterTest, CopiesTexelForTexelBetweenRectangles) {
  const auto source = Paint(12, 10, Gradient);
  const BlitRect from{3, 2, 6, 5};
  const BlitRect to{7, 9, 6, 5};
  ExpectBlit(source, Kind::kColor, from, to, {}, [](float x, float y) { return Gradient(x + 3, y + 2); });
  ExpectBlit(source, Kind::kColor, from, to, {.swapRedBlue = true, .colorFactor = 0.25f}, [](float x, float y) {
    const Color c = Gradient(x + 3, y + 2);
    return Color{c[2] / 4, c[1] / 4, c[0] / 4, c[3] / 4};
  });
  ExpectBlit(source, Kind::kDepth, from, to, {}, [](float x, float) { return Color{x + 3, x + 3, x + 3, x + 3}; });
}

// 40 is held to 31.875, the largest value of a float with 7 mantissa and 3 exponent bits, and -1
// becomes 0, while 3 is in range and stays. Two bits of alpha allow only thirds, so 0.4 goes to
// 1/3 unless alphaTwoBits is off.
TEST_F(BlitterTest, BringsFloatTargetsIntoTheGuestsRange) {
  const auto source = Paint(2, 2, [](float, float) { return Color{40, -1, 3, 0.4f}; });
  const BlitRect rect{0, 0, 2, 2};
  for (const Kind kind : {Kind::kColor, Kind::kScaled, Kind::kBox}) {
    ExpectBlit(source, kind, rect, rect, {.float7e3Source = true}, [](float, float) {
      return Color{31.875f, 0, 3, 1 / 3.f};
    });
    ExpectBlit(source, kind, rect, rect, {.float7e3Source = true, .alphaTwoBits = false}, [](float, float) {
      return Color{31.875f, 0, 3, 0.4f};
    });
  }
}

TEST_F(BlitterTest, StretchesAndSwizzles) {
  const auto source = Paint(12, 10, Gradient);
  const BlitRect from{2, 1, 4, 6};
  const BlitRect to{3, 2, 8, 12};
  // The scale is 2, so a pixel's centre is halved to find its place in the source, and the last
  // 0.5 turns that centre back into an index. Pixel 0 lands at 2 + 0.25 - 0.5 = 1.75, so the
  // filter also reads texel 1, just outside the source rectangle.
  const auto stretched = [](float x, float y) {
    return Gradient(2 + (x + 0.5f) / 2 - 0.5f, 1 + (y + 0.5f) / 2 - 0.5f);
  };
  ExpectBlit(source, Kind::kScaled, from, to, {}, stretched, 0.02f);

  // Three bits for each output channel, red lowest: 0 to 3 pick a source channel, 4 gives zero and
  // 5 gives one.
  constexpr uint32_t kGreenRedZeroOne = 1 | 0 << 3 | 4 << 6 | 5 << 9;
  ExpectBlit(
      source, Kind::kScaled, from, to, {.swapRedBlue = true, .colorFactor = 2, .swizzle = kGreenRedZeroOne},
      [&](float x, float y) {
        // Shows the order of the steps. Red and blue change places first, so the swizzle's "red"
        // is the source's blue; the factor comes last and doubles even the constant one in alpha.
        return Color{2 * stretched(x, y)[1], 2 * stretched(x, y)[2], 0, 2};
      },
      0.04f);
  // Depth takes the nearest texel and is never blended, so pixels 0 and 1 both show column 2.
  ExpectBlit(source, Kind::kDepthScaled, from, to, {}, [](float x, float) {
    const float nearest = 2 + std::floor(x / 2);
    return Color{nearest, nearest, nearest, nearest};
  });
}

TEST_F(BlitterTest, BoxAveragesAllThatAPixelCovers) {
  // The fmod makes red jump from texel to texel, so that a filter which reads just a few of them
  // would miss the mean.
  const auto noise = [](float x, float y) { return Color{std::fmod(x * x * 7 + y * 13, 11.f), x, y * y, 1}; };
  ExpectBlit(
      Paint(20, 16, noise), Kind::kBox, {4, 4, 16, 12}, {1, 2, 4, 2}, {},
      [&](float x, float y) {
        Color mean{};
        // 16x12 texels go into 4x2 pixels, so each pixel covers 4 columns and 6 rows, 24 texels of
        // equal weight.
        for (int i = 0; i < 4 * 6; ++i) {
          for (int c = 0; c < 4; ++c) mean[c] += noise(4 + 4 * x + i % 4, 4 + 6 * y + i / 4)[c] / (4 * 6);
        }
        return mean;
      },
      0.05f);
}

TEST_F(BlitterTest, TakesOneSampleOrTheirMean) {
  const auto source = PaintSamples();
  const BlitRect from{2, 2, 4, 4};
  const BlitRect to{5, 5, 4, 4};
  // Without a chosen sample the colour is the mean: (1 + 2 + 3 + 4) / 4 = 2.5 in red and 25 in
  // green. The blue of x + 2 shows that the source rectangle starts at column 2.
  ExpectBlit(source, Kind::kColorMsaa, from, to, {.samples = 4}, [](float x, float) {
    return Color{2.5f, 25, x + 2, 1};
  });
  // Samples count from 0, so sample 2 holds 3 and 30.
  ExpectBlit(source, Kind::kColorMsaa, from, to, {.samples = 4, .sample = 2, .swapRedBlue = true}, [](float x, float) {
    return Color{x + 2, 30, 3, 1};
  });
  // Each sample is brought into range before the mean is taken. Green's 40 becomes 31.875 first;
  // clamping the mean instead would leave it at 25.
  ExpectBlit(source, Kind::kColorMsaa, from, to, {.samples = 4, .float7e3Source = true}, [](float x, float) {
    return Color{2.5f, (10 + 20 + 30 + 31.875f) / 4, x + 2, 1};
  });
  // Depth is not averaged: without a chosen sample it comes from sample 0.
  ExpectBlit(source, Kind::kDepthMsaa, from, to, {.samples = 4}, [](float, float) { return Color{1, 1, 1, 1}; });
  ExpectBlit(source, Kind::kDepthMsaa, from, to, {.samples = 4, .sample = 3}, [](float, float) {
    return Color{4, 4, 4, 4};
  });
}

TEST_F(BlitterTest, StretchesDepthIntoADepthTarget) {
  const auto source = Upload(2, 2, TEX_FORMAT_D32_FLOAT, std::vector{0.0f, 0.25f, 0.5f, 1.0f});
  const auto target = MakeTarget(4, 2, TEX_FORMAT_D32_FLOAT_S8X24_UINT);
  blitter.Blit(context(), ShaderView(source), Kind::kDepthToDepth, {0, 0, 2, 2}, TargetView(target), {0, 0, 4, 2});
  // Each source column fills two target columns unblended, so no value such as 0.125 appears
  // between 0 and 0.25.
  EXPECT_EQ(Read<float>(target).texels, (std::vector{0.0f, 0.0f, 0.25f, 0.25f, 0.5f, 0.5f, 1.0f, 1.0f}));
}

// The float form has 4 exponent and 20 mantissa bits. 0.375 is 1.5 x 2^-2, which gives exponent 13
// and half a mantissa, 0xD80000. The last two cases lie 1.5 and 0.5 steps above 0.25, ties that go
// to the even neighbours 2 and 0.
TEST_F(BlitterTest, PacksDepthAndGetsItBackWithTheTileHalvesSwapped) {
  struct Case {
    float depth;
    uint32_t unorm24;
    uint32_t float24;
  };
  const Case cases[] = {{0.0f, 0, 0},
                        {1.0f, 0xFFFFFF, 0xF00000},
                        {0.25f, 0x400000, 0xD00000},
                        {0.375f, 0x600000, 0xD80000},
                        {0x1p-16f, 0x000100, 0x040000},        // Denormal as 20e4.
                        {0x1.000018p-2f, 0x400006, 0xD00002},  // Halfway, and rounded to even.
                        {0x1.000008p-2f, 0x400002, 0xD00000}};
  std::vector<float> depths;
  for (const Case& each : cases) depths.push_back(each.depth);

  for (const bool float24 : {false, true}) {
    // 80 texels are one whole tile. The seven depths lie at its start, and the rest holds the
    // background of 0.125.
    const auto packed = Pack(depths, 80, float24);
    const auto words = Read<uint32_t>(packed);
    const std::vector<float> unpacked = Unpack(packed, {.float24Depth = float24});
    for (uint32_t x = 0; x < depths.size(); ++x) {
      // The depth takes the upper 24 bits and the stencil the low byte.
      EXPECT_EQ(words.At(x, 0), (float24 ? cases[x].float24 : cases[x].unorm24) << 8 | (x + 1)) << depths[x];
      // The word at x comes back at 40 + x, and the background from the other half lands at x. The
      // float error grows with the depth, so its tolerance does as well; a depth of 0 must come
      // back exactly.
      EXPECT_NEAR(unpacked[40 + x], depths[x], float24 ? depths[x] * 0x1p-20f : kDepthStep);
      EXPECT_NEAR(unpacked[x], 0.125f, kDepthStep);
    }
  }
}

TEST_F(BlitterTest, TilesGrowWithTheRenderScale) {
  // At a tile scale of 2 a tile is 160 wide and its half 80, so the first two words move to 80 and
  // 81. The count proves that the second tile of the 320 gained nothing.
  const std::vector<float> unpacked = Unpack(Pack({0.5f, 0.75f}, 320, false), {.tileScale = 2});
  EXPECT_NEAR(unpacked[80], 0.5f, kDepthStep);
  EXPECT_NEAR(unpacked[81], 0.75f, kDepthStep);
  EXPECT_EQ(std::ranges::count_if(unpacked, [](float depth) { return depth > 0.2f; }), 2);
}

TEST_F(BlitterTest, FillsOnlyWhatIsAskedFor) {
  const auto color = Upload(4, 1, TEX_FORMAT_RGBA8_UNORM, std::vector<uint32_t>(4, 7));
  // The rectangle runs from column -1 to 1 and is five rows high; cut to the target, it covers
  // columns 0 and 1. The blue of 0.2 is 51, or 0x33.
  blitter.FillColor(context(), TargetView(color), {-1, 0, 3, 5}, {1, 0, 0.2f, 1});
  EXPECT_THAT(Read<uint32_t>(color).texels, testing::ElementsAre(0xFF3300FF, 0xFF3300FF, 7, 7));

  const auto depth = MakeTarget(4, 1, TEX_FORMAT_D24_UNORM_S8_UINT);
  blitter.FillDepthStencil(context(), TargetView(depth), {0, 0, 4, 1}, true, 1, true, 0x11);
  // The flags for depth and stencil work apart. Texel 1 gets a new depth and keeps stencil 0x11,
  // texel 2 the reverse, and texel 3 changes in neither.
  blitter.FillDepthStencil(context(), TargetView(depth), {1, 0, 1, 1}, true, 0, false, 0x22);
  blitter.FillDepthStencil(context(), TargetView(depth), {2, 0, 1, 1}, false, 0, true, 0x33);
  blitter.FillDepthStencil(context(), TargetView(depth), {3, 0, 1, 1}, false, 0, false, 0x44);
  EXPECT_THAT(Read<uint32_t>(PackTexture(depth, false)).texels,
              testing::ElementsAre(0xFFFFFF11, 0x11, 0xFFFFFF33, 0xFFFFFF11));

  const auto withoutStencil = Upload(1, 1, TEX_FORMAT_D32_FLOAT, std::vector{0.5f});
  // The format has no stencil plane, so the fill finds nothing to do and the depth must survive.
  blitter.FillDepthStencil(context(), TargetView(withoutStencil), {0, 0, 1, 1}, false, 1, true, 1);
  EXPECT_EQ(Read<float>(withoutStencil).At(0, 0), 0.5f);
}

TEST_F(BlitterTest, LeavesOutWhatItCannotDraw) {
  const auto source = Paint(4, 4, Gradient);
  const BlitRect rect{0, 0, 4, 4};
  const auto untouched = [](float, float) { return kBackground; };
  // An empty rectangle, a gamma blit whose options name no ramp and a packing blit without its
  // stencil view are all skipped without a warning.
  ExpectBlit(source, Kind::kColor, rect, {0, 0, 0, 4}, {}, untouched);
  ExpectBlit(source, Kind::kGamma, rect, rect, {}, untouched);
  ExpectBlit(source, Kind::kDepthStencilPacked, rect, rect, {}, untouched);
  EXPECT_EQ(log.Text(rex::LogLevel::Warning), "");

  // A depth output does not fit the colour target, so no pipeline can be made. The second try must
  // neither log nor create again, which is why one message and one validation complaint are
  // expected for two blits.
  ExpectBlit(source, Kind::kDepthToDepth, rect, rect, {}, untouched);
  ExpectBlit(source, Kind::kDepthToDepth, rect, rect, {}, untouched);
  EXPECT_EQ(log.Count("[lumabridge] blit: no pipeline for source 7 and target format 2"), 1);
  EXPECT_EQ(validation.TakeComplaints().size(), 1u);
}

}  // namespace
}  // namespace lumabridge
