#pragma once

#include <rex/graphics/registers.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "lumabridge/src/capture/d3d_calls.h"

// What one verification collects. "CPU" values are the state tracker's and "GPU" values the command processor's.
// Addresses are physical, and arrays of two are by stage: vertex, then pixel.
namespace lumabridge::observer {

inline constexpr size_t kStageCount = 2;
inline constexpr std::array<const char*, kStageCount> kStageNames{"vertex", "pixel"};
inline constexpr std::array<const char*, kStageCount> kStageLabels{"VS", "PS"};

// The tracker's state at the leave of one draw call.
struct CapturedDraw {
  uint32_t sequence = 0;
  D3DCall call{};
  uint32_t frame = 0;
  uint32_t start = 0;  // The call's range of the command buffer; above `end` when it wrapped.
  uint32_t end = 0;
  bool packetsNotFullyRead = false;

  std::vector<uint32_t> trackedRegisters;  // The profile's register blocks, one after the other.
  std::array<uint32_t, rex::graphics::reg::kFetchConstantWords> fetchConstants{};
  std::array<uint32_t, kStageCount * rex::graphics::reg::kFloatConstantWordsPerStage> floatConstants{};
  std::array<uint32_t, rex::graphics::reg::kBoolLoopConstantWords> boolLoopConstants{};
  std::array<uint64_t, kStageCount> programHash{};  // 0 without a program.
  std::array<bool, kStageCount> programInline{};

  uint32_t executions = 0;               // A packet in a tiled pass is executed once for each tile.
  std::vector<uint32_t> firstExecution;  // The GPU's registers then, from the first context register on.
};

struct CallRange {
  uint32_t start;
  uint32_t end;
  D3DCall call;
};

// A draw packet that belongs to no captured draw.
struct PacketNote {
  uint32_t address;
  rex::graphics::reg::DrawInitiator initiator;
  uint32_t surface;
  uint32_t color;
  uint32_t depth;
  rex::graphics::reg::ModeControl mode;
  std::array<uint64_t, kStageCount> programHash;
  uint32_t after;  // Outside the ring: the last packet seen within the verified frames.
};

// How often one register, slot or constant differed, and how it did the first time.
struct TallyEntry {
  uint32_t count = 0;
  uint32_t cpu = 0;
  uint32_t gpu = 0;
  uint32_t draw = 0;
};
using Tally = std::map<uint32_t, TallyEntry>;

struct ProgramMismatches {
  uint32_t draws = 0;
  uint32_t inlineDraws = 0;
  std::set<std::pair<uint64_t, uint64_t>> hashes;  // The first few {CPU, GPU}.
};

// Where the command processor stands with regard to the verified frames.
enum class PacketPhase { Before, Within, After };

struct VerificationFindings {
  uint32_t firstFrame = 0;
  uint32_t lastFrame = 0;

  std::map<uint32_t, CapturedDraw> draws;  // By their `end`.
  std::vector<CallRange> calls;
  uint64_t callsNotFullyRead = 0;
  uint64_t indirectBuffers = 0;
  uint64_t literalLoads = 0;  // Of four values each.

  PacketPhase phase = PacketPhase::Before;
  uint64_t packetsBefore = 0;
  uint64_t packetsWithin = 0;
  uint64_t packetsAfter = 0;
  uint64_t packetsMatched = 0;
  std::vector<PacketNote> unmatched;
  std::vector<PacketNote> outsideRing;

  uint64_t fullyMatched = 0;  // Draws without a difference at their first execution.
  uint64_t shadersWithoutAnalysis = 0;
  std::array<uint64_t, kStageCount> floatsCompared{};

  Tally renderState;
  Tally vertexFetch;
  Tally textureFetch;
  std::array<Tally, kStageCount> floatConstants;
  Tally boolConstants;
  Tally loopConstants;
  Tally betweenExecutions;
  std::array<ProgramMismatches, kStageCount> programs;
  std::set<std::pair<uint32_t, uint32_t>> constantBases;  // {SQ_VS_CONST, SQ_PS_CONST}
  std::set<uint64_t> memoryExportingShaders;
  std::vector<std::string> firstMismatches;
};

}  // namespace lumabridge::observer
