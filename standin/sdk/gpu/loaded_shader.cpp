/*
 * Keeps a copy of a shader's microcode with its hash and works out its use of constants on demand.
 * Load only copies and hashes, and the first Observe after it runs the analysis, whose result
 * serves until the next Load.
 */
#include "standin/sdk/gpu/loaded_shader.h"

#include <rex/graphics/shader.h>
#include <xxhash.h>

#include <cstring>
#include <exception>

namespace rex::gpu {
namespace {

system::ConstantUsage UsageOf(const graphics::ShaderAnalysis& analysis) {
  using graphics::ucode::ControlOp;
  system::ConstantUsage usage{.floatBitmap = analysis.floatConstants, .vertexFetchBitmap = analysis.vertexFetches};
  for (const graphics::ExecBlock& block : analysis.blocks) {
    if (block.control.op == ControlOp::ConditionalExec || block.control.op == ControlOp::ConditionalExecEnd) {
      // Constant 37 sets bit 5 of word 1.
      usage.boolBitmap[block.control.boolConstant / 32] |= 1u << block.control.boolConstant % 32;
    }
  }
  return usage;
}

}  // namespace

void LoadedShader::Load(std::span<const be<uint32_t>> microcode) {
  microcode_.resize(microcode.size());
  std::memcpy(microcode_.data(), microcode.data(), microcode.size_bytes());
  // Hashed from the copy, as the guest may overwrite its own memory meanwhile.
  hash_ = XXH3_64bits(microcode_.data(), microcode.size_bytes());
  analysed_ = false;
}

system::ObservedShader LoadedShader::Observe() {
  if (!analysed_) Analyse();
  return {.hash = hash_, .constants = constants_ ? &*constants_ : nullptr, .writesMemory = writesMemory_};
}

void LoadedShader::Analyse() {
  // Set before the attempt, so a shader that fails is not analysed again at each draw.
  analysed_ = true;
  try {
    graphics::SpirvShader shader(type_, hash_, microcode_);
    shader.AnalyzeUcode();
    constants_ = UsageOf(shader.Analysis());
    writesMemory_ = shader.Analysis().exportsToMemory;
  } catch (const std::exception&) {
    // Clears what an earlier shader left; Observe then reports null constants.
    constants_.reset();
    writesMemory_ = false;
  }
}

}  // namespace rex::gpu
