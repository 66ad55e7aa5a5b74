/*
 * Checks how a resolved front buffer reaches the window: where it is placed, how its channels are
 * swizzled and how the gamma ramp alters it. A test clears a colour surface, resolves it to a
 * texture and presents that texture's fetch constant. Present looks the fetch up among the host's
 * resolved textures, so the resolve has to come first.
 */
#include "lumabridge/src/executor/front_buffer.h"

#include <rex/system/graphics_system.h>

#include "tests/lumabridge/executor/stage_test.h"
#include "tests/support/scoped_flag.h"

namespace lumabridge::renderer {
namespace {

// A display that shows red at half its strength.
struct DimRedDisplay : rex::system::IGraphicsSystem {
  bool QueryGammaRamp(rex::system::GammaRamp* ramp) override {
    *ramp = {};
    // Each entry packs three 10-bit levels, red highest and blue lowest. Entry 255 holds 511 for
    // red and 1023 for green and blue.
    for (uint32_t i = 0; i < 256; ++i)
      ramp->table[i] = (i * 1023 / 510) << 20 | (i * 1023 / 255) << 10 | i * 1023 / 255;
    return true;
  }
};

class FrontBufferTest : public StageTest {
 protected:
  test::Image<uint32_t> Present(Extent window, const xenos::TextureFetch& frontBuffer) {
    const auto image = MakeTarget(window.width, window.height, Diligent::TEX_FORMAT_RGBA8_UNORM);
    const PresentArgs args = FindFrontBuffer(MakeCommand(CommandKind::Present, frontBuffer), host->resolvedTextures);
    DrawFrontBuffer(context(), host->post, args, test::TargetView(image));
    return Read<uint32_t>(image);
  }
};

TEST(Letterbox, FitsOneSideExactlyAndCentresTheOther) {
  const auto fit = [](Extent picture, Extent window) {
    const BlitRect rect = Letterbox(picture, window);
    return std::array<int64_t, 4>{rect.x, rect.y, rect.width, rect.height};
  };
  EXPECT_EQ(fit({1280, 720}, {1920, 1200}), (std::array<int64_t, 4>{0, 60, 1920, 1080}));
  EXPECT_EQ(fit({1280, 720}, {2560, 1080}), (std::array<int64_t, 4>{320, 0, 1920, 1080}));
  // Height is the limiting side throughout, as a 4000-wide window would need 2250 rows to reverse
  // that. Rounding must not cost a row.
  for (uint32_t height = 1; height < 2000; ++height) ASSERT_EQ(fit({1280, 720}, {4000, height})[3], height);
}

TEST_F(FrontBufferTest, IsShownWholeAndSwizzledBetweenBlackBars) {
  Start(2);
  clears->ExecuteClear(ColorClear(ColorSurface(), kRed));
  clears->ExecuteClear(ColorClear(ColorSurface(), kGreen, GuestRect{150, 80, 160, 90}));
  resolves->ExecuteResolve(Resolve(ColorSurface()));
  xenos::TextureFetch frontBuffer = Texture();
  frontBuffer.swizzle = xenos::MakeSwizzle("BGR1");

  // The 160 by 90 picture leaves 10 spare rows, so it fills rows 5 to 94. Red comes out blue
  // through the swizzle.
  const auto image = Present({160, 100}, frontBuffer);
  EXPECT_EQ(image.At(0, 4), kBlack);
  EXPECT_EQ(image.At(0, 5), kBlue);
  EXPECT_EQ(image.At(159, 94), kGreen);
  EXPECT_EQ(image.At(159, 95), kBlack);

  // Nothing was resolved to this address, so even the middle of the window is black.
  EXPECT_EQ(Present({160, 100}, Texture(kOutput, xenos::TextureFormat::k_8_8_8_8, 0x900000)).At(80, 50), kBlack);
}

TEST_F(FrontBufferTest, GoesThroughTheGammaRampAlikeInOnePassAndInThree) {
  Start();
  DimRedDisplay display;
  ASSERT_TRUE(host->post.gamma.Initialize(renderDevice(), &display));
  clears->ExecuteClear(ColorClear(ColorSurface(), 0xFFC81020));
  resolves->ExecuteResolve(Resolve(ColorSurface()));
  xenos::TextureFetch frontBuffer = Texture();
  frontBuffer.swizzle = xenos::MakeSwizzle("BGR1");

  for (const char* onePass : {"true", "false"}) {
    const test::ScopedFlag flag("lumabridge_present_one_pass", onePass);
    // The ramp applies after the swizzle: 0xC8 moves from blue to red and is then halved to 0x64,
    // while 0x10 and 0x20 pass unchanged.
    EXPECT_EQ(Present(kOutput, frontBuffer).At(3, 3), 0xFF201064) << onePass;
  }
}

}  // namespace
}  // namespace lumabridge::renderer
