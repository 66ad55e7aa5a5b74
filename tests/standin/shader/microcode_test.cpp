/*
 * Checks the way of a shader from text to SPIR-V: Assemble makes microcode, AnalyzeUcode finds
 * what it uses, and the translator turns it into a module or an error. Most tests go through
 * Analyzed, which runs the analysis as it is constructed, since a translation needs an analysed
 * shader. Expected words and masks are written out, and damaged programs have to end in an
 * exception or an error text.
 */
#include <gmock/gmock.h>
#include <rex/graphics/shader_assembler.h>
#include <rex/graphics/shader_translator.h>

#include "tests/support/corruption.h"

namespace rex::graphics {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::ThrowsMessage;
using xenos::ShaderType;
using Words = std::vector<uint32_t>;

// Assemble gives words in the guest's byte order. Swapping is its own inverse, so the same
// function makes them readable and turns them back after an edit.
Words Swapped(Words words) {
  for (uint32_t& word : words) word = base::ByteSwap(word);
  return words;
}

// AnalyzeUcode may throw, and then the constructor does, which is how a test sees a refused
// program.
struct Analyzed : SpirvShader {
  Analyzed(ShaderType type, const Words& microcode) : SpirvShader(type, 1, microcode) { AnalyzeUcode(); }
  Analyzed(ShaderType type, const char* text) : Analyzed(type, Assemble(type, text)) {}

  // Empty on success.
  std::string TranslationError(uint64_t modification = 0) {
    SpirvTranslation& translation = GetOrCreateTranslation(modification);
    const bool translated = SpirvShaderTranslator({}).TranslateAnalyzedShader(translation);
    // The result and the text have to agree, so that callers can judge by the text alone.
    EXPECT_EQ(translated, translation.Error().empty());
    return translation.Error();
  }
};

// Pipeline lists patch instructions by these positions, so they are worked out by hand.
TEST(Assembler, PutsFieldsWhereTheGuestGpuHasThem) {
  const Words words = Swapped(Assemble(ShaderType::Vertex, R"(
    if !b9
    vfetch r5.xyz1, r2.y, vf4, float3, stride=7, offset=3  ; constant 1, its fetch 1
    endif
    mad_sat o2.xw, -r1.x, c7, |r3|
  )"));
  // Three words hold two control flow instructions of 48 bits, the second starting in the upper
  // half of the middle word. Six words of control flow fill slots 0 and 1, so the fetch is in slot
  // 2 and the mad in slot 3.
  EXPECT_THAT(words,
              ElementsAre(0x00000002, 0x1002'1000, 0x3024'0001,  // exec nothing; if not b9, exec the fetch in slot 2
                          0x00001003, 0x0000'2000, 0x00000000,   // exec slot 3 and end
                          0x42185040, 0x00390A88, 0x00000307,    //
                          0x01098002, 0x0400E4E4, 0xA4010783));
}

TEST(Assembler, NamesTheLineThatItRefuses) {
  for (const char* line : {"jump r0", "mov r64, r0", "mov r0", "mov r0, r1, r2", "mov oPos, r0", "mov r0, c1.q",
                           "endif", "tfetch2d r0, r0, tf0, offset_x=0.3", "+ rcp r0.x, r1", "add r0, |c0|, c1"}) {
    // The message has to quote the line whole. Some lines fail only because of the shader's type:
    // oPos is an output of vertex shaders, and this is a pixel shader.
    EXPECT_THAT([&] { (void)Assemble(ShaderType::Pixel, line); },
                ThrowsMessage<std::invalid_argument>(HasSubstr(line)));
  }
}

TEST(Analysis, FindsWhatAVertexShaderReadsAndWrites) {
  const Analyzed shader(ShaderType::Vertex, R"(
    vfetch r1, r0.x, vf95, float4, stride=4
    vfetch_mini r4, float1
    mul oPos, r1, c3
    add o0, c200, c3
    movs o5.x, c10.w
    mov oPts.x, r4
  )");
  const ShaderAnalysis& found = shader.Analysis();
  // Bit 95 is bit 31 of the third word of 32 bits. The vfetch_mini goes with the full fetch before
  // it and adds no bit of its own.
  EXPECT_THAT(found.vertexFetches, ElementsAre(0, 0, 0x80000000));
  // Words of 64 bits: c3 and c10 give 0x8 + 0x400 = 0x408, and c200 is bit 200 - 3 * 64 = 8 of the
  // last. c3 is read twice but counted once.
  EXPECT_THAT(found.floatConstants, ElementsAre(0x408, 0, 0, 0x100));
  EXPECT_EQ(found.floatConstantCount, 3u);
  EXPECT_EQ(found.writtenInterpolators, 0b100001u);
  // One more than the highest register used, r4.
  EXPECT_EQ(found.registerBound, 5u);
  EXPECT_TRUE(found.writesPointSize);
  // An index from a0 is unknown until the shader runs, so all 256 constants count as read.
  EXPECT_EQ(Analyzed(ShaderType::Vertex, "mov oPos, c[a0+2]").Analysis().floatConstantCount, 256u);
}

TEST(Analysis, GivesEachDistinctFetchItsBindings) {
  const Analyzed shader(ShaderType::Pixel, R"(
    tfetchcube r0, r0, tf3
    tfetch2d r1, r2, tf1, filter=point
    tfetch2d r1, r2, tf1
    killgt r0, r1
    mov oC2, r0
    mov oDepth.x, r1
  )");
  const ShaderAnalysis& found = shader.Analysis();
  std::vector<std::string> names;
  for (const TextureBinding& texture : found.textureBindings) names.push_back(texture.Name());
  for (const SamplerBinding& sampler : found.samplerBindings) names.push_back(sampler.Name());
  // Each texture has two bindings, _u and _s, and the second fetch of tf1 shares those of the
  // first. Its filter differs, though, so tf1 needs two samplers.
  EXPECT_THAT(names, ElementsAre("xe_texture3_cube_u", "xe_texture3_cube_s", "xe_texture1_2d_u", "xe_texture1_2d_s",
                                 "xe_sampler3_fff", "xe_sampler1_ppf_a0", "xe_sampler1_fff"));
  EXPECT_EQ(found.textureFetches, 0b1010u);
  EXPECT_EQ(found.writtenColorTargets, 0b100u);
  EXPECT_TRUE(found.killsPixels && found.writesDepth);

  const InterpolatorInputs inputs =
      shader.GetInterpolatorInputs({.paramGen = 1}, reg::ContextMisc{.paramGenInterpolator = 1});
  // The shader uses r0 to r2. Interpolator 1 is given over to the generated parameters, which
  // leaves bits 0 and 2.
  EXPECT_EQ(inputs.mask, 0b101u);
  EXPECT_EQ(inputs.paramGen, 1u);
}

TEST(Analysis, RefusesAProgramThatReachesOutsideItself) {
  Words cut = Assemble(ShaderType::Pixel, "mov oC0, r0");
  cut.pop_back();
  // A program short of its last word, an empty one, and six zero words, in which no control flow
  // ends the program.
  for (const Words& program : {cut, Words{}, Words(6)}) {
    EXPECT_THAT([&] { Analyzed(ShaderType::Pixel, program); }, ThrowsMessage<std::exception>("access violation"));
  }
}

TEST(Translator, SaysWhatItDoesNotUnderstand) {
  struct Case {
    size_t word;
    uint32_t flippedBits;
    const char* error;
  };
  // Words 0 to 2 are the control flow and 3 to 5 the one instruction. Flipping 0x5000 turns the
  // 0x2000 of an exec that ends the program into 0x7000, opcode 7; flipping 32 turns export 0 into
  // 32.
  for (const auto& [word, flippedBits, error] :
       {Case{1, 0x5000, "control flow opcode 7"}, Case{5, 0x1E000000, "vector opcode 31"},
        Case{3, 0xFC000000, "scalar opcode 63"}, Case{4, 1 << 28, "predication"},
        Case{5, 0x400000, "relative addressing"}, Case{3, 32, "export 32"}}) {
    Words words = Swapped(Assemble(ShaderType::Pixel, "mov oC0, r0"));
    words[word] ^= flippedBits;
    EXPECT_THAT(Analyzed(ShaderType::Pixel, Swapped(words)).TranslationError(), HasSubstr(error));
  }
}

TEST(Translator, RefusesKeysThatNoDrawHas) {
  Analyzed vertex(ShaderType::Vertex, "mov oPos, c0");
  // The same program passes under this key and fails under the next two, so the refusals come from
  // the key and not from the microcode.
  EXPECT_EQ(vertex.TranslationError(uint64_t{10} << 32), "");
  EXPECT_NE(vertex.TranslationError(uint64_t{3} << 32), "");
  EXPECT_NE(vertex.TranslationError(uint64_t{1} << 63), "");
  Analyzed killing(ShaderType::Pixel, "killgt r0, c0");
  EXPECT_EQ(killing.TranslationError(), "");
  EXPECT_NE(killing.TranslationError(uint64_t{1} << 46), "");
}

// Whatever passes the analysis is translated or refused; GLSL that does not compile would throw.
bool AnalyzesAndTranslates(base::ByteSpan bytes) {
  // A cut may leave one to three bytes over at the end; the division drops them.
  Words words(bytes.size() / sizeof(uint32_t));
  for (size_t i = 0; i < words.size(); ++i) words[i] = base::LoadLittle<uint32_t>(&bytes[i * sizeof(uint32_t)]);
  SpirvShader shader(ShaderType::Vertex, 1, words);
  // Only the analysis may refuse by throwing. The translation stays outside the try, so that an
  // exception from it reaches the test.
  try {
    shader.AnalyzeUcode();
  } catch (const std::exception&) {
    return false;
  }
  return SpirvShaderTranslator({}).TranslateAnalyzedShader(shader.GetOrCreateTranslation(1));
}

base::Bytes SampleProgram() {
  base::Bytes bytes;
  // One instruction each of vertex fetch, texture fetch and arithmetic, so that damage can reach
  // the fields of all three. The bytes are little-endian because AnalyzesAndTranslates loads them
  // so.
  for (const uint32_t word :
       Assemble(ShaderType::Vertex, "vfetch r1, r0.x, vf0, dec4, signed\ntfetch2d r1, r1, tf0\nmad oPos, r1, c0, c1"))
    base::AppendLittle(bytes, word);
  return bytes;
}

CORRUPTION_ROW(Microcode, SampleProgram(), AnalyzesAndTranslates)

}  // namespace
}  // namespace rex::graphics
