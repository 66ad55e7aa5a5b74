/*
 * Runs the post-processing passes on synthetic pictures of at most 64x64 and measures what they
 * are for: smoother edges, sharper upscaling, darker corners, counted pixels. Exact output depends
 * on each filter, so most tests compare an error or a contrast with a simpler reference instead of
 * fixed pixels. PassTest supplies a blitter and grey test pictures. AmbientOcclusionTest adds a
 * scene described by its depth alone. Areas that a pass should leave alone are checked too,
 * exactly or within a small tolerance.
 */
#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>

#include "lumabridge/src/post/ambient_occlusion.h"
#include "lumabridge/src/post/antialiasing.h"
#include "lumabridge/src/post/occlusion_queries.h"
#include "lumabridge/src/post/scaling.h"
#include "tests/support/gpu/gpu_test.h"

namespace lumabridge {
namespace {

using namespace Diligent;
using test::ShaderView;
using test::TargetView;
using Picture = test::Image<uint32_t>;

constexpr uint32_t kSide = 64;
constexpr Extent kSquare{kSide, kSide};

// Copies the level into red, green and blue: 120 gives 0xFF787878. The level must lie within 0 to
// 255, or it would spill into the next channel.
uint32_t Grey(int level) { return 0xFF000000 | level * 0x010101; }
int Level(const Picture& picture, uint32_t x, uint32_t y) { return picture.At(x, y) & 0xFF; }

class PassTest : public test::GpuTest {
 protected:
  void SetUp() override {
    GpuTest::SetUp();
    ASSERT_TRUE(blitter.Initialize(renderDevice())) << log.Text();
  }

  // `levelAt` takes a pixel's centre.
  RefCntAutoPtr<ITexture> Paint(Extent size, auto levelAt) {
    std::vector<uint32_t> texels;
    for (uint32_t i = 0; i < size.width * size.height; ++i) {
      texels.push_back(Grey(levelAt(i % size.width + 0.5, i / size.width + 0.5)));
    }
    return Upload(size.width, size.height, TEX_FORMAT_RGBA8_UNORM, texels);
  }
  RefCntAutoPtr<ITexture> Flat(Extent size, int level) {
    return Paint(size, [=](double, double) { return level; });
  }

  Blitter blitter;
};

int SlantedEdge(double x, double y) { return y > 20 + 0.3 * x ? 220 : 30; }

// The ideal picture to compare with: the mean of 16x16 points in the pixel, and so the share of it
// that lies on each side of the edge.
double Supersampled(uint32_t x, uint32_t y) {
  double sum = 0;
  for (int i = 0; i < 256; ++i) sum += SlantedEdge(x + (i % 16 + 0.5) / 16, y + (i / 16 + 0.5) / 16);
  return sum / 256;
}

double SquaredError(const Picture& picture) {
  double sum = 0;
  for (uint32_t y = 0; y < kSide; ++y) {
    for (uint32_t x = 0; x < kSide; ++x) sum += std::pow(Level(picture, x, y) - Supersampled(x, y), 2);
  }
  return sum;
}

TEST_F(PassTest, AntialiasingSmoothsASlantedEdgeAndLeavesFlatAreas) {
  // FXAA blurs over more than this edge's steps are long, and gains far less than SMAA.
  for (const auto& [word, errorLeft] : {std::pair{"smaa", 0.6}, {"fxaa", 0.95}}) {
    SCOPED_TRACE(word);
    Antialiasing pass;
    ASSERT_TRUE(pass.Initialize(renderDevice(), Antialiasing::ParseMode(word))) << log.Text();
    const auto image = Paint(kSquare, SlantedEdge);
    const Picture before = Read<uint32_t>(image);
    pass.Apply(context(), TargetView(image));
    const Picture after = Read<uint32_t>(image);

    // The pass works in place, so the error is taken from copies read before and after, each
    // against the ideal picture.
    EXPECT_LT(SquaredError(after), errorLeft * SquaredError(before));
    for (uint32_t x = 0; x < kSide; ++x) {
      // The edge runs from y = 20 at the left to about 39 at the right, so these four rows are
      // flat and must stay bit for bit the same.
      for (const uint32_t y : {0, 16, 44, 63}) ASSERT_EQ(after.At(x, y), before.At(x, y));
    }
  }
}

TEST(ScalingSteps, GrowEvenlyAndAtMostDouble) {
  using Sizes = std::vector<Extent>;
  EXPECT_EQ(Scaling::PassSizes({1280, 720}, {2560, 1440}), (Sizes{{2560, 1440}}));
  // A factor of 6 needs three passes, since two doublings reach only 4. Each grows by the cube
  // root of 6, about 1.817, so 640 becomes 1163, then 2113, then 3840.
  EXPECT_EQ(Scaling::PassSizes({640, 360}, {3840, 2160}), (Sizes{{1163, 654}, {2113, 1189}, {3840, 2160}}));
  // The height would shrink by one row, and so there are no passes even though the width doubles.
  EXPECT_EQ(Scaling::PassSizes({640, 360}, {1280, 359}), Sizes{});
}

TEST_F(PassTest, EachScalerFillsExactlyItsRectangleAndKeepsAFlatColour) {
  struct Case {
    uint32_t side;
    const char* passes;  // None when the copy is left to the caller.
  };
  // The input is 16x16, so a side of 15 shrinks, 16 keeps the size, 32 is one doubling and 50
  // takes two passes. FSR without sharpening has nothing to do at 16 and leaves the copy to the
  // caller.
  const std::tuple<const char*, float, std::vector<Case>> filters[] = {
      {"bilinear", 0.5f, {{16, ": CAS"}, {32, ": CAS, scaling"}, {33, ": bilinear, then CAS"}}},
      {"fsr", -1, {{15, nullptr}, {32, ": 1 EASU pass, RCAS"}, {50, ": 2 EASU passes, RCAS"}}},
      {"fsr", 0, {{16, nullptr}, {50, ": 2 EASU passes"}}},
      {"nis", -1, {{15, nullptr}, {16, ": NVSharpen"}, {50, ": 2 NVScaler passes"}}}};
  const auto input = Flat({16, 16}, 120);
  for (const auto& [word, sharpness, cases] : filters) {
    Scaling scaler;
    ASSERT_TRUE(scaler.Initialize(renderDevice(), Scaling::ParseFilter(word), sharpness, "test")) << log.Text();
    for (const auto& [side, passes] : cases) {
      SCOPED_TRACE(fmt::format("{} into {}", word, side));
      const auto target = Flat(kSquare, 7);
      // Emptied so that the message found below comes from this Apply.
      log.Clear();
      ASSERT_EQ(scaler.Apply(context(), blitter, ShaderView(input), {16, 16}, TargetView(target), {5, 9, side, side}),
                passes != nullptr);
      if (!passes) continue;
      // The newline pins the end of the message; without it ": 2 EASU passes" would also match the
      // line that goes on with ", RCAS".
      EXPECT_THAT(log.Text(), testing::HasSubstr(std::string(passes) + '\n'));
      const Picture picture = Read<uint32_t>(target);
      for (uint32_t i = 0; i < kSide * kSide; ++i) {
        const uint32_t x = i % kSide, y = i / kSide;
        // Unsigned, so columns left of 5 and rows above 9 wrap to huge numbers and count as
        // outside, where the 7 must remain.
        ASSERT_NEAR(Level(picture, x, y), x - 5 < side && y - 9 < side ? 120 : 7, 1) << x << ", " << y;
      }
    }
  }
}

TEST_F(PassTest, FsrAndNisGiveASharperEdgeThanBilinear) {
  constexpr Extent kSmall{32, 32};
  const auto input = Paint(kSmall, [](double x, double) { return x < 15 ? 60 : x < 16 ? 90 : 180; });
  const auto target = Flat(kSquare, 0);
  // The largest rise between neighbouring pixels along row 32, used as the measure of sharpness.
  const auto steepestStep = [&] {
    const Picture picture = Read<uint32_t>(target);
    int step = 0;
    for (uint32_t x = 1; x < kSide; ++x) step = std::max(step, Level(picture, x, 32) - Level(picture, x - 1, 32));
    return step;
  };
  blitter.Blit(context(), ShaderView(input), Blitter::Kind::kScaled, WholeRect(kSmall), TargetView(target),
               WholeRect(kSquare));
  // Has to be measured before the scalers draw over the same target. Bilinear spreads the step
  // from 90 to 180 over two pixels, about 45 for each.
  const int bilinear = steepestStep();

  for (const char* word : {"fsr", "nis"}) {
    Scaling scaler;
    ASSERT_TRUE(scaler.Initialize(renderDevice(), Scaling::ParseFilter(word), -1, "test"));
    ASSERT_TRUE(scaler.Apply(context(), blitter, ShaderView(input), kSmall, TargetView(target), WholeRect(kSquare)));
    EXPECT_GT(steepestStep(), bilinear * 1.1) << word;
  }
}

// The view looks into a right-angled corner that runs down its middle, 10 units away.
class AmbientOcclusionTest : public PassTest {
 protected:
  static constexpr int kSurface = 100;
  static constexpr float kTan = 0.5f;
  // Normalised depth is 1 - 1 / distance.
  static constexpr ViewCamera kCamera{
      .depthScale = 1, .depthOffset = 1, .tanX = kTan, .tanY = kTan, .nearPlane = 1, .farPlane = 1000};

  // The mean level in the corner and on the open wall, after `light` was added by a translucent draw.
  std::pair<double, double> Shade(AmbientOcclusion& pass, int light = 0, bool keepSurfaces = false) {
    std::vector<float> depths;
    for (uint32_t i = 0; i < kSide * kSide; ++i) {
      // The tangent of the viewing angle, 0 at the middle and almost 0.5 at the sides. The walls
      // follow z + |x| = 10 with |x| = z * slope, so 1 / z is (1 + slope) / 10.
      const float slope = kTan * std::abs((i % kSide + 0.5f) / kSide * 2 - 1);
      depths.push_back(1 - (1 + slope) / 10);
    }
    const auto depth = Upload(kSide, kSide, TEX_FORMAT_R32_FLOAT, depths);
    const auto surface = Flat(kSquare, kSurface);
    // The light is already in the colour, as it would be after a translucent draw, while `surface`
    // stays without it.
    const auto color = Flat(kSquare, kSurface + light);
    const auto targets = pass.TargetsFor(kSquare);
    // Must run before Apply, which is told through surfacesKept that the picture without the light
    // is available.
    if (keepSurfaces) pass.KeepSurfaces(context(), *targets, {nullptr, ShaderView(surface), ShaderView(depth)}, true);
    pass.Apply(context(), *targets, {TargetView(color), ShaderView(color), ShaderView(depth)},
               {.view = {kCamera}, .surfacesKept = keepSurfaces});

    const Picture picture = Read<uint32_t>(color);
    // The mean over the 32 middle rows, away from the top and bottom borders. Column 30 lies next
    // to the corner at 32, and column 12 lies out on the left wall.
    const auto column = [&](uint32_t x) {
      double sum = 0;
      for (uint32_t y = 16; y < 48; ++y) sum += Level(picture, x, y);
      return sum / 32;
    };
    return {column(30), column(12)};
  }
};

TEST_F(AmbientOcclusionTest, DarkensAnInsideCornerAndNotAnOpenPlane) {
  const std::pair<const char*, bool> modes[] = {
      {"low", false}, {"medium", false}, {"high", false}, {"ultra", false}, {"high", true}};
  for (const auto& [word, half] : modes) {
    SCOPED_TRACE(fmt::format("{}, half {}", word, half));
    AmbientOcclusion pass;
    ASSERT_TRUE(pass.Initialize(renderDevice(), {.quality = AmbientOcclusion::ParseQuality(word),
                                                 .radius = 1.5f,
                                                 .halfResolution = half,
                                                 .denoisePasses = half ? 4 : 0}))
        << log.Text();
    const auto [corner, wall] = Shade(pass);
    // The corner must lose over a tenth of its level, while the open wall may lose less than 4 in
    // 100.
    EXPECT_LT(corner, 0.9 * kSurface);
    EXPECT_GT(wall, 0.96 * kSurface);
  }
}

TEST_F(AmbientOcclusionTest, SparesTranslucentLight) {
  constexpr int kLight = 100;
  AmbientOcclusion pass;
  ASSERT_TRUE(pass.Initialize(renderDevice(), {.quality = AmbientOcclusion::Quality::kHigh, .radius = 1.5f}));
  const double unlit = Shade(pass).first;
  // With the surfaces kept, just the surface is darkened and the light comes through in full: an
  // unlit 85 would give about 185.
  EXPECT_NEAR(Shade(pass, kLight, /*keepSurfaces=*/true).first, unlit + kLight, 1.5);
  // Without them the light is darkened along with the surface, so the same corner must fall short
  // by more than 8.
  EXPECT_LT(Shade(pass, kLight).first, unlit + kLight - 8);
}

TEST_F(PassTest, AnOcclusionQueryCountsTheVisibleHalfOfAQuad) {
  constexpr auto kTransition = RESOURCE_STATE_TRANSITION_MODE_TRANSITION;
  const auto vertex = MakeShader(renderDevice(), GlslStage::kVertex, R"(#version 450
      void main() { gl_Position = vec4(vec2((gl_VertexIndex << 1) & 2, gl_VertexIndex & 2) * 2.0 - 1.0, 0.5, 1); })",
                                 "quad");
  // An empty shader is enough, as there is no colour target and the query counts the samples that
  // pass the depth test.
  const auto pixel = MakeShader(renderDevice(), GlslStage::kFragment, "#version 450\nvoid main() {}", "quad");
  GraphicsPipelineStateCreateInfo info;
  info.PSODesc.Name = "quad";
  info.pVS = vertex;
  info.pPS = pixel;
  info.GraphicsPipeline.DSVFormat = TEX_FORMAT_D32_FLOAT;
  info.GraphicsPipeline.RasterizerDesc = {.CullMode = CULL_MODE_NONE, .ScissorEnable = true};
  // Depth must not be written, or the first draw would leave 0.5 behind and the later ones would
  // fail the test against it.
  info.GraphicsPipeline.DepthStencilDesc = {.DepthEnable = true, .DepthWriteEnable = false};
  RefCntAutoPtr<IPipelineState> pipeline;
  renderDevice()->CreateGraphicsPipelineState(info, &pipeline);
  ASSERT_TRUE(pipeline);

  const auto depth = MakeTarget(kSide, kSide, TEX_FORMAT_D32_FLOAT);
  blitter.FillDepthStencil(context(), TargetView(depth), WholeRect(kSquare), true, 1, false, 0);
  // The left half is nearer than the quad's 0.5 and hides it; the right half stays at 1.
  blitter.FillDepthStencil(context(), TargetView(depth), {0, 0, 32, kSide}, true, 0.1f, false, 0);
  const auto drawQuad = [&] {
    context()->SetRenderTargets(0, nullptr, TargetView(depth), kTransition);
    // The scissor covers columns 22 to 41 and 30 rows. Columns 22 to 31 are hidden, which leaves
    // 10 x 30 = 300 pixels, or 75 with a divisor of 4.
    ConfineDrawsTo(context(), {22, 10, 20, 30});
    context()->SetPipelineState(pipeline);
    context()->Draw({.NumVertices = 3});
  };

  OcclusionQueries queries;
  ASSERT_TRUE(queries.Initialize(renderDevice()));
  queries.Begin(context(), 1);  // Never ended, and so never counted.
  drawQuad();
  for (const uint32_t divisor : {1, 4}) {
    queries.Begin(context(), divisor);
    drawQuad();
    queries.End(context(), /*key=*/divisor);
  }
  // The GPU has to finish first, so that the results are there when Collect asks for them.
  context()->WaitForIdle();
  queries.Collect();

  // Key 9 was never used. It must still be answered, with 0, and the count starts at 1 to show
  // that Answer writes it; the statistics then list that one answer as having no result.
  for (const auto& [key, expected] : {std::pair{1u, 300u}, {4u, 75u}, {9u, 0u}}) {
    uint64_t count = 1;
    EXPECT_TRUE(OcclusionQueries::Answer(&queries, key, &count));
    EXPECT_EQ(count, expected);
  }
  EXPECT_EQ(queries.TakeStatistics().answeredWithoutResult, 1u);
}

}  // namespace
}  // namespace lumabridge
