/*
 * Checks that GLSL compiles to SPIR-V for the right stage, also from several threads at once, and
 * that bad text gives a single logged error and no shader. The first test needs no device, as it
 * reads the compiled words directly.
 */
#include "lumabridge/src/draw/glsl.h"

#include <future>

#include "tests/support/gpu/gpu_test.h"

namespace lumabridge {
namespace {

// Of the module's entry point: 0 vertex, 4 fragment, 5 compute.
int ExecutionModel(const std::vector<uint32_t>& words) {
  constexpr uint32_t kOpEntryPoint = 15;
  // A SPIR-V module opens with five header words. Each instruction then has its length in words in
  // the upper half of its first word and its opcode in the lower, so adding the length leads to
  // the next.
  for (size_t at = 5; at < words.size(); at += words[at] >> 16) {
    if ((words[at] & 0xFFFF) == kOpEntryPoint) return words[at + 1];
  }
  return -1;
}

TEST(Glsl, CompilesEachStageOnSeveralThreadsAtOnce) {
  // Neither terminated nor given a version.
  constexpr std::string_view kText = std::string_view("void main() {} garbage").substr(0, 14);
  const int models[] = {0, 4, 5, 4};
  std::vector<std::future<std::vector<uint32_t>>> results;
  for (uint32_t stage = 0; stage < std::size(models); ++stage) {
    results.push_back(std::async(std::launch::async, CompileGlsl, GlslStage{stage}, kText, "empty"));
  }
  for (uint32_t stage = 0; stage < std::size(models); ++stage) {
    const std::vector<uint32_t> words = results[stage].get();
    // A failed compilation without words gives -1 and stops the test here, before words[1], the
    // SPIR-V version (1.3), is read.
    ASSERT_EQ(ExecutionModel(words), models[stage]);
    EXPECT_EQ(words[1], 0x10300u);
  }
}

using GlslOnDevice = test::GpuTest;

TEST_F(GlslOnDevice, BadTextGivesOneErrorAndNoShader) {
  const std::pair<const char*, const char*> cases[] = {
      {"void main() { nonsense; }", "[lumabridge] GLSL bad: ERROR: 0:1: 'nonsense'"},
      {"#extension GL_GOOGLE_include_directive : require\n#include \"other.glsl\"\nvoid main() {}",
       "[lumabridge] GLSL bad: ERROR"},
      {"void other() {}", "[lumabridge] GLSL bad (link): ERROR"},
  };
  for (const auto& [text, start] : cases) {
    log.Clear();
    EXPECT_FALSE(MakeShader(renderDevice(), GlslStage::kFragment, text, "bad"));
    ASSERT_EQ(log.Lines().size(), 1u) << text;
    EXPECT_EQ(log.Lines()[0].level, rex::LogLevel::Error);
    EXPECT_TRUE(log.Lines()[0].text.starts_with(start)) << log.Text();
  }
}

}  // namespace
}  // namespace lumabridge
