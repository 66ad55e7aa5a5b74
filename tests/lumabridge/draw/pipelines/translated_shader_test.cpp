// Guest shaders, translated and run on the GPU. Every expected value is worked out by hand.
#include <Diligent/map_helper.h>
#include <gmock/gmock.h>

#include "lumabridge/src/draw/pipelines/guest_state.h"
#include "tests/lumabridge/draw/pipelines/shader_rig.h"
#include "tests/support/scoped_flag.h"
#include "tests/support/wait.h"

namespace lumabridge {
namespace {

using namespace Diligent;
using namespace rex::graphics;
using Words = std::vector<uint32_t>;

// Checks each component by itself, within 0.002, so an expected value such as 0.8415 for the sine
// of 1 can be written to four places.
auto Is(Float4 expected) { return testing::Pointwise(testing::FloatNear(0.002f), expected); }

// Row by row from the top: '#' where alpha was written.
std::string Coverage(const test::Image<Float4>& image) {
  // Coverage is judged by alpha alone, so a shader drawn for it must write an alpha other than 0;
  // a negative one counts too.
  std::string text;
  for (size_t i = 0; i < image.texels.size(); ++i) {
    if (i != 0 && i % image.width == 0) text += ' ';
    text += image.texels[i][3] != 0 ? '#' : '.';
  }
  return text;
}

// Draws guest programs through ShaderRig. As the expected values show, the covering vertex shader
// hands vertex constant 0 to the pixel shader's r0 and the position to r1, so tests set inputs
// through the one and read coordinates from the other.
class TranslatedShader : public ShaderRig {
 protected:
  Float4 Shade(const std::string& pixel) { return Draw(kCoveringShader, pixel).At(1, 1); }

  RefCntAutoPtr<ITextureView> MakeView(RESOURCE_DIMENSION type, uint32_t width, const std::vector<Float4>& texels) {
    // The count of texels has to be a multiple of the width: four texels at width 2 make two
    // layers of two.
    const uint32_t layers = static_cast<uint32_t>(texels.size()) / width;
    const bool volume = type == RESOURCE_DIM_TEX_3D;
    std::vector<TextureSubResData> slices;
    // A volume is one subresource whose slices lie DepthStride apart, whereas an array or a cube
    // needs an entry for each layer.
    for (uint32_t slice = 0; slice < (volume ? 1 : layers); ++slice) {
      slices.push_back(
          {.pData = &texels[slice * width], .Stride = width * sizeof(Float4), .DepthStride = width * sizeof(Float4)});
    }
    const TextureData data{slices.data(), static_cast<uint32_t>(slices.size())};
    RefCntAutoPtr<ITexture> texture;
    renderDevice()->CreateTexture({.Name = "texels",
                                   .Type = type,
                                   .Width = width,
                                   .Height = 1,
                                   .Depth = volume ? layers : 1,
                                   .ArraySize = volume ? 1 : layers,
                                   .Format = TEX_FORMAT_RGBA32_FLOAT,
                                   .BindFlags = BIND_SHADER_RESOURCE,
                                   .Usage = USAGE_IMMUTABLE},
                                  &data, &texture);
    return test::ShaderView(texture);
  }

  // Texel n is all n + 1.
  RefCntAutoPtr<ITextureView> MakeCountingView(RESOURCE_DIMENSION type, uint32_t width, uint32_t layers) {
    std::vector<Float4> texels(width * layers);
    for (size_t i = 0; i < texels.size(); ++i) texels[i].fill(static_cast<float>(i + 1));
    return MakeView(type, width, texels);
  }

  void AddDepthTarget() {
    depthTarget = MakeTarget(kSide, kSide, TEX_FORMAT_D32_FLOAT_S8X24_UINT);
    registers.Set<reg::RB_DEPTHCONTROL>(
        reg::DepthControl{.depthEnable = 1, .depthWrite = 1, .depthFunction = xenos::CompareFunction::Always});
  }
};

TEST_F(TranslatedShader, ComputesEveryOperation) {
  SetConstant(ShaderType::Vertex, 0, {1, -2, 0.25f, 4});
  SetConstant(ShaderType::Pixel, 5, {3, 2, -1, 0.5f});
  SetConstant(ShaderType::Pixel, 200, {10, 20, 30, 40});
  // Each register holds 32 bools, so the fifth starts at b128 and its bit 2 is b130. b131 and b0
  // stay clear, which takes the conditions below both ways.
  registers[reg::SHADER_CONSTANT_BOOL_000_031 + 4] = 1 << 2;
  // r0 is (1, -2, 0.25, 4). In the mad, x is 1 * 3 - 40 = -37, as wzyx puts c200.w first. Both
  // halves of the pair joined by + read r0 before either writes, so x and y change places. mova
  // takes -2 from r0.y, which turns c[a0+202] into c200. killge compares 1 with itself and drops
  // the pixel.
  const std::vector<std::pair<const char*, Float4>> cases{
      {"mad oC0, r0, c5, -c200.wzyx", {-37, -34, -20.25f, -8}},
      {"add r1, |r0|, c5.x\nmul_sat oC0.xz, r1, c5.wxzx\nmul oC0.w, r1, c5", {1, 0, 0, 3.5f}},
      {"dp3 oC0.x, r0, c5\ndp4 oC0.y, r0, c5\nmin oC0.z, r0, c5\nmax oC0.w, r0, c5", {-1.25f, 0.75f, -1, 4}},
      {"frc oC0.x, -r0.z\nfloor oC0.y, -r0.z\nsge oC0.zw, r0.x, c5.yyxw", {0.75f, -1, 0, 1}},
      {"cndge oC0, r0, c5, c200", {3, 20, -1, 0.5f}},
      {"rcp oC0.x, r0.w\nrsq oC0.y, r0.z\nsqrt oC0.z, r0.w\nmovs oC0.w, -|c5.z|", {0.25f, 2, 2, -1}},
      {"exp oC0.x, r0.y\nlog oC0.y, r0.w\nsin oC0.z, r0.x\ncos oC0.w, r0.x", {0.25f, 2, 0.8415f, 0.5403f}},
      {"mov r0.x, r0.y\n+ movs r0.y, r0.x\nmov oC0, r0", {-2, 1, 0.25f, 4}},
      {"mova r0.y\nadd oC0, c5, c[a0+202]", {13, 22, 29, 40.5f}},
      {"if b130\nmov oC0.x, c5\nelse\nmov oC0.y, c5\nendif\nif b131\nmov oC0.z, c5\nendif", {3, 0, 0, 0}},
      {"if b0\nret\nendif\nmov oC0, c5\nif !b0\nret\nendif\nmov oC0, c200", {3, 2, -1, 0.5f}},
      {"killgt r0.x, r0.x\nmov oC0, c5", {3, 2, -1, 0.5f}},
      {"killge r0.x, r0.x\nmov oC0, c5", {0, 0, 0, 0}},
  };
  for (const auto& [program, expected] : cases) EXPECT_THAT(Shade(program), Is(expected)) << program;
}

TEST_F(TranslatedShader, FetchesEveryVertexFormat) {
  // The first word's bytes are 7F, 40, FF and 80 from the low end. Signed, 0x80 is held at -1;
  // with nozero a byte v becomes (2v + 1) / 255, so 64 gives 129/255. As dec4 the word splits into
  // 10, 10, 10 and 2 bits. An exponent of -8 takes 0x407F, 16511, to 16511 / 256 = 64.496.
  SetVertices(95, Words{0x80FF407F, 0xC0003C00, 0x3FC00000, 0xC1200000});
  const std::vector<std::pair<const char*, Float4>> cases{
      {"byte4", {127 / 255.f, 64 / 255.f, 1, 128 / 255.f}},
      {"byte4, signed", {1, 64 / 127.f, -1 / 127.f, -1}},
      {"byte4, signed, nozero", {1, 129 / 255.f, -1 / 255.f, -1}},
      {"dec4, integer", {127, 976, 15, 2}},
      {"short2, signed, integer, exp=-8", {64.496f, -127.004f, 0, 0}},
      {"short4, integer", {0x407F, 0x80FF, 0x3C00, 0xC000}},
      {"half2, offset=1", {1, -2, 0, 0}},
      {"half4, offset=1", {1, -2, 0, 1.9375f}},
      {"float3, offset=2", {1.5f, -10, 0, 0}},  // its last word lies beyond the buffer
  };
  for (const auto& [format, expected] : cases) {
    const std::string vertex = std::string(kCoveringShader) + "vfetch r2, r0.x, vf95, " + format + "\nmov o0, r2";
    // Wider than in Is(): near 0x80FF, 33023, neighbouring floats lie 1/256 apart, so one rounding
    // in the interpolation can exceed 0.002.
    EXPECT_THAT(Draw(vertex, "mov oC0, r0").At(2, 2), testing::Pointwise(testing::FloatNear(0.02f), expected))
        << format;
  }
}

TEST_F(TranslatedShader, OffsetsIndicesAndPlacesVerticesInTheViewport) {
  SetVertices(0, {9.f, 9.f, -1.f, -1.f, 1.f, -1.f, -1.f, 1.f, 1.f, 1.f});
  vertexCount = 4;
  system.indexOffset = 1;
  // The index offset skips the vertex at (9, 9). Of the rest, x goes from -1..1 to 0..1, the right
  // half, and y to 0.5..1, the topmost of four rows.
  system.ndcScale = {0.5f, 0.25f, 1};
  system.ndcOffset = {0.5f, 0.75f, 0};
  EXPECT_EQ(Coverage(Draw(kCoveringShader, "mov oC0, r1")), "..## .... .... ....");

  // Already divided by w, which is given as its reciprocal.
  system.flags = SystemFlags{.xyDividedByW = 1, .zDividedByW = 1};
  SetConstant(ShaderType::Vertex, 0, {0, 0, 0, 0.25f});
  EXPECT_EQ(Coverage(Draw(std::string(kCoveringShader) + "mov oPos.w, c0", "mov oC0, r1")), "..## .... .... ....");
}

TEST_F(TranslatedShader, CompletesARectangleFromItsThreeVerticesInAnyOrder) {
  hostType = HostVertexShaderType::RectangleList;
  vertexCount = 4;
  SetVertices(0, {-1.f, 1.f, 0.5f, 1.f, -1.f, 0.f});
  system.flags.indexed = 1;
  system.indexEndian = xenos::Endian::Swap8In16;
  system.indexBase = static_cast<uint32_t>(memory.size() * 4);
  // The big-endian 16-bit indices 0, 1, 2, 0, 1, read from three places.
  memory.insert(memory.end(), {0x01000000, 0x00000200, 0x00000100});
  // Two bytes are one index, so the draws read 0 1 2, then 1 2 0, then 2 0 1, and the fourth
  // corner has to be found from each order.
  for (int rotation = 0; rotation < 3; ++rotation, system.indexBase += 2) {
    const auto image = Draw(kCoveringShader, "mov oC0, r1");
    EXPECT_EQ(Coverage(image), "###. ###. .... ....") << rotation;
    // This pixel's centre, (0.25, 0.25), lies beyond the diagonal from (0.5, 1) to (-1, 0), in the
    // half that the three given vertices do not span, so its r1 depends on the completed corner.
    EXPECT_THAT(image.At(2, 1), Is({0.25f, 0.25f, 0, 1})) << rotation;
  }
}

TEST_F(TranslatedShader, ExpandsAPointAndGivesItsPixelsTheirPlace) {
  hostType = HostVertexShaderType::PointList;
  vertexCount = 4;
  registers.Set<reg::VGT_DRAW_INITIATOR>(reg::DrawInitiator{.primitiveType = xenos::PrimitiveType::PointList});
  registers.Set<reg::SQ_PROGRAM_CNTL>({.paramGen = 1});
  SetVertices(0, {0.5f, 0.f});
  system.inverseViewportExtent = {1.f / kSide, 1.f / kSide};
  system.inverseTargetScale = {0.5f, 1};
  system.pointSize = {2, 4};
  const auto image = Draw(kCoveringShader, "mov oC0, r0");
  EXPECT_EQ(Coverage(image), "..## ..## ..## ..##");
  // Pixel x is 3, times the inverse scale of 0.5; y is 1. The place within the point follows in z
  // and w: (3.5 - 2) / 2 = 0.75 and 1.5 / 4 = 0.375.
  EXPECT_THAT(image.At(3, 1), Is({1.5f, 1, 0.75f, 0.375f}));

  system.largestPoint = 2;
  SetConstant(ShaderType::Vertex, 0, {50, 0, 0, 0});
  EXPECT_EQ(Coverage(Draw(std::string(kCoveringShader) + "mov oPts.x, c0", "mov oC0, r0")), ".... ..## ..## ....");
}

TEST_F(TranslatedShader, SamplesEachKindOfTexture) {
  textures[1][0] = MakeCountingView(RESOURCE_DIM_TEX_2D_ARRAY, 8, 1);
  textures[2][0] = MakeCountingView(RESOURCE_DIM_TEX_3D, 2, 2);
  textures[3][0] = MakeCountingView(RESOURCE_DIM_TEX_CUBE, 1, 6);
  SetConstant(ShaderType::Vertex, 0, {0.3f, -0.9f, 0.75f, 2.2f});
  // The guest knows the eight texels at fetch constant 1 as four.
  registers[reg::SHADER_CONSTANT_FETCH_00_0 + 6 + 2] = 4 - 1;
  // The first fetch adds one guest texel, a quarter, to 0.3: 0.55 * 8 = 4.4 is the fifth texel,
  // and so is 2.2 / 4. In the volume z picks the second layer, which starts at 3. The cube's
  // direction is longest along -y, the fourth face.
  constexpr char kSampleAll[] = R"(
    tfetch2d r1.x, r0.x, tf1, offset_x=1
    tfetch2d r1._x, r0.w, tf1, texels
    tfetch3d r1.__x, r0.xxz, tf2
    tfetchcube r1.___x, r0.xyz, tf3
    mov oC0, r1
  )";
  EXPECT_THAT(Shade(kSampleAll), Is({5, 5, 3, 4}));
  system.texturesAtRenderScale = 1 << 1;
  // At twice the scale the offset is half as long: 0.3 + 0.125 = 0.425, times 8 is 3.4, the fourth
  // texel. The coordinate in texels is no offset and stays.
  system.inverseDrawScale = {0.5f, 0.5f};
  EXPECT_THAT(Shade(kSampleAll), Is({4, 5, 3, 4}));

  const test::ScopedFlag builtIn("lumabridge_scale_in_constants", "false");
  system.inverseDrawScale = {1, 1};
  Restart();
  EXPECT_THAT(Shade(kSampleAll), Is({4, 5, 3, 4}));
  EXPECT_THAT(
      Draw(std::string(kCoveringShader) + "mov r2, c0\ntfetch2d r2, r2.z, tf1\nmov o0, r2", "mov oC0, r0").At(0, 0),
      Is({7, 7, 7, 7}));
}

TEST_F(TranslatedShader, AppliesSwizzlesAndSignsAndSoDoesItsSpecializedVariant) {
  textures[21] = {MakeView(RESOURCE_DIM_TEX_2D_ARRAY, 1, {{0.25f, 0.5f, 0.75f, 1}}),
                  MakeView(RESOURCE_DIM_TEX_2D_ARRAY, 1, {{-1, -2, -3, -4}})};
  system.SetTextureSwizzle(21, xenos::MakeSwizzle("BRG1"));
  // Two bits for each component of the result, x lowest: x is the signed texture's blue, -3; y the
  // unsigned red as 2 * 0.25 - 1 = -0.5; z the green 0.5 turned from gamma to linear, 0.2140; w
  // the swizzle's constant 1.
  system.textureSigns[21] = 0b00'11'10'01;  // Signed, biased, gamma, unsigned.
  const Float4 expected{-3, -0.5f, 0.2140f, 1};
  const Programs programs = Analyze(kCoveringShader, "tfetch2d r0, r0, tf21\nmov oC0, r0");
  const PipelineDescription description = Describe(programs);
  PipelineCache::Entry& entry = ReadyPipeline(description, programs);
  EXPECT_THAT(Draw(entry, entry.pipeline).At(0, 0), Is(expected));

  // Taken while the signs and the swizzle are still set. The table lists words of the system
  // constants, and the values must follow its order.
  const auto words = std::bit_cast<std::array<uint32_t, sizeof system / 4>>(system);
  Words values;
  for (const uint32_t word : *shaders->SpecializationTable(*programs.pixel, programs.keys.pixel))
    values.push_back(words[word]);
  IShader* special = Await(
      [&](bool& pending) { return shaders->GetSpecialized(*programs.pixel, programs.keys.pixel, 1, values, pending); });
  PipelineCache::Variant variant{pipelines->CreateSpecialized(description, special)};
  ASSERT_TRUE(variant.pipeline && test::WaitUntil([&] { return pipelines->VariantReady(variant); }));

  system.textureSigns[21] = 0;
  system.SetTextureSwizzle(21, xenos::kSwizzleIdentity);
  EXPECT_THAT(Draw(entry, variant.pipeline).At(0, 0), Is(expected)) << "the values are built in";
  EXPECT_THAT(Draw(entry, entry.pipeline).At(0, 0), Is({0.25f, 0.5f, 0.75f, 1}));
}

TEST_F(TranslatedShader, TestsAlphaAndDithersIt) {
  // Alpha is -0.25, 0.25, 0.75 and 1.25 from left to right.
  constexpr char kRamp[] = "add oC0, r1.x, c0";
  SetConstant(ShaderType::Pixel, 0, {0.5f, 0.5f, 0.5f, 0.5f});
  registers.Set<reg::RB_COLORCONTROL>(reg::ColorControl{.alphaTest = 1});
  system.alphaReference = 0.25f;
  const char* const kPassed[] = {"....", "#...", ".#..", "##..", "..##", "#.##", ".###", "####"};
  for (uint32_t function = 0; function < std::size(kPassed); ++function) {
    system.flags.alphaFunction = static_cast<xenos::CompareFunction>(function);
    EXPECT_EQ(Coverage(Draw(kCoveringShader, kRamp)).substr(0, 4), kPassed[function]) << function;
  }
  // The loop has left the comparison at its last value, Always, so the dither alone decides. In
  // the top row 0.25 meets its threshold at the second pixel and 0.75 at the third; below, just
  // 1.25 gets through.
  system.alphaToMask = SystemConstants::kAlphaToMaskOn | 0b10'00'11'01;  // Thresholds 0.75, 0.25 above 1, 0.5.
  EXPECT_EQ(Coverage(Draw(kCoveringShader, kRamp)), ".### ...# .### ...#");
}

TEST_F(TranslatedShader, WritesDepthAndScalesAndEncodesColour) {
  AddDepthTarget();
  SetConstant(ShaderType::Pixel, 0, {0.107f, 0, 3, 0.125f});
  system.colorScales[0] = 2;
  system.flags.gammaTargets = 1;
  // Scaled by 2, red is 0.214, which encodes to 0.5; blue is 6 and is held at 1; alpha becomes
  // 0.25 and is not encoded. The depth is c0.w unscaled.
  EXPECT_THAT(Shade("mov oC0, c0\nmov oDepth.x, c0.w"), Is({0.5f, 0, 1, 0.25f}));
  EXPECT_EQ(Read<float>(depthTarget).At(2, 2), 0.125f);
}

TEST_F(TranslatedShader, TheMotionVariantGivesBothFramesPositionsAtTheSameDepth) {
  AddDepthTarget();
  SetConstant(ShaderType::Vertex, 9, {0.1f, 0, 0.3f, 0});
  Programs programs = Analyze(std::string(kCoveringShader) + "add oPos, r1, c9", "mov oC0, c0");
  const PipelineDescription drawn = Describe(programs);
  PipelineCache::Entry& plain = ReadyPipeline(drawn, programs);
  Draw(plain, plain.pipeline);

  const auto pixelShader = MakeShader(renderDevice(), GlslStage::kFragment, R"(
    layout(binding = 0) uniform XeMotionConstants { vec4 scale; };
    layout(location = 30) in vec4 previous;
    layout(location = 31) in vec4 current;
    layout(location = 0) out vec4 motion;
    void main() { motion = (previous - current) * scale; })",
                                      "motion");
  IShader* vertexShader =
      Await([&](bool& pending) { return shaders->GetMotion(*programs.vertex, programs.keys.vertex, pending); });
  PipelineDescription description = MotionDescription(drawn, vertexShader, pixelShader);
  description.colorFormats[0] = target->GetDesc().Format;
  programs.pixel = nullptr;
  PipelineCache::Entry& motion = ReadyPipeline(description, programs, PipelineCache::Kind::kMotion);

  // c9 holds the previous frame's value until it is copied into the previous constants; then the
  // current value is put back for the draw.
  SetConstant(ShaderType::Vertex, 9, {0.35f, -0.5f, 0.9f, 0});
  WriteFloatConstants(*programs.vertex, motion.previousFloatConstants);
  WriteDynamicBuffer(context(), motionBuffer, Float4{2, 2, 2, 2});
  SetConstant(ShaderType::Vertex, 9, {0.1f, 0, 0.3f, 0});
  // x is (0.35 - 0.1) * 2 = 0.5 and y is -0.5 * 2 = -1. z is 0 although c9.z differs, since the
  // previous position is given the current depth.
  EXPECT_THAT(Draw(motion, motion.pipeline).At(2, 2), Is({0.5f, -1, 0, 0}));
}

// With 17 fetches the pixel shader keeps the translator's names, while the vertex shader's textures are named by place.
TEST_F(TranslatedShader, BindsItsTexturesUnderEveryLayout) {
  const std::string vertex = std::string(kCoveringShader) + "tfetch2d r2, r2, tf31\nmov o0, r2";
  textures[31][0] = MakeView(RESOURCE_DIM_TEX_2D_ARRAY, 1, {{100, 0, 0, 0}});
  // Each texture holds its slot number in y, so the sums are 1 + 2 = 3 and 17 * 18 / 2 = 153, and
  // a missing or repeated one changes them. The vertex shader's texture shows in x instead.
  for (uint32_t slot = 1; slot <= 17; ++slot)
    textures[slot][0] = MakeView(RESOURCE_DIM_TEX_2D_ARRAY, 1, {{0, static_cast<float>(slot), 0, 0}});
  const auto sum = [&](uint32_t fetches) {
    std::string pixel;
    for (uint32_t slot = 1; slot <= fetches; ++slot)
      pixel += fmt::format("tfetch2d r2, r3, tf{}\nadd r0, r0, r2\n", slot);
    return Draw(vertex, pixel + "mov oC0, r0").At(0, 0);
  };
  for (const char* signature : {"true", "false"}) {
    for (const char* bindingSets : {"true", "false"}) {
      SCOPED_TRACE(fmt::format("signature {}, binding sets {}", signature, bindingSets));
      const test::ScopedFlag first("lumabridge_resource_signature", signature),
          second("lumabridge_binding_cache", bindingSets);
      log.Clear();
      Restart();
      EXPECT_THAT(sum(2), Is({100, 3, 0, 0}));
      EXPECT_THAT(sum(17), Is({100, 153, 0, 0}));
      // With the signature on, the draw of 2 fetches uses it and the one of 17 gets a layout of
      // its own, so each count is 1; with it off, each is 0.
      const bool shared = signature[0] == 't';
      EXPECT_EQ(pipelines->OnSignatureCount(), shared);
      EXPECT_EQ(pipelines->OwnLayoutCount(), shared);
      EXPECT_EQ(log.Count("has a layout of its own"), shared);
      EXPECT_EQ(shaders->Specializes(), shared);
    }
  }
}

}  // namespace
}  // namespace lumabridge
