/*
 * Checks that the guest's gamma ramp is applied to a front buffer and that changes to the ramp are
 * followed. A front buffer of 1024 texels runs through the ten-bit levels, and a fake graphics
 * system supplies a ramp with a different curve for each channel. ExpectRamp sends that buffer
 * along both routes, into DisplayGamma's own texture and straight into a window, and compares the
 * two with each other and with a ramp worked out on the CPU. Initialize has to succeed first; if
 * it fails, later calls decline as well.
 */
#include "lumabridge/src/post/display_gamma.h"

#include "tests/support/gpu/gpu_test.h"

namespace lumabridge {
namespace {

using namespace Diligent;
using rex::system::GammaRamp;
using test::ShaderView;

constexpr uint32_t k8888 = 6;
constexpr uint32_t k2101010 = 7;
constexpr uint32_t k2101010As16161616 = 54;
constexpr uint32_t kIdentity = BlitOptions::kIdentitySwizzle;
// Red takes source channel 2 and blue takes channel 0; green and alpha stay in place.
constexpr uint32_t kBlueFirst = 2 | 1 << 3 | 0 << 6 | 3 << 9;
constexpr uint32_t kLevels = 1024;

// Packs a table entry with red in the top ten bits, then green, then blue. Each piecewise segment
// holds its base in the low 16 bits and its rise in the high 16. The curves differ between the
// channels, so a mix-up would show.
struct Graphics : rex::system::IGraphicsSystem {
  Graphics() {
    for (uint32_t i = 0; i < 256; ++i) ramp.table[i] = (i * i * 1023 / (255 * 255)) << 20 | (1023 - 4 * i) << 10 | i;
    for (uint32_t i = 0; i < 128; ++i)
      ramp.piecewiseLinear[i] = {512 * i | 512 << 16, 4 * i * i | (8 * i) << 16, 65472 | 64 << 16};
  }
  // On failure the caller's ramp is left untouched.
  bool QueryGammaRamp(GammaRamp* result) override {
    if (answers) *result = ramp;
    return answers;
  }

  GammaRamp ramp{};
  bool answers = true;
};

class DisplayGammaTest : public test::GpuTest {
 protected:
  void SetUp() override {
    GpuTest::SetUp();
    ASSERT_TRUE(blitter.Initialize(renderDevice()));
    // Red rises through every level, green falls, blue runs twice; alpha is 0.
    std::vector<uint32_t> texels;
    for (uint32_t x = 0; x < kLevels; ++x) texels.push_back(Level(x, 0) | Level(x, 1) << 10 | Level(x, 2) << 20);
    front = Upload(kLevels, 1, TEX_FORMAT_RGB10A2_UNORM, texels);
  }

  static uint32_t Level(uint32_t x, int channel) { return std::array{x, 1023 - x, 2 * x % kLevels}[channel]; }

  // The table has 256 entries, so the ten-bit level is first rounded to eight bits: level 2 goes
  // to entry 0 and level 3 to entry 1. Other formats use 128 segments of 8 levels. Red at level 20
  // lies halfway through segment 2: (1024 + 0.5 x 512) / 65472, about 0.0196. The last segments
  // pass 65472, hence the cap at 1.
  double Expected(uint32_t format, uint32_t level, int channel) const {
    if (format == k8888)
      return (graphics.ramp.table[std::lround(level * 255.0 / 1023)] >> (20 - 10 * channel) & 1023) / 1023.0;
    const uint32_t segment = graphics.ramp.piecewiseLinear[level / 8][channel];
    return std::min(((segment & 0xFFFF) + (level % 8) / 8.0 * (segment >> 16)) / 65472, 1.0);
  }

  ITextureView* Apply(uint32_t format, uint32_t width = kLevels, uint32_t swizzle = kIdentity) {
    return gamma.Apply(context(), blitter, ShaderView(front), width, 1, format, swizzle);
  }

  void ExpectRamp(uint32_t format, uint32_t swizzle) {
    const auto window = MakeTarget(kLevels, 1, TEX_FORMAT_RGBA32_FLOAT);
    ASSERT_TRUE(gamma.ApplyToWindow(context(), blitter, ShaderView(front), kLevels, 1, format, swizzle,
                                    test::TargetView(window)));
    const auto direct = Read<std::array<float, 4>>(window);
    const auto halves = Read<std::array<uint16_t, 4>>(Apply(format, kLevels, swizzle)->GetTexture());
    for (uint32_t x = 0; x < kLevels; ++x) {
      for (int channel = 0; channel < 4; ++channel) {
        // The swizzle picks the source level first, and the ramp of the output channel is applied
        // after it. Alpha is 1 although the source holds 0.
        const double expected = channel == 3 ? 1 : Expected(format, Level(x, swizzle >> 3 * channel & 7), channel);
        // Half floats have about 11 significant bits, so the error allowed grows with the value.
        // The small constant serves expected values of 0.
        ASSERT_NEAR(test::HalfToFloat(halves.At(x, 0)[channel]), expected, expected / 1024 + 1e-7)
            << x << " " << channel;
        ASSERT_EQ(direct.At(x, 0)[channel], test::HalfToFloat(halves.At(x, 0)[channel])) << x << " " << channel;
      }
    }
  }

  Graphics graphics;
  Blitter blitter;
  DisplayGamma gamma;
  RefCntAutoPtr<ITexture> front;
};

TEST_F(DisplayGammaTest, BothRoutesGiveTheRampThatTheFormatTakes) {
  ASSERT_TRUE(gamma.Initialize(renderDevice(), &graphics));
  ExpectRamp(k8888, kIdentity);
  ExpectRamp(k8888, kBlueFirst);
  ExpectRamp(k2101010, kIdentity);
  ExpectRamp(k2101010As16161616, kBlueFirst);
  EXPECT_EQ(log.Count("front buffer format 6 (1024x1): presented through the 256-entry gamma table"), 1);
  // Formats 7 and 54 each report once, while the two runs of format 6 share one message.
  EXPECT_EQ(log.Count("presented through the piecewise linear gamma ramp"), 2);
  EXPECT_EQ(log.Count("[lumabridge] display gamma ramp at its default (version 0); red at 0, 32, 64, 128, 192, 255 of "
                      "255, out of 1023: table 0 16 64 257 579 1023, piecewise linear 0 128 257 514 770 1023"),
            1);
  // A front buffer of another size gets an output of that size.
  EXPECT_EQ(Apply(k8888, 16)->GetTexture()->GetDesc().Width, 16u);
}

TEST_F(DisplayGammaTest, FollowsTheRampOnlyWhenItsCurvesChange) {
  ASSERT_TRUE(gamma.Initialize(renderDevice(), &graphics));
  ASSERT_TRUE(Apply(k8888));
  // A new version number with the same curves must not be reported again.
  graphics.ramp.version = 1;
  ASSERT_TRUE(Apply(k8888));
  EXPECT_EQ(log.Count("display gamma ramp"), 1);

  // The high half is zero, so green stays flat at 30000 through segment 5, levels 40 to 47.
  graphics.ramp.piecewiseLinear[5][1] = 30000;
  graphics.ramp.version = 2;
  ExpectRamp(k2101010, kIdentity);
  // Red is full and the other two channels are 0 in this entry.
  graphics.ramp.table[200] = 0x3FF00000;
  graphics.ramp.version = 3;
  ExpectRamp(k8888, kIdentity);
  EXPECT_EQ(log.Count("display gamma ramp written by the guest"), 2);

  // When the system stops answering, the last ramp read stays in use.
  graphics.answers = false;
  ExpectRamp(k8888, kIdentity);
}

TEST_F(DisplayGammaTest, DeclinesForGoodWithoutARamp) {
  graphics.answers = false;
  EXPECT_FALSE(gamma.Initialize(renderDevice(), &graphics));
  EXPECT_EQ(log.Count("does not report the display gamma ramp (SDK patch 0004 missing)"), 1);
  // The system answers again, but the failed Initialize is final: neither route draws.
  graphics.answers = true;
  EXPECT_EQ(Apply(k8888), nullptr);
  EXPECT_FALSE(
      gamma.ApplyToWindow(context(), blitter, ShaderView(front), 1, 1, k8888, kIdentity, test::TargetView(front)));
}

}  // namespace
}  // namespace lumabridge
