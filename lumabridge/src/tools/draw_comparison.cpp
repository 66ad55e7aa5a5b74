/*
 * Checks what was captured for a draw on the CPU side against the registers and shaders that the
 * executed packet shows. CompareDraw makes one Comparison for each packet, and its steps add the
 * differences to findings shared by all draws. The first difference described becomes the draw's
 * line in the report. The first execution also stores a copy of the GPU's registers in the draw,
 * and later executions of the same draw are held against that copy.
 */
#include "lumabridge/src/tools/draw_comparison.h"

#include <fmt/format.h>

#include <algorithm>
#include <climits>
#include <optional>
#include <span>

#include "lumabridge/src/tools/register_names.h"

namespace lumabridge::observer {
namespace {

namespace reg = rex::graphics::reg;
namespace xenos = rex::graphics::xenos;
using rex::system::ConstantUsage;
using rex::system::ObservedShader;

// These two limits keep the stored examples short; the counters beside them go on counting.
constexpr size_t kMaxFirstMismatches = 24;
constexpr size_t kMaxHashPairs = 8;
constexpr uint32_t kComponents = 4;
constexpr uint32_t kBoolCount = 256;
constexpr uint32_t kLoopCount = 32;
// The words that the bools fill in boolLoopConstants, and so the index of the first loop constant
// there.
constexpr uint32_t kBoolWords = reg::SHADER_CONSTANT_LOOP_00 - reg::SHADER_CONSTANT_BOOL_000_031;

// Only resolves and queries use these, and they write them past the device's copy.
constexpr bool UnusedByDraws(uint32_t number) {
  return (number >= reg::RB_COPY_CONTROL && number <= reg::RB_COPY_SURFACE_SLICE) ||
         number == reg::RB_SAMPLE_COUNT_ADDR;
}

// Counts from the lowest bit of the first word, for words of any width: index 37 is bit 5 of word
// 1 in 32-bit words, and bit 37 of word 0 in 64-bit ones.
template <typename Word>
uint32_t Bit(const Word* words, uint32_t index) {
  constexpr uint32_t kBits = sizeof(Word) * CHAR_BIT;
  return (words[index / kBits] >> (index % kBits)) & 1;
}

// Gives the index of the first word that differs, or nothing when all are equal. Both sides must
// have `count` words.
std::optional<uint32_t> FirstDifference(const uint32_t* cpu, const uint32_t* gpu, uint32_t count) {
  const uint32_t* found = std::mismatch(cpu, cpu + count, gpu).first;
  return found == cpu + count ? std::nullopt : std::optional<uint32_t>(found - cpu);
}

class Comparison {
 public:
  // The registers are not copied, so the packet has to outlive the comparison. Shader 0 is the
  // vertex shader and 1 the pixel shader, the same order as the stage indices.
  Comparison(CapturedDraw& draw, const rex::system::ObservedDraw& packet, VerificationFindings& findings)
      : draw_(draw), gpu_(packet.registers), shaders_{packet.vertexShader, packet.pixelShader}, findings_(findings) {}

  // The order of the steps decides which difference a draw is reported with.
  void Run(const Profile& profile) {
    CompareRenderState(profile);
    CompareVertexFetches();
    CompareTextureFetches();
    findings_.constantBases.emplace(gpu_[reg::SQ_VS_CONST], gpu_[reg::SQ_PS_CONST]);
    for (size_t stage = 0; stage < kStageCount; ++stage) CompareFloatConstants(stage);
    for (const ObservedShader& shader : shaders_) {
      if (shader.constants) CompareBoolsAndLoops(*shader.constants);
      if (shader.writesMemory) findings_.memoryExportingShaders.insert(shader.hash);
    }
    for (size_t stage = 0; stage < kStageCount; ++stage) CompareProgram(stage);
    // The count before the increment decides: 0 is the first execution, which stores the copy that
    // the other branch reads.
    if (draw_.executions++ == 0) {
      ConcludeFirstExecution();
    } else {
      CompareWithFirstExecution();
    }
  }

 private:
  void CompareRenderState(const Profile& profile);
  void CompareVertexFetches();
  void CompareTextureFetches();
  void CompareFloatConstants(size_t stage);
  void CompareBoolsAndLoops(const ConstantUsage& usage);
  void CompareProgram(size_t stage);
  void ConcludeFirstExecution();
  void CompareWithFirstExecution();

  // Tallies the values when they differ, and says whether they do.
  bool Differs(Tally& tally, uint32_t key, uint32_t cpu, uint32_t gpu) const {
    if (cpu == gpu) return false;
    // try_emplace keeps the entry of the first difference under a key, with its values and draw;
    // later ones only raise the count. A new entry starts at 0 and is raised to 1 here.
    ++tally.try_emplace(key, TallyEntry{0, cpu, gpu, draw_.sequence}).first->second.count;
    return true;
  }

  template <typename... Args>
  void Describe(fmt::format_string<Args...> format, Args&&... arguments) {
    // Only the first description of a draw is kept, which is why the order of the steps in Run
    // matters.
    if (firstDifference_.empty()) firstDifference_ = fmt::format(format, std::forward<Args>(arguments)...);
  }

  CapturedDraw& draw_;
  const uint32_t* const gpu_;
  const std::array<ObservedShader, kStageCount> shaders_;
  VerificationFindings& findings_;
  std::string firstDifference_;
};

void Comparison::CompareRenderState(const Profile& profile) {
  auto captured = draw_.trackedRegisters.begin();
  for (const Profile::RegisterBlock& block : profile.register_blocks) {
    for (uint32_t i = 0; i < block.count; ++i) {
      const uint32_t number = block.first_register + i;
      // The captured values lie end to end in the order of the profile's blocks. One has to be
      // taken for every register, before the test that may skip it, or all later ones would be
      // compared with the wrong register. The draw must have been captured with this same profile.
      const uint32_t cpu = *captured++;
      if (!UnusedByDraws(number) && Differs(findings_.renderState, number, cpu, gpu_[number])) {
        Describe("{} cpu={:#x} gpu={:#x}", RegisterName(number), cpu, gpu_[number]);
      }
    }
  }
}

void Comparison::CompareVertexFetches() {
  const ConstantUsage* usage = shaders_[0].constants;
  if (!usage) {
    ++findings_.shadersWithoutAnalysis;
    return;
  }
  for (uint32_t word = 0; word < reg::kFetchConstantWords; ++word) {
    // Both words of a fetch constant share this key and the usage bit. With 2 words to a constant,
    // word 7 is dword 1 of constant 3.
    const uint32_t index = word / xenos::kVertexFetchWords;
    const uint32_t cpu = draw_.fetchConstants[word];
    const uint32_t gpu = gpu_[reg::SHADER_CONSTANT_FETCH_00_0 + word];
    if (Bit(usage->vertexFetchBitmap.data(), index) && Differs(findings_.vertexFetch, index, cpu, gpu)) {
      Describe("vertex fetch {} dword {} cpu={:#x} gpu={:#x}", index, word % xenos::kVertexFetchWords, cpu, gpu);
    }
  }
}

// Which slots a shader reads is not known, so a difference here does not count against the draw.
void Comparison::CompareTextureFetches() {
  // Reads the same registers as the vertex fetches, now divided into texture slots. Only the first
  // differing word of a slot is tallied, and Describe is not called, so the draw can still count
  // as matched.
  for (uint32_t slot = 0; slot < xenos::kTextureFetchCount; ++slot) {
    const uint32_t* cpu = &draw_.fetchConstants[slot * xenos::kTextureFetchWords];
    const uint32_t* gpu = &gpu_[reg::SHADER_CONSTANT_FETCH_00_0 + slot * xenos::kTextureFetchWords];
    if (const auto word = FirstDifference(cpu, gpu, xenos::kTextureFetchWords)) {
      Differs(findings_.textureFetch, slot, cpu[*word], gpu[*word]);
    }
  }
}

void Comparison::CompareFloatConstants(size_t stage) {
  const ConstantUsage* usage = shaders_[stage].constants;
  if (!usage) return;
  // A shader numbers its constants from the base of its stage's window. The base comes from the
  // GPU's registers for both sides, so the same place is compared in each.
  const uint32_t base = reg::FromWord<reg::ConstantWindow>(gpu_[stage == 0 ? reg::SQ_VS_CONST : reg::SQ_PS_CONST]).base;
  for (uint32_t index = 0; index < xenos::kFloatConstantsPerStage; ++index) {
    // With dynamic addressing the shader computes the index as it runs, so the bitmap cannot tell
    // which constants it reads and all of them are compared.
    if (!usage->floatDynamicAddressing && !Bit(usage->floatBitmap.data(), index)) continue;
    ++findings_.floatsCompared[stage];
    // With a base of 256, c5 is vector 261 and starts at word 1044. The remainder wraps an index
    // past the end of the constants round to their start.
    const size_t word = (base + index) * kComponents % draw_.floatConstants.size();
    const uint32_t* cpu = &draw_.floatConstants[word];
    const uint32_t* gpu = &gpu_[reg::SHADER_CONSTANT_000_X + word];
    // A vector counts once, by its first differing component, even when several differ.
    if (const auto component = FirstDifference(cpu, gpu, kComponents)) {
      Differs(findings_.floatConstants[stage], index, cpu[*component], gpu[*component]);
      Describe("{} c{}.{} cpu={:#x} gpu={:#x}", kStageLabels[stage], index, "xyzw"[*component], cpu[*component],
               gpu[*component]);
    }
  }
}

// Bools are compared bit by bit, so that one wrong bit does not blame the others in its word; loop
// constants are compared as whole words. Constants that the shader does not use are passed over in
// both.
void Comparison::CompareBoolsAndLoops(const ConstantUsage& usage) {
  for (uint32_t index = 0; index < kBoolCount; ++index) {
    const uint32_t cpu = Bit(draw_.boolLoopConstants.data(), index);
    const uint32_t gpu = Bit(&gpu_[reg::SHADER_CONSTANT_BOOL_000_031], index);
    if (Bit(usage.boolBitmap.data(), index) && Differs(findings_.boolConstants, index, cpu, gpu)) {
      Describe("bool {} cpu={} gpu={}", index, cpu, gpu);
    }
  }
  for (uint32_t index = 0; index < kLoopCount; ++index) {
    const uint32_t cpu = draw_.boolLoopConstants[kBoolWords + index];
    const uint32_t gpu = gpu_[reg::SHADER_CONSTANT_LOOP_00 + index];
    if (Bit(&usage.loopBitmap, index) && Differs(findings_.loopConstants, index, cpu, gpu)) {
      Describe("loop {} cpu={:#x} gpu={:#x}", index, cpu, gpu);
    }
  }
}

void Comparison::CompareProgram(size_t stage) {
  const uint64_t cpu = draw_.programHash[stage];
  const uint64_t gpu = shaders_[stage].hash;
  // A hash of 0 on the GPU's side gives nothing to compare with, so the stage is passed over.
  if (gpu == 0 || gpu == cpu) return;

  ProgramMismatches& mismatches = findings_.programs[stage];
  ++mismatches.draws;
  if (draw_.programInline[stage]) ++mismatches.inlineDraws;
  if (mismatches.hashes.size() < kMaxHashPairs) mismatches.hashes.emplace(cpu, gpu);
  Describe("{} program cpu={:016x}{} gpu={:016x}", kStageNames[stage], cpu,
           draw_.programInline[stage] ? " (inline)" : "", gpu);
}

void Comparison::ConcludeFirstExecution() {
  // The end is exclusive, so the + 1 takes in the last loop constant. Element 0 is
  // kFirstContextRegister, and CompareWithFirstExecution counts up from the same register.
  draw_.firstExecution.assign(&gpu_[reg::kFirstContextRegister], &gpu_[reg::SHADER_CONSTANT_LOOP_31 + 1]);
  // Empty means that no step called Describe. Differences in texture fetches, and shaders without
  // analysis, do not prevent a full match.
  if (firstDifference_.empty()) {
    ++findings_.fullyMatched;
  } else if (findings_.firstMismatches.size() < kMaxFirstMismatches) {
    findings_.firstMismatches.push_back(fmt::format("#{} {} (frame {}{}) vs={:016x} ps={:016x}: {}", draw_.sequence,
                                                    D3DCallName(draw_.call), draw_.frame,
                                                    draw_.packetsNotFullyRead ? ", packets not fully read" : "",
                                                    shaders_[0].hash, shaders_[1].hash, firstDifference_));
  }
}

// Both sides are the GPU's registers here: the tally's cpu value is that of the first execution.
// The copy is not renewed, so the third execution is compared with the first, not the second.
void Comparison::CompareWithFirstExecution() {
  uint32_t number = reg::kFirstContextRegister;
  for (const uint32_t first : draw_.firstExecution) {
    Differs(findings_.betweenExecutions, number, first, gpu_[number]);
    ++number;
  }
}

}  // namespace

// Changes the draw as well as the findings: it raises the execution count and, the first time,
// stores the registers. Each executed packet should therefore be passed once, in order of
// execution.
void CompareDraw(CapturedDraw& draw, const rex::system::ObservedDraw& packet, const Profile& profile,
                 VerificationFindings& findings) {
  Comparison(draw, packet, findings).Run(profile);
}

}  // namespace lumabridge::observer
