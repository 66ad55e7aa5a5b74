/*
 * Paints small overlay frames onto a black target and checks pixels. AddQuad appends vertices,
 * indices and a draw to the frame, and Paint draws it and reads the result. The target is twice
 * the frame's size, so coordinates and scissors are doubled on the way. A test may call Paint
 * again with a larger frame, which the same painter must then take.
 */
#include "lumabridge/src/post/overlay_painter.h"

#include "tests/support/gpu/gpu_test.h"

namespace lumabridge {
namespace {

constexpr uint32_t kBackground = 0xFF000000;

class OverlayPainterTest : public test::GpuTest {
 protected:
  // Covers the frame's space.
  OverlayFrame::Draw& AddQuad(uint32_t color) {
    // Records the sizes before anything is appended, so the draw starts at its own indices, and
    // its vertex numbers 0 to 3 count from baseVertex.
    const OverlayFrame::Draw draw{.firstIndex = static_cast<uint32_t>(frame.indices.size()),
                                  .indexCount = 6,
                                  .baseVertex = static_cast<int32_t>(frame.vertices.size())};
    for (const float v : {0.0f, 1.0f}) {
      for (const float u : {0.0f, 1.0f}) frame.vertices.push_back({u * frame.width, v * frame.height, u, v, color});
    }
    frame.indices.insert(frame.indices.end(), {0, 1, 2, 2, 1, 3});
    // The reference points into frame.draws and may dangle after the next AddQuad, so use it at
    // once.
    return frame.draws.emplace_back(draw);
  }

  test::Image<uint32_t> Paint() {
    // Initialises once; a second Paint reuses the painter together with its buffers.
    EXPECT_TRUE(painter.Ready() || painter.Initialize(renderDevice(), Diligent::TEX_FORMAT_RGBA8_UNORM));
    const auto target = Upload(64, 32, Diligent::TEX_FORMAT_RGBA8_UNORM, std::vector(64 * 32, kBackground));
    painter.DrawFrame(context(), test::TargetView(target), 64, 32, frame);
    return Read<uint32_t>(target);
  }

  OverlayFrame frame{.width = 32, .height = 16};
  OverlayPainter painter;
};

TEST_F(OverlayPainterTest, BlendsWithinTheScissorRoundedOutwards) {
  const auto clip = [](OverlayFrame::Draw& draw, float left, float top, float right, float bottom) {
    draw.scissor = true;
    std::tie(draw.left, draw.top, draw.right, draw.bottom) = std::tie(left, top, right, bottom);
  };
  // Doubled, the edges are 20.4, 11.4, 40.2 and 16, which round outwards to columns 20 to 40 and
  // rows 11 to 15. Red at alpha 0x33 over black leaves 0x33.
  clip(AddQuad(0x330000FF), 10.2f, 5.7f, 20.1f, 8.0f);
  // Lies wholly to the right of the frame, which is 32 wide, so nothing is drawn.
  clip(AddQuad(0xFFFFFFFF), 40, 0, 50, 16);
  // A scissor edge that is not a number must also leave the draw out.
  clip(AddQuad(0xFFFFFFFF), 0, 0, std::numeric_limits<float>::quiet_NaN(), 16);

  const auto image = Paint();
  for (uint32_t y = 0; y < 32; ++y) {
    for (uint32_t x = 0; x < 64; ++x) {
      ASSERT_EQ(image.At(x, y), x >= 20 && x < 41 && y >= 11 && y < 16 ? 0xFF000033 : kBackground) << x << ", " << y;
    }
  }
}

TEST_F(OverlayPainterTest, ShowsTexturesUprightAndGrowsWithTheFrame) {
  using Entry = OverlayFrame::TextureEntry;
  AddQuad(0xFFFFFFFF).texture = std::make_shared<Entry>(Entry{1, 2, {255, 0, 0, 255, 0, 255, 0, 255}});
  // A 4x4 texture without pixels cannot be uploaded. Its draw must be skipped, or it would cover
  // the first quad.
  AddQuad(0xFFFFFFFF).texture = std::make_shared<Entry>(Entry{4, 4, {}});
  const auto image = Paint();
  EXPECT_EQ(image.At(0, 0), 0xFF0000FF);
  EXPECT_EQ(image.At(63, 31), 0xFF00FF00);

  // Far more vertices than the first frame had, so the painter's buffer has to grow. The new quad
  // then starts at vertex 10000.
  frame.vertices.resize(10'000);
  AddQuad(0xFFFF0000);
  EXPECT_EQ(Paint().At(0, 0), 0xFFFF0000);
}

}  // namespace
}  // namespace lumabridge
