/*
 * Describes how a captured vertex shader differs from a game's program, and applies such
 * differences to a copy. The control flow is walked to find the instructions that may differ, the
 * comparison turns their changed fields into patches, and applying writes the values back. Both
 * directions use the same field tables, where a field's position is its bit in a patch's mask and
 * the values follow in that order. Programs stay big-endian throughout, and words are swapped only
 * while their fields are read or written.
 */
#include "lumabridge/src/tools/pipeline_list/shader_patches.h"

#include <rex/graphics/microcode.h>

#include <algorithm>
#include <array>
#include <bit>

#include "base/bytes.h"

namespace lumabridge {
namespace {

namespace ucode = rex::graphics::ucode;
using Program = std::span<const uint32_t>;
using ucode::kSlotWords;
using ucode::Slot;

struct Field {
  uint32_t word;
  uint32_t firstBit;
  uint32_t width;

  // The field {0, 20, 5} has the mask 0x01F00000. The shift needs a width below 32.
  constexpr uint32_t Mask() const { return ((1u << width) - 1) << firstBit; }
  constexpr uint32_t In(const Slot& instruction) const { return (instruction[word] & Mask()) >> firstBit; }
};

// A field's place in its table is its bit in the masks of list files.
constexpr auto kVertexFetchFields = std::to_array<Field>({
    {0, 20, 5},  // fetch constant
    {0, 25, 2},  // which fetch of the constant
    {0, 27, 3},  // prefetch count
    {1, 0, 12},  // destination swizzle
    {1, 12, 1},  // signed
    {1, 13, 1},  // integer
    {1, 14, 1},  // signed without zero
    {1, 15, 1},  // index rounded
    {1, 16, 6},  // format
    {1, 24, 6},  // exponent adjust
    {1, 30, 1},  // mini
    {2, 0, 8},   // stride
    {2, 8, 23},  // offset
    {0, 12, 6},  // destination
});

// These 29 fields cover all 96 bits of an instruction, so whatever differs in an ALU instruction
// can be written as a patch. The fetch table has gaps, which is why CompareVertexPrograms checks
// fetches for differences beyond their fields.
constexpr auto kAluFields = std::to_array<Field>({
    {0, 0, 6},  {0, 6, 1},  {0, 7, 1},   // vector destination, relative; absolute constants
    {0, 8, 6},  {0, 14, 1}, {0, 15, 1},  // scalar destination, relative; export
    {0, 16, 4}, {0, 20, 4},              // write masks
    {0, 24, 1}, {0, 25, 1}, {0, 26, 6},  // clamps; scalar opcode
    {1, 0, 8},  {1, 8, 8},  {1, 16, 8},  // swizzles of sources 3, 2 and 1
    {1, 24, 1}, {1, 25, 1}, {1, 26, 1},  // their negation
    {1, 27, 1}, {1, 28, 1},              // predication
    {1, 29, 1}, {1, 30, 1}, {1, 31, 1},  // addressing of constants
    {2, 0, 8},  {2, 8, 8},  {2, 16, 8},  // sources 3, 2 and 1
    {2, 24, 5},                          // vector opcode
    {2, 29, 1}, {2, 30, 1}, {2, 31, 1},  // which of the sources are registers
});

// The game's programs use every form of exec, not just those that can be translated here.
constexpr std::array kExecOpcodes{1u, 2u, 3u, 4u, 5u, 6u, 13u, 14u};

std::span<const Field> FieldsOf(ShaderPatch::Kind kind) {
  if (kind == ShaderPatch::Kind::Alu) return kAluFields;
  return kVertexFetchFields;
}

// The index has to lie within the program, since the span does not check it.
Slot SlotAt(Program program, size_t index) {
  const Program words = program.subspan(index * kSlotWords);
  return {base::ByteSwap(words[0]), base::ByteSwap(words[1]), base::ByteSwap(words[2])};
}

void ListExecuted(Program program, const ucode::ControlFlow& exec, InstructionList& list) {
  // An exec may claim more instructions than the program has, and those past the end are ignored.
  for (uint32_t i = 0; i < exec.count && exec.address + i < program.size() / kSlotWords; ++i) {
    const uint32_t index = exec.address + i;
    if (!exec.IsFetch(i)) {
      list.alu.push_back(index);
    } else if (std::bit_cast<ucode::VertexFetchInstruction>(SlotAt(program, index)).op == ucode::FetchOp::Vertex) {
      list.vertexFetches.push_back(index);
    }
  }
}

// Several execs may run the same instruction, which must get one patch. The order is what the
// binary searches in EqualOutside rely on.
void SortDistinct(std::vector<uint32_t>& values) {
  std::ranges::sort(values);
  values.erase(std::unique(values.begin(), values.end()), values.end());
}

bool Exports(Program program, uint32_t index) {
  return std::bit_cast<ucode::AluInstruction>(SlotAt(program, index)).exports;
}

bool EqualOutside(Program a, Program b, std::span<const uint32_t> fetches, std::span<const uint32_t> exports) {
  // Both programs have the same length. Equality does not depend on the byte order, so the words
  // are compared unswapped; word 13 belongs to instruction 4.
  for (uint32_t word = 0; word < a.size(); ++word) {
    const uint32_t index = word / kSlotWords;
    if (a[word] != b[word] && !std::ranges::binary_search(fetches, index) &&
        !std::ranges::binary_search(exports, index))
      return false;
  }
  return true;
}

bool DiffersBeyondFields(Slot a, const Slot& b, std::span<const Field> fields) {
  // Gives `a` the fields of `b`, so what still differs lies outside them.
  for (const Field& field : fields) a[field.word] = (a[field.word] & ~field.Mask()) | (b[field.word] & field.Mask());
  return a != b;
}

void AddPatch(ShaderPatch::Kind kind, uint32_t index, const Slot& original, const Slot& captured,
              std::vector<ShaderPatch>& patches) {
  ShaderPatch patch{.kind = kind, .instruction = static_cast<uint16_t>(index)};
  const auto fields = FieldsOf(kind);
  // Goes from the lowest bit up, the order in which ApplyPatches takes the values. A fetch whose
  // format and stride changed gets the mask 0x900, with the format's value first.
  for (size_t bit = 0; bit < fields.size(); ++bit) {
    if (fields[bit].In(original) == fields[bit].In(captured)) continue;
    patch.fieldMask |= 1u << bit;
    patch.values.push_back(fields[bit].In(captured));
  }
  if (patch.fieldMask != 0) patches.push_back(std::move(patch));
}

}  // namespace

// Drops bits that have no field in the table: for the 14 fetch fields, those outside 0x3FFF.
uint32_t ShaderPatch::KnownFields() const { return fieldMask & ((1u << FieldsOf(kind).size()) - 1); }

InstructionList ListInstructions(Program program) {
  InstructionList list;
  // Control flow ends where the first executed instruction begins.
  size_t end = program.size() / kSlotWords;
  // The bound shrinks during the walk: an exec at address 4 leaves slots 0 to 3 as control flow.
  for (size_t index = 0; index < end; ++index) {
    for (const ucode::ControlFlow& control : ucode::UnpackControlFlow(SlotAt(program, index))) {
      // Other control instructions must not reach the next line, where their address would cut the
      // walk short.
      if (control.count == 0 || std::ranges::count(kExecOpcodes, static_cast<uint32_t>(control.op)) == 0) continue;
      end = std::min<size_t>(end, control.address);
      ListExecuted(program, control, list);
    }
  }
  SortDistinct(list.vertexFetches);
  SortDistinct(list.alu);
  return list;
}

std::vector<uint32_t> ApplyPatches(Program program, std::span<const ShaderPatch> patches) {
  std::vector<uint32_t> patched(program.begin(), program.end());
  for (const ShaderPatch& patch : patches) {
    const auto fields = FieldsOf(patch.kind);
    // Moves on only when a field is written, since the values are stored without gaps for the
    // unset bits.
    auto value = patch.values.begin();
    for (size_t bit = 0; bit < fields.size() && value != patch.values.end(); ++bit) {
      const Field& field = fields[bit];
      const size_t word = size_t{patch.instruction} * kSlotWords + field.word;
      // A patch to an instruction past the program's end changes nothing, and an empty program
      // stays empty.
      if (!((patch.fieldMask >> bit) & 1) || word >= patched.size()) continue;
      const uint32_t kept = base::ByteSwap(patched[word]) & ~field.Mask();
      // Masked again after the shift, so a value too wide for its field cannot spill into the
      // neighbouring ones.
      patched[word] = base::ByteSwap(kept | ((*value++ << field.firstBit) & field.Mask()));
    }
  }
  return patched;
}

ProgramDifference CompareVertexPrograms(Program original, Program captured, const InstructionList& instructions) {
  std::vector<uint32_t> exports;
  // An export on either side is enough, so a patch can also turn exporting on or off. ALU
  // instructions that export in neither program have to be equal. The copy keeps the sorted order
  // that EqualOutside needs.
  std::ranges::copy_if(instructions.alu, std::back_inserter(exports),
                       [&](uint32_t index) { return Exports(original, index) || Exports(captured, index); });
  if (!EqualOutside(original, captured, instructions.vertexFetches, exports))
    return {ProgramDifference::Kind::Unrelated};

  ProgramDifference difference{ProgramDifference::Kind::Patchable};
  for (const uint32_t index : instructions.vertexFetches) {
    const Slot before = SlotAt(original, index), after = SlotAt(captured, index);
    // One such fetch rules out the candidate, and the patches gathered so far are dropped.
    if (DiffersBeyondFields(before, after, kVertexFetchFields)) return {ProgramDifference::Kind::FetchBeyondItsFields};
    AddPatch(ShaderPatch::Kind::VertexFetch, index, before, after, difference.patches);
  }
  for (const uint32_t index : exports) {
    AddPatch(ShaderPatch::Kind::Alu, index, SlotAt(original, index), SlotAt(captured, index), difference.patches);
  }
  return difference;
}

}  // namespace lumabridge
