/*
 * Reads a shader's microcode and works out what a draw and a translation need to know about it.
 * The constructor puts the words in host byte order; AnalyzeUcode then follows the control flow
 * into blocks of typed instructions and visits each to record registers, constants, fetches,
 * bindings and exports. The queries about registers, interpolators and modifications answer from
 * that record, so they are meaningful only after the analysis. Binding names are made here too, so
 * that declarations and uses in the GLSL agree.
 */
#include <fmt/format.h>
#include <rex/graphics/shader.h>
#include <rex/graphics/shader_modification.h>

#include <algorithm>
#include <stdexcept>

#include "base/bytes.h"

namespace rex::graphics {
namespace {

using namespace ucode;
using xenos::ShaderType;

Slot ReadSlot(std::span<const uint32_t> words, size_t index) {
  const size_t first = index * kSlotWords;
  if (first + kSlotWords > words.size()) throw std::out_of_range("access violation");
  return {words[first], words[first + 1], words[first + 2]};
}

bool IsExec(ControlOp op) { return op >= ControlOp::Exec && op <= ControlOp::ConditionalExecEnd; }

ExecBlock ReadBlock(std::span<const uint32_t> words, const ControlFlow& control) {
  ExecBlock block{.control = control};
  // Such a block stays empty: its address and count are not those of instructions.
  if (!IsExec(control.op)) return block;
  for (uint32_t i = 0; i < control.count; ++i) {
    const Slot slot = ReadSlot(words, control.address + i);
    if (!control.IsFetch(i)) {
      // Both kinds of fetch are first viewed as a vertex fetch to read the opcode. Any other
      // opcode lands in the texture form, and the writer refuses the ones it does not know.
      block.instructions.emplace_back(std::bit_cast<AluInstruction>(slot));
    } else if (const auto fetch = std::bit_cast<VertexFetchInstruction>(slot); fetch.op == FetchOp::Vertex) {
      block.instructions.emplace_back(fetch);
    } else {
      block.instructions.emplace_back(std::bit_cast<TextureFetchInstruction>(slot));
    }
  }
  return block;
}

// Control flow that is not understood ends the reading as the last block, for the translator to refuse.
std::vector<ExecBlock> ReadBlocks(std::span<const uint32_t> words) {
  std::vector<ExecBlock> blocks;
  // Control flow lies ahead of the instructions it runs, so the lowest address executed bounds it.
  // An exec at address 2 leaves slots 0 and 1, four entries, to be read.
  size_t firstExecuted = SIZE_MAX;
  for (size_t index = 0; index < firstExecuted; ++index) {
    for (const ControlFlow& control : UnpackControlFlow(ReadSlot(words, index))) {
      if (control.op == ControlOp::Nop) continue;
      blocks.push_back(ReadBlock(words, control));
      // A conditional end does not stop the reading, since the program goes on when its condition
      // fails.
      if (control.op == ControlOp::ExecEnd || !IsExec(control.op)) return blocks;
      // An exec without instructions says nothing about where the instructions begin, so its
      // address must not lower the bound.
      if (control.count != 0) firstExecuted = std::min<size_t>(firstExecuted, control.address);
    }
  }
  throw std::runtime_error("the control flow has no end");
}

// Order of first appearance is kept, and DeclareTextures numbers the bindings by it.
template <typename Binding>
void AddOnce(std::vector<Binding>& bindings, const Binding& binding) {
  if (std::ranges::find(bindings, binding) == bindings.end()) bindings.push_back(binding);
}

// Notes what each instruction reads and writes.
class UseCollector {
 public:
  // The collector must note at least the constants that ProgramWriter reads: a missing one would
  // shift the packed places of those after it.
  UseCollector(ShaderType type, ShaderAnalysis& analysis) : type_(type), analysis_(analysis) {}

  void operator()(const AluInstruction& alu) {
    // Opcodes missing from the tables are passed over here, as ProgramWriter decides whether to
    // refuse them.
    const Operation* vector = Find(kVectorOperations, alu.vectorOpcode);
    const Operation* scalar = Find(kScalarOperations, alu.scalarOpcode);
    const Sources sources = GetSources(alu);
    if (vector) {
      for (uint32_t i = 0; i < vector->sourceCount; ++i) NoteSource(sources[i]);
      if (vector->effect == Effect::Kill) analysis_.killsPixels = true;
    }
    if (scalar) NoteSource(sources[kScalarSource]);
    // An empty mask writes nothing, so its destination must not raise the register bound or count
    // as an export. Apply uses the same condition.
    if (vector && vector->effect == Effect::Result && alu.vectorWriteMask != 0) {
      NoteDestination(alu.vectorDestination, alu.vectorDestinationRelative, alu.exports);
    }
    if (scalar && scalar->effect == Effect::Result && alu.scalarWriteMask != 0) {
      NoteDestination(alu.scalarDestination, alu.scalarDestinationRelative, alu.exports);
    }
  }

  void operator()(const VertexFetchInstruction& fetch) {
    NoteRegister(fetch.destination, fetch.destinationRelative);
    // A mini fetch takes its address from the fetch before it, so its own source and constant are
    // not noted.
    if (fetch.mini) return;
    NoteRegister(fetch.source, fetch.sourceRelative);
    const uint32_t constant = fetch.FetchConstant();
    if (constant >= xenos::kVertexFetchCount) throw std::out_of_range("access violation");
    // One bit for each constant, 32 to a word: constant 70 is bit 6 of word 2.
    analysis_.vertexFetches[constant / 32] |= 1u << (constant % 32);
  }

  void operator()(const TextureFetchInstruction& fetch) {
    NoteRegister(fetch.destination, fetch.destinationRelative);
    NoteRegister(fetch.source, fetch.sourceRelative);
    analysis_.textureFetches |= 1u << fetch.constant;
    // Which view is sampled depends on signs known only when the shader runs, so both are bound.
    for (const bool isSigned : {false, true}) AddOnce(analysis_.textureBindings, TextureBinding::Of(fetch, isSigned));
    AddOnce(analysis_.samplerBindings, SamplerBinding::Of(fetch));
  }

 private:
  void NoteRegister(uint32_t number, bool relative) {
    // The bound is one past the highest number: using only r[7] makes it 8.
    analysis_.registerBound = std::max(analysis_.registerBound, number + 1);
    analysis_.addressesRegistersDynamically |= relative;
  }

  void NoteSource(const Source& source) {
    if (!source.constant) {
      NoteRegister(source.number, source.relative);
    } else if (source.relative) {
      // The address is unknown until the shader runs, so any constant may be read and all must be
      // supplied.
      analysis_.floatConstants.fill(UINT64_MAX);
    } else {
      analysis_.floatConstants[source.number / 64] |= uint64_t{1} << (source.number % 64);
    }
  }

  // The same number means different things by case: a register without the export flag, otherwise
  // memory, or a slot that depends on the stage.
  void NoteDestination(uint32_t number, bool relative, bool exports) {
    if (!exports) {
      NoteRegister(number, relative);
    } else if (number >= export_slot::kFirstMemory && number <= export_slot::kLastMemory) {
      analysis_.exportsToMemory = true;
    } else if (type_ == ShaderType::Vertex) {
      analysis_.writesPosition |= number == export_slot::kPosition;
      analysis_.writesPointSize |= number == export_slot::kPointSize;
      if (number < xenos::kInterpolatorCount) analysis_.writtenInterpolators |= 1u << number;
    } else {
      analysis_.writesDepth |= number == export_slot::kDepth;
      if (number < xenos::kColorTargetCount) analysis_.writtenColorTargets |= 1u << number;
    }
  }

  ShaderType type_;
  ShaderAnalysis& analysis_;
};

}  // namespace

TextureBinding TextureBinding::Of(const TextureFetchInstruction& fetch, bool isSigned) {
  // One-dimensional textures are raised to 2D, so that they share a binding with 2D uses of the
  // same constant.
  return {fetch.constant, std::max<xenos::Dimension>(fetch.dimension, xenos::Dimension::k2D), isSigned};
}

std::string TextureBinding::Name() const {
  constexpr std::array kDimensions{"2d", "2d", "3d", "cube"};
  // Constant 3 as a signed 2D texture is named xe_texture3_2d_s.
  return fmt::format("xe_texture{}_{}_{}", fetchConstant, kDimensions[static_cast<size_t>(dimension)],
                     isSigned ? 's' : 'u');
}

SamplerBinding SamplerBinding::Of(const TextureFetchInstruction& fetch) {
  return SamplerBinding{.fetchConstant = fetch.constant,
                        .magFilter = fetch.magFilter,
                        .minFilter = fetch.minFilter,
                        .mipFilter = fetch.mipFilter,
                        .anisotropy = fetch.anisotropy};
}

// The name covers every field that Of fills, so differing samplers on one constant stay apart.
// Filters 1, 1, 0 and anisotropy 3 on constant 5 give xe_sampler5_llp_a4.
std::string SamplerBinding::Name() const {
  constexpr std::array kAnisotropies{"_a0", "_a1", "_a2", "_a4", "_a8", "_a16", "_a32", ""};
  const auto letter = [](xenos::TextureFilter filter) { return "plbf"[static_cast<size_t>(filter)]; };
  return fmt::format("xe_sampler{}_{}{}{}{}", uint32_t{fetchConstant}, letter(magFilter), letter(minFilter),
                     letter(mipFilter), kAnisotropies[static_cast<size_t>(anisotropy)]);
}

SpirvShader::SpirvShader(ShaderType type, uint64_t hash, std::span<const uint32_t> microcode)
    : type_(type), hash_(hash), words_(microcode.size()) {
  // Swapped once here, so that the later bit casts see fields in host order.
  std::ranges::transform(microcode, words_.begin(), base::ByteSwap<uint32_t>);
}

void SpirvShader::AnalyzeUcode() {
  // A fresh record clears earlier results, which the or-ing and counting below depend on. If the
  // reading throws, the previous record stays.
  analysis_ = {.blocks = ReadBlocks(words_)};
  UseCollector collector(type_, analysis_);
  // The collector writes to the same analysis that this loop walks, so it must leave the blocks
  // alone.
  for (const ExecBlock& block : analysis_.blocks) {
    for (const auto& instruction : block.instructions) std::visit(collector, instruction);
  }
  for (const uint64_t bits : analysis_.floatConstants) analysis_.floatConstantCount += std::popcount(bits);
}

uint32_t SpirvShader::GetDynamicRegisterCount(reg::ProgramControl control) const {
  // Zero says that registers are addressed by fixed numbers only, and registerBound alone is
  // enough.
  if (!analysis_.addressesRegistersDynamically) return 0;
  const uint32_t highest = type_ == ShaderType::Vertex ? control.vsHighestRegister : control.psHighestRegister;
  return std::max(analysis_.registerBound, highest + 1);
}

InterpolatorInputs SpirvShader::GetInterpolatorInputs(reg::ProgramControl control, reg::ContextMisc misc) const {
  const uint32_t count =
      std::min(xenos::kInterpolatorCount, std::max(analysis_.registerBound, GetDynamicRegisterCount(control)));
  // A count of 3 gives the mask 0b111; if generated parameters go to interpolator 1, its bit is
  // cleared and 0b101 remains.
  InterpolatorInputs inputs{.mask = (1u << count) - 1};
  if (control.paramGen && misc.paramGenInterpolator < count) {
    inputs.paramGen = uint32_t{misc.paramGenInterpolator};
    inputs.mask &= ~(1u << misc.paramGenInterpolator);
  }
  return inputs;
}

bool SpirvShader::AcceptsModification(uint64_t modification) const {
  if (type_ == ShaderType::Vertex) {
    const auto key = VertexModification::FromKey(modification);
    const bool knownHostType = key.hostType == HostVertexShaderType::Vertex ||
                               key.hostType == HostVertexShaderType::PointList ||
                               key.hostType == HostVertexShaderType::RectangleList;
    return knownHostType && key.unused25 == 0 && key.unused36 == 0 && key.dynamicRegisterCount <= kRegisterCount;
  }
  const auto key = PixelModification::FromKey(modification);
  // Early tests would settle depth and stencil before the shader could discard the pixel or change
  // its depth, so the two are not combined.
  const bool decidesCoverage = analysis_.killsPixels || analysis_.writesDepth;
  return key.unused47 == 0 && key.dynamicRegisterCount <= kRegisterCount &&
         !(key.earlyDepthStencil && decidesCoverage) && (key.paramGen || !key.paramGenPoint);
}

SpirvShader::SpirvTranslation& SpirvShader::GetOrCreateTranslation(uint64_t modification) {
  // try_emplace builds a translation only for a new modification; a known one is returned with the
  // state it has.
  return translations_.try_emplace(modification, *this, modification).first->second;
}

}  // namespace rex::graphics
