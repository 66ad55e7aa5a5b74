/*
 * Checks the code that rewrites translated shaders as SPIR-V words: naming resources, folding
 * system constants to fixed values, and turning a vertex shader into one that also gives the
 * previous frame's position. Two guest programs are assembled and translated for the tests, so ids
 * and word offsets come from the translator, except where a small module is built by hand. Results
 * are judged by looking names and loads up again and, where a validator is configured, by running
 * it on the module. Input that cannot be rewritten has to give an empty result, or false with the
 * words untouched.
 */
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <rex/graphics/shader_assembler.h>
#include <rex/graphics/shader_translator.h>

#include <cstdlib>

#include "lumabridge/src/draw/spirv/module.h"
#include "lumabridge/src/draw/spirv/motion.h"
#include "lumabridge/src/draw/spirv/naming.h"
#include "lumabridge/src/draw/spirv/specialization.h"
#include "platform/path.h"
#include "tests/support/files.h"

namespace lumabridge {
namespace {

using namespace rex::graphics;
using namespace spirv;
using testing::ElementsAre;
using testing::IsEmpty;
using xenos::ShaderType;

// Reads float constants both at fixed places and through a0, and writes part of oPos under a
// condition, so that the motion rewrite meets each of these.
constexpr char kVertexProgram[] = R"(
  vfetch r1.xyz1, r0.x, vf0, float3, stride=4
  vfetch_mini r2, byte4, offset=3, integer
  mova r2.x
  dp4 oPos.x, r1, c[a0+4]
  if b3
  mad oPos.yzw, r1, c0.x, c1.wzyx
  endif
  mov o0, r2
  mov o1, r1
  mov oPts.x, c2.y
)";

constexpr char kPixelProgram[] = R"(
  tfetch2d r0, r0.xy, tf0, offset_x=0.5
  tfetch3d r2, r1, tf21
  mul oC0, r0, r2
  mov oC1, c7
)";

Words Translate(ShaderType type, const char* text, uint64_t key, uint32_t version = SpirvShaderTranslator::kSpirv15) {
  SpirvShader shader(type, 1, Assemble(type, text));
  shader.AnalyzeUcode();
  auto& translation = shader.GetOrCreateTranslation(key);
  SpirvShaderTranslator translator({.spirvVersion = version, .sampleRateShading = true});
  // Makes the shader load the inverse draw scale from the system constants, which a test below
  // finds as words 130 and 131.
  translator.ReadScaleFromConstants();
  EXPECT_TRUE(translator.TranslateAnalyzedShader(translation)) << translation.Error();
  return {translation.Spirv().begin(), translation.Spirv().end()};
}

Words VertexModule(HostVertexShaderType hostType = HostVertexShaderType::Vertex,
                   uint32_t version = SpirvShaderTranslator::kSpirv15) {
  return Translate(ShaderType::Vertex, kVertexProgram,
                   VertexModification{.interpolators = 3, .pointOutput = 1, .hostType = hostType}.Key(), version);
}

Words PixelModule() { return Translate(ShaderType::Pixel, kPixelProgram, PixelModification{.interpolators = 3}.Key()); }

base::Bytes BytesOf(const Words& words) {
  base::Bytes bytes;
  for (const uint32_t word : words) base::AppendLittle(bytes, word);
  return bytes;
}

void ExpectValid(const Words& words, const char* environment = "vulkan1.2") {
  ASSERT_THAT(words, testing::Not(IsEmpty()));
  // Without a validator to run, only emptiness is checked and the rest passes in silence.
  if (std::string_view(SL2_SPIRV_VAL).empty()) return;
  const test::TempFolder folder;
  test::WriteFile(folder / "module.spv", BytesOf(words));
  const auto command =
      fmt::format("'{}' --target-env {} '{}'", SL2_SPIRV_VAL, environment, platform::ToUtf8(folder / "module.spv"));
  EXPECT_EQ(std::system(command.c_str()), 0);
}

// The five words that open a module: magic number, version 1.5, generator, id bound and schema.
// Each id used has to lie below the bound.
Words Header(uint32_t idBound) { return {0x07230203, 0x00010500, 0, idBound, 0}; }

TEST(PatchSpirv, AddsTheSourceAndTheNamesAfterThePreamble) {
  Words preamble = Header(20), body;
  Append(preamble, Op::Capability, {1});
  Append(body, Op::Decorate, {3, kDescriptorSet, 1});
  Append(body, Op::Decorate, {3, kBinding, 2});
  Append(body, Op::TypePointer, {2, kUniform, 1});
  Append(body, Op::Variable, {2, 3, kUniform});
  Append(body, Op::Variable, {9, 4, kPushConstant});
  Words module = preamble, expected = preamble;
  module.insert(module.end(), body.begin(), body.end());
  // An instruction's first word holds its length above its opcode, so 0x00040005 is four words of
  // OpName. The rename of binding 2 names variable 3 and also struct 1, which its pointer type
  // leads to. The type of variable 4 is declared nowhere here, and the variable alone is named.
  expected.insert(expected.end(), {0x00030003, 0, 0,                                            // OpSource
                                   0x00040005, 3, 0x61746144, 0, 0x00040005, 1, 0x61746144, 0,  // "Data", twice
                                   0x00030005, 4, 0x00004350});                                 // "PC"
  expected.insert(expected.end(), body.begin(), body.end());

  const std::vector<SpirvRename> renames{{.set = 1, .binding = 2, .name = "Data"},
                                         {.set = 1, .binding = 0, .name = "None"},
                                         {.kind = SpirvRename::Kind::PushConstants, .name = "PC"}};
  EXPECT_EQ(PatchSpirv(module, renames), expected);
  // A module that already has its source and names passes through as it is.
  EXPECT_EQ(PatchSpirv(expected), expected);
  EXPECT_EQ(PatchSpirv(Header(1)).size(), kHeaderWords + 3);
}

TEST(NameSpirvResources, NamesTexturesAndSamplersByTheirPlaceOrChangesNothing) {
  const Words original = PixelModule();
  Words words = original;
  // Two bindings for each fetch make four textures, with two samplers, so limits of 3 textures or
  // 1 sampler are one too few.
  EXPECT_FALSE(NameSpirvResources(words, 3, "xe_ps_", 3, 16));
  EXPECT_FALSE(NameSpirvResources(words, 3, "xe_ps_", 32, 1));
  EXPECT_FALSE(NameSpirvResources(words, 1, "xe_ps_", 32, 16)) << "the set of the constant buffers";
  EXPECT_EQ(words, original);

  ASSERT_TRUE(NameSpirvResources(words, 3, "xe_ps_", 4, 2));
  const Module before(original), after(words);
  EXPECT_EQ(after.Named("xe_ps_t3"), before.Named("xe_texture21_3d_s"));
  EXPECT_EQ(after.Named("xe_ps_s1"), before.Named("xe_sampler21_fff"));
  // Named gives 0 for a name that is absent, so the line above would also hold if both were
  // missing.
  EXPECT_NE(after.Named("xe_ps_s1"), 0u);
  EXPECT_EQ(after.Named("xe_texture0_2d_u"), 0u);
  ExpectValid(words);
}

TEST(SpecializeSpirv, FoldsEveryLoadOfTheFlagsSignsAndSwizzles) {
  const Words generic = PixelModule();
  const auto ranges = SpecializedConstantRanges();
  const Words table = FindSpecializableLoads(generic, kSystemConstantsVariable, ranges);
  // The flags, the textures at the render scale, then the signs and the swizzles of fetch constants 0 and 21.
  ASSERT_THAT(table, ElementsAre(0, 43, 44, 44 + 21 / 4, 52, 52 + 21 / 2));

  const Words special = SpecializeSpirv(generic, kSystemConstantsVariable, ranges, table, Words(table.size(), 7));
  ExpectValid(special);
  EXPECT_THAT(FindSpecializableLoads(special, kSystemConstantsVariable, ranges), IsEmpty());
  EXPECT_THAT(ScanBlockLoads(special, kSystemConstantsVariable).loads, testing::Not(IsEmpty()))
      << "the alpha reference";

  // Folding words 0 and 52 leaves the other four. Word 1 is not among the loads found, and asking
  // for it gives nothing back.
  const Words partly = SpecializeSpirv(generic, kSystemConstantsVariable, ranges, Words{0, 52}, Words{1, 2});
  EXPECT_THAT(FindSpecializableLoads(partly, kSystemConstantsVariable, ranges), ElementsAre(43, 44, 49, 62));
  EXPECT_THAT(SpecializeSpirv(generic, kSystemConstantsVariable, ranges, Words{1}, Words{1}), IsEmpty());
}

TEST(SpecializeSpirv, FoldsFloatsAndVectorsThatLieWithinOneRange) {
  const Words generic = PixelModule();
  constexpr ByteRange kAlphaReference{272, 276}, kInverseDrawScale{520, 528};
  // The draw scale is loaded as one vector of bytes 520 to 528, which neither half contains, so
  // the halves find nothing. As one range it yields the words 520 / 4 = 130 and 131.
  const std::array halves{ByteRange{520, 524}, ByteRange{524, 528}}, whole{kAlphaReference, kInverseDrawScale};
  EXPECT_THAT(FindSpecializableLoads(generic, kSystemConstantsVariable, halves), IsEmpty());

  const Words table = FindSpecializableLoads(generic, kSystemConstantsVariable, whole);
  ASSERT_THAT(table, ElementsAre(68, 130, 131));
  const Words special = SpecializeSpirv(generic, kSystemConstantsVariable, whole, table, Words{1, 2, 3});
  ExpectValid(special);
  EXPECT_THAT(FindSpecializableLoads(special, kSystemConstantsVariable, whole), IsEmpty());
}

TEST(MakeMotionSpirv, TurnsEveryKindOfVertexShaderIntoAValidOne) {
  for (const auto hostType :
       {HostVertexShaderType::Vertex, HostVertexShaderType::PointList, HostVertexShaderType::RectangleList}) {
    const Words plain = VertexModule(hostType);
    ExpectValid(plain);
    const Words motion = PatchSpirv(MakeMotionSpirv(plain, 30, 31));
    ExpectValid(motion);
    const Module module(motion);
    // The new block takes the first free id, which is the old module's id bound.
    EXPECT_EQ(module.Named("XeFloatConstantsPrevious"), plain[kIdBoundWord]);
    EXPECT_EQ(module.Decoration(module.Named("xe_uniform_float_constants_previous"), kBinding), 5u);
    EXPECT_EQ(module.Decoration(module.Named("xe_out_motion_previous"), kLocation), 30u);
  }
}

TEST(MakeMotionSpirv, RefusesWhatItCannotRewrite) {
  for (const auto& [version, environment] :
       {std::pair{SpirvShaderTranslator::kSpirv10, "vulkan1.0"}, {SpirvShaderTranslator::kSpirv13, "vulkan1.1"}}) {
    const Words old = VertexModule(HostVertexShaderType::Vertex, version);
    // Valid as input, so the refusal below is not due to a broken module.
    ExpectValid(old, environment);
    EXPECT_THAT(MakeMotionSpirv(old, 30, 31), IsEmpty());
  }
  EXPECT_THAT(MakeMotionSpirv(VertexModule(), 30, 1), IsEmpty()) << "an interpolator's location";
  EXPECT_THAT(MakeMotionSpirv(Translate(ShaderType::Vertex, "mov oPos, r0", 0), 30, 31), IsEmpty());

  Words loadsWholeBlock = VertexModule();
  // A load of the block as a whole, not of an element in it. Its ids are made up and it stands
  // after the last function, which is enough for a module that only has to be refused.
  Append(loadsWholeBlock, Op::Load, {1, 1, Module(loadsWholeBlock).Named("xe_uniform_float_constants")});
  EXPECT_THAT(MakeMotionSpirv(loadsWholeBlock, 30, 31), IsEmpty());
}

}  // namespace
}  // namespace lumabridge
