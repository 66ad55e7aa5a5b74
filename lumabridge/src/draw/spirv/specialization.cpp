/*
 * Finds the loads from a named constant block whose offsets can be worked out from the module
 * alone, and replaces chosen ones with constants. A single scan follows access chains and records
 * each usable load with its word position, type and dword offset. FindSpecializableLoads turns the
 * loads within the ranges into a sorted table of dwords; SpecializeSpirv scans again and takes the
 * values for those dwords in the table's order. The table passed to it must therefore be sorted,
 * with the values in parallel.
 */
#include "lumabridge/src/draw/spirv/specialization.h"

#include <rex/graphics/system_constants.h>

#include <algorithm>
#include <array>
#include <optional>

#include "lumabridge/src/draw/spirv/module.h"

namespace lumabridge {
namespace {

using namespace spirv;
using rex::graphics::SystemConstants;

constexpr uint32_t kDwordBits = 32;
constexpr uint32_t kDwordBytes = 4;
constexpr uint32_t kMaxComponents = 4;

// The end is exclusive: a field of 4 bytes at offset 16 gives {16, 20}.
constexpr ByteRange Field(size_t offset, size_t size) {
  return {static_cast<uint32_t>(offset), static_cast<uint32_t>(offset + size)};
}

constexpr std::array kSpecializedRanges{
    Field(offsetof(SystemConstants, flags), sizeof(SystemConstants::flags)),
    Field(offsetof(SystemConstants, texturesAtRenderScale), sizeof(SystemConstants::texturesAtRenderScale)),
    Field(offsetof(SystemConstants, textureSigns), sizeof(SystemConstants::textureSigns)),
    Field(offsetof(SystemConstants, textureSwizzles), sizeof(SystemConstants::textureSwizzles)),
};

// Accepts signed and unsigned alike; the third operand is the signedness, which IsUint32 tests.
bool IsInt32(const Instruction& type) { return type.Is(Op::TypeInt, 3) && type[1] == kDwordBits; }
bool IsUint32(const Instruction& type) { return IsInt32(type) && type[2] == 0; }
bool IsFloat32(const Instruction& type) { return type.Is(Op::TypeFloat, 2) && type[1] == kDwordBits; }

// Follows access chains with constant indices from the block's variable to the loads at their ends.
class LoadScanner {
 public:
  LoadScanner(const Module& module, Id block) : module_(module), block_(block) {}

  // Gives its result away, so a scanner serves for one scan, which the && qualifier makes visible
  // at the call.
  BlockLoads Scan() && {
    for (const Instruction& instruction : module_.Instructions()) Visit(instruction);
    return std::move(result_);
  }

 private:
  // A byte offset from the start of the block and the type found there.
  struct Place {
    uint32_t byteOffset;
    Id type;
  };

  // Works in one pass because a module defines types, constants and decorations before the
  // functions that use them, and a chain before the loads through it.
  void Visit(const Instruction& instruction) {
    if (IsUint32(instruction)) {
      if (result_.uintType == 0) result_.uintType = instruction[0];
    } else if (instruction.Is(Op::TypeVector, 3)) {
      // Just vectors of the unsigned type are kept, for ConstantWriter to reuse. The first of each
      // size wins.
      if (instruction[1] == result_.uintType) result_.uintVectorTypes.try_emplace(instruction[2], instruction[0]);
    } else if (instruction.Is(Op::Constant, 3)) {
      const Instruction* type = module_.Type(instruction[0]);
      // Specialization constants have another opcode and are not noted here, so a chain indexed by
      // one is not followed.
      if (type && IsInt32(*type)) integers_[instruction[1]] = instruction[2];
    } else if (instruction.Is(Op::MemberDecorate, 4)) {
      if (instruction[2] == kOffset) memberOffsets_[PairKey(instruction[0], instruction[1])] = instruction[3];
    } else if (instruction.Is(Op::Variable, 3)) {
      // The root of all places: offset 0, with the type that the variable points to.
      if (instruction[1] == block_) places_[block_] = {0, module_.Pointee(instruction[0])};
    } else if (instruction.IsAccessChain()) {
      FollowChain(instruction);
    } else if (instruction.Is(Op::Load, 3)) {
      NoteLoad(instruction);
    }
  }

  void FollowChain(const Instruction& chain) {
    // The base may be the block itself or an earlier chain that was resolved, so chains built on
    // chains work too.
    const auto base = places_.find(chain[2]);
    if (base == places_.end()) return;
    std::optional<Place> place = base->second;
    for (const Id index : chain.operands.subspan(3)) {
      const auto value = integers_.find(index);
      place = value == integers_.end() ? std::nullopt : StepInto(*place, value->second);
      // One index that is not a known constant makes the place unknown. The chain is not recorded,
      // and loads through it stay as they are.
      if (!place) return;
    }
    places_[chain[1]] = *place;
  }

  // Moves one index deeper. If a member at offset 64 is an array of vectors with stride 16, the
  // indices for that member, element 2 and component 1 give 64 + 32 + 4 = 100, which NoteLoad
  // records as dword 25. Other types, such as matrices, give nothing.
  std::optional<Place> StepInto(Place from, uint32_t index) const {
    const Instruction* type = module_.Type(from.type);
    if (!type) return std::nullopt;
    // Also the bounds check: member 2 is operand 3, after the struct's own id, so four operands
    // are needed.
    if (type->Is(Op::TypeStruct, size_t{index} + 2)) {
      const auto offset = memberOffsets_.find(PairKey(from.type, index));
      if (offset != memberOffsets_.end()) return Place{from.byteOffset + offset->second, (*type)[index + 1]};
    } else if (type->Is(Op::TypeArray, 2)) {
      const auto stride = module_.Decoration(from.type, kArrayStride);
      if (stride) return Place{from.byteOffset + index * *stride, (*type)[1]};
    } else if (type->Is(Op::TypeVector, 3)) {
      return Place{from.byteOffset + index * kDwordBytes, (*type)[1]};
    }
    return std::nullopt;
  }

  void NoteLoad(const Instruction& load) {
    const auto place = places_.find(load[2]);
    // Offsets are kept in dwords, so a place between two dwords cannot be expressed and is left
    // out.
    if (place == places_.end() || place->second.byteOffset % kDwordBytes != 0) return;
    const Instruction* component = module_.Type(load[0]);
    uint32_t count = 1;
    if (component && component->Is(Op::TypeVector, 3)) {
      count = (*component)[2];
      component = module_.Type((*component)[1]);
    }
    // Loads of whole structs or arrays, and of components that are not 32 bits wide, end here.
    if (!component || !(IsInt32(*component) || IsFloat32(*component)) || count == 0 || count > kMaxComponents) return;
    result_.loads.push_back({.position = load.position,
                             .resultType = load[0],
                             .resultId = load[1],
                             .dwordOffset = place->second.byteOffset / kDwordBytes,
                             .componentCount = count,
                             .bitcast = !IsUint32(*component)});
  }

  const Module& module_;
  Id block_;
  BlockLoads result_;
  std::unordered_map<Id, uint32_t> integers_;
  std::unordered_map<uint64_t, uint32_t> memberOffsets_;
  std::unordered_map<Id, Place> places_;
};

BlockLoads Scan(const Module& module, std::string_view blockName) {
  const Id block = module.Named(blockName);
  const Instruction* firstFunction = module.First(Op::Function);
  // A block of 0 means that the name was not found. The result then has ok false and no loads.
  if (!module.IsWhole() || block == 0 || !firstFunction) return {};
  BlockLoads scan = LoadScanner(module, block).Scan();
  // Set even if no load was found; ok tells that the scan took place.
  scan.ok = true;
  scan.firstFunction = firstFunction->position;
  return scan;
}

bool LiesInOneRange(const BlockLoad& load, std::span<const ByteRange> ranges) {
  // Computed in 64 bits so that a large dword offset cannot wrap round into a range.
  const uint64_t first = uint64_t{load.dwordOffset} * kDwordBytes;
  const uint64_t end = first + load.componentCount * kDwordBytes;
  // The whole load must fit one range. Four components at dword 25 cover bytes 100 to 116: {96,
  // 128} holds them, {96, 112} does not, and two adjoining ranges are not joined.
  return std::ranges::any_of(ranges, [&](ByteRange range) { return range.first <= first && end <= range.end; });
}

// The values of the load's components; empty when the table lacks one of them.
Words ValuesOf(const BlockLoad& load, std::span<const uint32_t> table, std::span<const uint32_t> values) {
  Words components;
  for (uint32_t dword = load.dwordOffset; dword < load.dwordOffset + load.componentCount; ++dword) {
    // The binary search needs an ascending table. With table {8, 9, 25} and values {1, 5, 7}, two
    // components at dword 8 give {1, 5}; a load of dword 24 lands on the entry 25 and gives
    // nothing.
    const auto entry = static_cast<size_t>(std::ranges::lower_bound(table, dword) - table.begin());
    if (entry >= std::min(table.size(), values.size()) || table[entry] != dword) return {};
    components.push_back(values[entry]);
  }
  return components;
}

// Declares unsigned constants, and their types where the module lacks them.
class ConstantWriter {
 public:
  ConstantWriter(const BlockLoads& scan, Id idBound)
      : nextId_(idBound), uintType_(scan.uintType), vectorTypes_(scan.uintVectorTypes) {
    // An equal integer type must not be declared twice, so a new one is made only when the scan
    // found none.
    if (uintType_ == 0) {
      uintType_ = nextId_++;
      Append(declarations_, Op::TypeInt, {uintType_, kDwordBits, 0});
    }
  }

  // Returns the id of a scalar for one value and of a vector for more; callers pass at least one.
  // With an id bound of 100, an existing unsigned type and no two-component vector type, {1, 5}
  // makes constants 100 and 101, type 102 and composite 103, and the bound becomes 104.
  Id Declare(std::span<const uint32_t> values) {
    std::vector<Id> components;
    for (const uint32_t value : values) {
      components.push_back(nextId_++);
      Append(declarations_, Op::Constant, {uintType_, components.back(), value});
    }
    if (components.size() == 1) return components.front();
    const Id type = VectorType(static_cast<uint32_t>(components.size()));
    const Id composite = nextId_++;
    Append(declarations_, Op::ConstantComposite, {type, composite}, components);
    return composite;
  }

  const Words& Declarations() const { return declarations_; }
  Id IdBound() const { return nextId_; }

 private:
  Id VectorType(uint32_t count) {
    // The next id is offered as the new type's id but is used up only if the size was not known
    // yet.
    const auto [type, isNew] = vectorTypes_.try_emplace(count, nextId_);
    if (isNew) Append(declarations_, Op::TypeVector, {nextId_++, uintType_, count});
    return type->second;
  }

  Id nextId_;
  Id uintType_;
  std::unordered_map<uint32_t, Id> vectorTypes_;
  Words declarations_;
};

}  // namespace

std::span<const ByteRange> SpecializedConstantRanges() { return kSpecializedRanges; }

BlockLoads ScanBlockLoads(std::span<const uint32_t> words, std::string_view blockName) {
  // The result holds numbers and no pointers into the module, so the temporary may go.
  return Scan(Module(words), blockName);
}

std::vector<uint32_t> FindSpecializableLoads(std::span<const uint32_t> words, std::string_view blockName,
                                             std::span<const ByteRange> ranges) {
  const BlockLoads scan = ScanBlockLoads(words, blockName);
  std::vector<uint32_t> table;
  for (const BlockLoad& load : scan.loads) {
    if (!LiesInOneRange(load, ranges)) continue;
    for (uint32_t component = 0; component < load.componentCount; ++component)
      table.push_back(load.dwordOffset + component);
  }
  // Loads can overlap or repeat, and duplicates must be adjacent for unique to remove them.
  std::ranges::sort(table);
  table.erase(std::unique(table.begin(), table.end()), table.end());
  return table;
}

std::vector<uint32_t> SpecializeSpirv(std::span<const uint32_t> words, std::string_view blockName,
                                      std::span<const ByteRange> ranges, std::span<const uint32_t> table,
                                      std::span<const uint32_t> values) {
  const Module module(words);
  const BlockLoads scan = Scan(module, blockName);
  // Also guards the read of the id bound below, as ok requires a whole module.
  if (!scan.ok) return {};

  ConstantWriter constants(scan, words[kIdBoundWord]);
  std::unordered_map<size_t, Words> replacements;
  for (const BlockLoad& load : scan.loads) {
    const Words components = LiesInOneRange(load, ranges) ? ValuesOf(load, table, values) : Words{};
    // A load outside the ranges, or with a dword that the table lacks, stays a real load.
    if (components.empty()) continue;
    // The result id and type stay those of the load, so its users need no change. Bitcast keeps
    // the bits for floats and signed integers; CopyObject requires equal types and so fits the
    // unsigned case.
    Append(replacements[load.position], load.bitcast ? Op::Bitcast : Op::CopyObject,
           {load.resultType, load.resultId, constants.Declare(components)});
  }
  if (replacements.empty()) return {};

  Words out(words.begin(), words.begin() + kHeaderWords);
  out[kIdBoundWord] = constants.IdBound();
  for (const Instruction& instruction : module.Instructions()) {
    // Directly before the first function, the types that the new constants may refer to are all
    // declared.
    if (instruction.position == scan.firstFunction) {
      out.insert(out.end(), constants.Declarations().begin(), constants.Declarations().end());
    }
    if (const auto replacement = replacements.find(instruction.position); replacement != replacements.end()) {
      out.insert(out.end(), replacement->second.begin(), replacement->second.end());
    } else {
      Append(out, instruction);
    }
  }
  return out;
}

}  // namespace lumabridge
