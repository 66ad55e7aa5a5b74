/*
 * Checks how guest registers, a draw's state and the device features become a PipelineDescription,
 * which descriptions pass IsPossible, and what MotionDescription makes of one. The tests change
 * the fixture's registers, draw or features and then call Describe, which also expects the result
 * to pass IsPossible. Most expectations are raw bytes by offset, so moving or resizing a field of
 * the struct breaks them. They start at offset 16, past the shader pointers.
 */
#include <gmock/gmock.h>

#include <bit>

#include "lumabridge/src/draw/pipelines/guest_state.h"

namespace lumabridge {
namespace {

using namespace Diligent;
using namespace rex::graphics;
using testing::Each;
using testing::ElementsAre;
using RawDescription = std::array<uint8_t, sizeof(PipelineDescription)>;

// The expectations are bytes, because files hold them.
std::vector<int> Bytes(const PipelineDescription& description, size_t first, size_t count) {
  // This compiles only while the struct is trivially copyable, which storing it as plain bytes
  // needs too.
  const auto raw = std::bit_cast<RawDescription>(description);
  return {raw.begin() + first, raw.begin() + first + count};
}

class DescriptionTest : public testing::Test {
 protected:
  DescriptionTest() {
    // Source times one plus destination times zero, for colour and alpha. That is plain
    // overwriting, for which the expected blend bytes are 0.
    for (const auto blend : reg::kBlendControlRegisters) registers[blend] = 0x00010001;
  }

  PipelineDescription Describe() const {
    const PipelineDescription description = DescribePipeline(registers, draw, features);
    EXPECT_TRUE(IsPossible(description));
    return description;
  }

  RegisterFile registers;
  DrawState draw{.colorFormats = {TEX_FORMAT_RGBA8_UNORM, TEX_FORMAT_RG16_FLOAT},
                 .depthFormat = TEX_FORMAT_D24_UNORM_S8_UINT,
                 .polygonal = true,
                 .colorMask = 0xFFFF};
  DeviceFeatures features{.WireframeFill = DEVICE_FEATURE_STATE_ENABLED, .DepthClamp = DEVICE_FEATURE_STATE_ENABLED};
};

TEST_F(DescriptionTest, HoldsOnlyTheTargetsThatAreWritten) {
  // One nibble per target: target 0 writes nothing, target 1 has mask 5, and target 2 has mask 15
  // but no format. Only target 1 is described, yet the count at offset 26 is 2, since it runs up
  // to the last written target.
  draw.colorMask = 0xF50;
  const PipelineDescription description = Describe();
  EXPECT_THAT(Bytes(description, 16, 21), ElementsAre(0, 0, 34, 0, 0, 0, 0, 0, 0, 0, 2, 1, 1, 1, 1, 0, 1, 0, 0, 8, 0));
  EXPECT_THAT(Bytes(description, 37, 38), Each(0));
  EXPECT_EQ(description.blends[1].writeMask, 5);
  EXPECT_THAT(Bytes(description, 76, 20), Each(0));
}

TEST_F(DescriptionTest, TranslatesBlending) {
  struct Case {
    uint32_t control;
    bool byAlpha;
    std::vector<int> bytes;
  };
  // The bytes are enable, then source, destination and operation for colour, the same for alpha,
  // and the write mask. A control word has the source in bits 0 to 4, the operation in 5 to 7 and
  // the destination in 8 to 12, with alpha 16 bits higher.
  for (const auto& [control, byAlpha, bytes] : {
           // 0xE1 is source 1 with operation 7. Taken as an addition it only overwrites, so
           // blending is off. In the next case blendByAlpha replaces such overwriting with source
           // alpha and its inverse; a blend that is already on keeps its factors.
           Case{0x00A100E1, false, {0, 0, 0, 0, 0, 0, 0, 15}},  // undefined operations add
           Case{0x00010001, true, {1, 5, 6, 1, 5, 6, 1, 15}},
           Case{0x09840984, true, {1, 3, 10, 3, 5, 8, 3, 15}},  // colour factors become alpha factors for alpha
           Case{0x1F4E0F30, false, {1, 11, 13, 2, 12, 1, 4, 15}},
       }) {
    registers[reg::RB_BLENDCONTROL0] = control;
    draw.blendByAlpha = byAlpha;
    EXPECT_EQ(Bytes(Describe(), 60, 8), bytes) << std::hex << control;
  }
}

TEST_F(DescriptionTest, TranslatesTheRasterizerForPolygonsOnly) {
  // Cull mode, counter-clockwise, wireframe, depth clip.
  const auto rasterizer = [&](uint32_t control) {
    registers[reg::PA_SU_SC_MODE_CNTL] = control;
    return Bytes(Describe(), 29, 4);
  };
  // Only the faces that survive culling decide about wireframe: without the front faces the filled
  // back ones remain, which gives 0, and without the back faces the lines remain, which gives 1.
  constexpr uint32_t kFrontLinesBackFilled = 1 << 3 | 1 << 5 | 2 << 8;
  EXPECT_THAT(rasterizer(0b111), ElementsAre(3, 0, 0, 1));
  EXPECT_THAT(rasterizer(kFrontLinesBackFilled | 0b001), ElementsAre(2, 1, 0, 1));
  registers[reg::PA_CL_CLIP_CNTL] = 1 << 16;
  EXPECT_THAT(rasterizer(kFrontLinesBackFilled | 0b010), ElementsAre(3, 1, 1, 0));
  draw.polygonal = false;
  EXPECT_THAT(rasterizer(kFrontLinesBackFilled | 0b010), ElementsAre(1, 0, 0, 0));
  draw.polygonal = true;
  // Without the features, lines are filled and depth clipping stays on, although the clip register
  // still asks for the opposite.
  features = {};
  EXPECT_THAT(rasterizer(kFrontLinesBackFilled), ElementsAre(1, 1, 0, 1));
}

TEST_F(DescriptionTest, TranslatesDepthAndStencilAndDerivesTheMotionPipeline) {
  // Less-equal with writes. Front: equal, then zero, replace and invert on fail, pass and depth fail. Back: always, and
  // 6, 7, 3.
  draw.depthControl = reg::FromWord<reg::DepthControl>(0b011'111'110'111'101'010'001'010'1'011'0'111);
  draw.depthBias = 9;
  registers[reg::RB_STENCILREFMASK] = 0x112233;
  registers[reg::RB_STENCILREFMASK_BF] = 0x445566;
  // Functions and operations come out as the guest code plus one: fail code 1 gives 2, and equal,
  // code 2, gives 3. Each face is ordered fail, depth fail, pass, function.
  EXPECT_THAT(Bytes(Describe(), 33, 14), ElementsAre(1, 1, 4, 1, 0x22, 0x11, 2, 6, 3, 3, 7, 4, 8, 8));
  registers[reg::PA_SU_SC_MODE_CNTL] = 1;
  // Both faces share one pair of masks, so the back register supplies it once only back faces
  // remain.
  EXPECT_THAT(Bytes(Describe(), 37, 2), ElementsAre(0x55, 0x44)) << "front faces culled";

  const PipelineDescription motion = MotionDescription(Describe(), nullptr, nullptr);
  // The motion pipeline writes two channels of one target and passes only on equal depth, without
  // writing it. Culling and depth bias carry over, or its depths could differ from those of the
  // original draw.
  EXPECT_THAT(Bytes(motion, 16, 21), ElementsAre(34, 0, 0, 0, 0, 0, 0, 0, 45, 0, 1, 1, 1, 2, 1, 0, 1, 1, 0, 3, 0));
  EXPECT_THAT(Bytes(motion, 37, 15), Each(0));
  EXPECT_THAT(Bytes(motion, 60, 9), ElementsAre(0, 0, 0, 0, 0, 0, 0, 3, 0));
  EXPECT_EQ(motion.depthBias, 9);

  draw.polygonal = false;
  EXPECT_THAT(Bytes(Describe(), 37, 10), ElementsAre(0x22, 0x11, 2, 6, 3, 3, 2, 6, 3, 3));
}

TEST_F(DescriptionTest, ACodeOutOfRangeMakesItImpossible) {
  draw.depthControl = reg::FromWord<reg::DepthControl>(0b111);
  draw.blendByAlpha = true;
  const auto sound = std::bit_cast<RawDescription>(Describe());
  // Some values are valid alone but contradict other bytes: 28 at offset 22 gives a format to a
  // target beyond the count, 0 at 24 takes the format from an active depth test, and 1 at 26
  // leaves target 1 uncounted.
  const std::vector<std::pair<size_t, uint8_t>> damages{{16, 45}, {22, 28}, {24, 28}, {24, 0}, {26, 5}, {26, 1},
                                                        {27, 4},  {28, 6},  {29, 0},  {35, 9}, {39, 0}, {46, 9},
                                                        {61, 14}, {66, 6},  {67, 16}, {76, 1}};
  for (const auto& [offset, value] : damages) {
    RawDescription raw = sound;
    raw[offset] = value;
    PipelineDescription damaged;
    std::memcpy(static_cast<void*>(&damaged), raw.data(), raw.size());
    EXPECT_FALSE(IsPossible(damaged)) << offset;
  }
}

}  // namespace
}  // namespace lumabridge
