// Before it draws, the game rewrites a vertex shader's fetches for its vertex layout and its exports for the pixel
// shader. A patch records such a change to one instruction, field by field. Programs here are big-endian words.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace lumabridge {

struct ShaderPatch {
  enum class Kind : uint8_t { VertexFetch = 0, Alu = 1 };

  Kind kind = Kind::VertexFetch;
  uint16_t instruction = 0;
  uint32_t fieldMask = 0;
  std::vector<uint32_t> values;  // One for each bit of the mask, the lowest first.

  // The bits of a mask that name a field of this kind.
  [[nodiscard]] uint32_t KnownFields() const;
  bool operator==(const ShaderPatch&) const = default;
};

// Each sorted and without repeats.
struct InstructionList {
  std::vector<uint32_t> vertexFetches;
  std::vector<uint32_t> alu;
};

[[nodiscard]] InstructionList ListInstructions(std::span<const uint32_t> program);

// Fields outside the program are skipped.
[[nodiscard]] std::vector<uint32_t> ApplyPatches(std::span<const uint32_t> program,
                                                 std::span<const ShaderPatch> patches);

struct ProgramDifference {
  enum class Kind {
    Patchable,
    FetchBeyondItsFields,  // The same program, but a vertex fetch differs in a bit that no patch changes.
    Unrelated,
  };

  Kind kind = Kind::Unrelated;
  std::vector<ShaderPatch> patches;
};

// How `original` becomes `captured`, a vertex program of the same length whose instructions are given.
[[nodiscard]] ProgramDifference CompareVertexPrograms(std::span<const uint32_t> original,
                                                      std::span<const uint32_t> captured,
                                                      const InstructionList& instructions);

}  // namespace lumabridge
