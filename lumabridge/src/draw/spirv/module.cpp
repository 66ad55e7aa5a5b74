/*
 * Decodes a SPIR-V word stream in one walk and encodes new instructions in the same layout. The
 * constructor hands each instruction to Record, which fills the tables that the lookups read
 * afterwards. Instructions keep spans into the caller's words, not copies.
 */
#include "lumabridge/src/draw/spirv/module.h"

#include <algorithm>
#include <bit>

namespace lumabridge::spirv {
namespace {

static_assert(std::endian::native == std::endian::little, "literal strings are copied as they lie in memory");

constexpr uint32_t kWordCountShift = 16;
constexpr uint32_t kOpcodeMask = 0xFFFF;

// Cuts the zero padding off; text without a terminator runs to the end of the operands.
std::string_view LiteralString(std::span<const uint32_t> words) {
  const std::string_view padded(reinterpret_cast<const char*>(words.data()), words.size_bytes());
  return padded.substr(0, padded.find('\0'));
}

}  // namespace

bool Instruction::IsPreamble() const {
  switch (op) {
    case Op::Capability:
    case Op::Extension:
    case Op::ExtInstImport:
    case Op::MemoryModel:
    case Op::EntryPoint:
    case Op::ExecutionMode:
    case Op::ExecutionModeId: return true;
    default: return false;
  }
}

Module::Module(std::span<const uint32_t> words) {
  // A stream shorter than the header skips the loop and fails the check for wholeness, as the
  // position is already past its end.
  size_t position = kHeaderWords;
  while (position < words.size()) {
    // The high half counts all words, this one included: 0x0004003B is a Variable (59) of 4 words,
    // so 3 operands.
    const size_t count = words[position] >> kWordCountShift;
    // A count of 0 would loop for ever, and one past the end would read outside the stream.
    if (count == 0 || count > words.size() - position) break;
    Record({position, static_cast<Op>(words[position] & kOpcodeMask), words.subspan(position + 1, count - 1)});
    position += count;
  }
  whole_ = position == words.size();
}

void Module::Record(const Instruction& instruction) {
  instructions_.push_back(instruction);
  if (instruction.Is(Op::Variable, 3)) {
    variables_.push_back({.id = instruction[1], .type = instruction[0], .storageClass = instruction[2]});
  } else if (instruction.Is(Op::Decorate, 3)) {
    // A repeated decoration keeps its last value. Those without a value, such as kBlock, are too
    // short to be recorded, so Decoration finds nothing for them.
    decorations_[PairKey(instruction[0], instruction[1])] = instruction[2];
  } else if (instruction.op >= Op::TypeVoid && instruction.op <= Op::TypePointer && !instruction.operands.empty()) {
    // Relies on the type opcodes lying between 19 and 32, each with its result id as first
    // operand.
    types_[instruction[0]] = instruction;
  }
}

const Instruction* Module::First(Op op) const {
  const auto found = std::ranges::find(instructions_, op, &Instruction::op);
  return found == instructions_.end() ? nullptr : &*found;
}

const Instruction* Module::Type(Id id) const {
  const auto found = types_.find(id);
  return found == types_.end() ? nullptr : &found->second;
}

Id Module::Pointee(Id pointerType) const {
  const Instruction* type = Type(pointerType);
  return type && type->Is(Op::TypePointer, 3) ? (*type)[2] : 0;
}

std::optional<uint32_t> Module::Decoration(Id target, spirv::Decoration decoration) const {
  const auto found = decorations_.find(PairKey(target, decoration));
  if (found == decorations_.end()) return std::nullopt;
  return found->second;
}

Id Module::Named(std::string_view name) const {
  Id target = 0;
  for (const Instruction& instruction : instructions_) {
    // Goes on after a match, so that the last one wins.
    if (instruction.Is(Op::Name, 2) && LiteralString(instruction.operands.subspan(1)) == name) target = instruction[0];
  }
  return target;
}

void Append(Words& out, Op op, std::initializer_list<uint32_t> operands, std::span<const uint32_t> more) {
  const auto count = static_cast<uint32_t>(1 + operands.size() + more.size());
  // The count has 16 bits, so an instruction must not exceed 65535 words.
  out.push_back(count << kWordCountShift | static_cast<uint32_t>(op));
  out.insert(out.end(), operands);
  out.insert(out.end(), more.begin(), more.end());
}

void Append(Words& out, const Instruction& instruction) { Append(out, instruction.op, {}, instruction.operands); }

void AppendOpName(Words& out, Id target, std::string_view name) {
  // Always leaves room for a terminator: "abc" takes one word, but "main" takes 4 / 4 + 1 = 2, the
  // second all zero.
  Words packed(name.size() / sizeof(uint32_t) + 1);
  name.copy(reinterpret_cast<char*>(packed.data()), name.size());
  Append(out, Op::Name, {target}, packed);
}

}  // namespace lumabridge::spirv
