/*
 * Builds the compute shaders that turn guest texture data into host formats. Each recipe supplies
 * the sizes and the decoding expression, WriteGlsl puts them as defines before one common GLSL
 * source, and the result is compiled to SPIR-V, stripped of debug instructions and kept for later
 * calls. The infos and the finished modules follow the order of the recipes, so one index serves
 * all three.
 */
#include <fmt/format.h>
#include <rex/graphics/texture_load_shaders.h>

#include <algorithm>
#include <array>
#include <glslang/SPIRV/spirv.hpp>
#include <mutex>

#include "standin/sdk/graphics/glsl_compiler.h"
#include "standin/sdk/load_glsl.h"

namespace rex::graphics {
namespace {

using enum LoadShader;

// The SPIR-V version word for 1.0, with the major number in bits 16 to 23.
constexpr uint32_t kSpirv10 = 0x10000;
constexpr size_t kSpirvHeaderWords = 5;

// What texture_load.comp needs to become one shader.
struct Recipe {
  LoadShaderInfo info;
  // A GLSL expression that becomes DECODE, so the names in it must exist in the common source.
  std::string_view decode;
  // The host texels that one guest block yields across and down; 1 by 1 where the block is handled
  // as a single unit.
  uint32_t texelsX = 1;
  uint32_t texelsY = 1;
};

// The numbers are the log2 of the guest block's bytes, the bytes per host block and the log2 of
// the guest blocks per thread. Copy8 thus has 1-byte blocks, 8 to a thread. Dxt1ToRgba8 reads one
// block of 8 bytes per thread and yields 4x4 texels of 4 bytes. Rows may stand in any order, since
// lookups search by shader.
constexpr auto kRecipes = std::to_array<Recipe>({
    {{Copy8, "texture_load_8bpb_cs", 0, 1, 3}, "block"},
    {{Copy16, "texture_load_16bpb_cs", 1, 2, 2}, "block"},
    {{Copy32, "texture_load_32bpb_cs", 2, 4, 2}, "block"},
    {{Copy64, "texture_load_64bpb_cs", 3, 8, 1}, "block"},
    {{Copy128, "texture_load_128bpb_cs", 4, 16, 0}, "block"},
    {{R5G5B5A1ToB5G5R5A1, "texture_load_r5g5b5a1_b5g5r5a1_cs", 1, 2, 2}, "SwapRedBlue555(block.x)"},
    {{R5G6B5ToRgba8, "texture_load_r5g6b5_rgba8_cs", 1, 4, 2}, "ToRgba8(block.x, uvec4(5, 6, 5, 0))"},
    {{R5G5B6ToB5G6R5, "texture_load_r5g5b6_b5g6r5_swizzle_rbga_cs", 1, 2, 2}, "SwapGreenBlue556(block.x)"},
    {{R4G4B4A4ToRgba8, "texture_load_r4g4b4a4_rgba8_cs", 1, 4, 2}, "ToRgba8(block.x, uvec4(4))"},
    {{Gbgr8ToRgb8, "texture_load_gbgr8_rgb8_cs", 2, 4, 1}, "SharedChroma(block.x, 3u, 2u * at.x, 1u)", 2},
    {{Bgrg8ToRgb8, "texture_load_bgrg8_rgb8_cs", 2, 4, 1}, "SharedChroma(block.x, 2u, 2u * at.x + 1u, 0u)", 2},
    {{R10G11B11ToRgba16, "texture_load_r10g11b11_rgba16_cs", 2, 8, 1}, "ToRgba16(block.x, uvec4(10, 11, 11, 0))"},
    {{R11G11B10ToRgba16, "texture_load_r11g11b10_rgba16_cs", 2, 8, 1}, "ToRgba16(block.x, uvec4(11, 11, 10, 0))"},
    {{Dxt1ToRgba8, "texture_load_dxt1_rgba8_cs", 3, 4, 0}, "Rgba8(DxtColor(block.xy, at, true))", 4, 4},
    {{Dxt3ToRgba8, "texture_load_dxt3_rgba8_cs", 4, 4, 0},
     "DxtWithAlpha(block.zw, at, ExplicitAlpha(block.xy, at))",
     4,
     4},
    {{Dxt5ToRgba8, "texture_load_dxt5_rgba8_cs", 4, 4, 0},
     "DxtWithAlpha(block.zw, at, InterpolatedAlpha(block.xy, at))",
     4,
     4},
    {{DxnToRg8, "texture_load_dxn_rg8_cs", 4, 2, 0},
     "InterpolatedAlpha(block.xy, at) | (InterpolatedAlpha(block.zw, at) << 8u)",
     4,
     4},
    {{Dxt3a, "texture_load_dxt3a_cs", 3, 1, 0}, "ExplicitAlpha(block.xy, at)", 4, 4},
    {{Dxt5aToR8, "texture_load_dxt5a_r8_cs", 3, 1, 0}, "InterpolatedAlpha(block.xy, at)", 4, 4},
    {{Ctx1, "texture_load_ctx1_cs", 3, 2, 0}, "Ctx1(block.xy, at)", 4, 4},
    {{DepthUnorm, "texture_load_depth_unorm_cs", 2, 4, 2}, "DepthUnorm(block.x)"},
    {{DepthFloat, "texture_load_depth_float_cs", 2, 4, 2}, "DepthFloat(block.x)"},
});

constexpr auto kInfos = [] {
  std::array<LoadShaderInfo, kRecipes.size()> infos{};
  std::ranges::transform(kRecipes, infos.begin(), &Recipe::info);
  return infos;
}();

// A shader without a recipe gives the size of the table, which the callers' `at` turns into an
// exception.
size_t IndexOf(LoadShader shader) {
  return std::ranges::find(kInfos, shader, &LoadShaderInfo::shader) - kInfos.begin();
}

std::string WriteGlsl(const Recipe& recipe) {
  // GLSL wants #version ahead of everything but comments and white space, so it is written here,
  // before the defines and the common source.
  std::string text = fmt::format("#version {}\n#define DECODE {}\n", kGlslVersion, recipe.decode);
  const auto define = [&](std::string_view name, uint32_t value) {
    text += fmt::format("#define {} {}u\n", name, value);
  };
  define("GROUP_WIDTH", kLoadGroupWidth);
  define("GROUP_HEIGHT", kLoadGroupHeight);
  define("GUEST_BYTES", 1u << recipe.info.sourceElementLog2);
  define("HOST_BYTES", recipe.info.bytesPerHostBlock);
  define("BLOCKS_PER_THREAD", 1u << recipe.info.guestBlocksPerThreadLog2);
  define("TEXELS_X", recipe.texelsX);
  define("TEXELS_Y", recipe.texelsY);
  return text += load_glsl::kTextureLoadComp;
}

std::vector<uint32_t> WithoutDebugInstructions(std::span<const uint32_t> words) {
  std::vector<uint32_t> stripped(words.begin(), words.begin() + kSpirvHeaderWords);
  // An instruction's first word holds its opcode in the low half and its length in words, itself
  // included, in the high half. The length must not be 0, or the loop would stand still.
  for (words = words.subspan(kSpirvHeaderWords); !words.empty();) {
    const uint32_t opcode = words[0] & spv::OpCodeMask;
    const uint32_t length = words[0] >> spv::WordCountShift;
    // These opcodes carry source text, names, strings and line marks. Dropping them leaves what
    // the shader computes unchanged, and the strings are used only by instructions that go as
    // well.
    const bool isDebug = opcode >= spv::OpSourceContinued && opcode <= spv::OpLine;
    if (!isDebug) stripped.insert(stripped.end(), words.begin(), words.begin() + length);
    words = words.subspan(length);
  }
  return stripped;
}

}  // namespace

std::span<const LoadShaderInfo> LoadShaders() { return kInfos; }

const LoadShaderInfo& GetLoadShaderInfo(LoadShader shader) { return kInfos.at(IndexOf(shader)); }

const std::vector<uint32_t>& GetLoadShaderSpirv(LoadShader shader) {
  static std::mutex mutex;
  static std::array<std::vector<uint32_t>, kRecipes.size()> modules;
  // Held while compiling, so that two threads never build the same module; requests for other
  // shaders wait too. The returned reference stays valid without the lock, because a filled entry
  // isn't written again.
  const std::scoped_lock lock(mutex);
  const size_t index = IndexOf(shader);
  // An empty entry means not built yet. The checked access also stops an unknown shader before
  // `kRecipes` is indexed with it.
  if (modules.at(index).empty()) {
    modules[index] =
        WithoutDebugInstructions(CompileOwnGlsl(WriteGlsl(kRecipes[index]), ShaderStage::Compute, kSpirv10));
  }
  return modules[index];
}

}  // namespace rex::graphics
