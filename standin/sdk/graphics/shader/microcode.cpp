/*
 * Converts between packed three-word microcode slots and the forms that the translator works with.
 * One pair of functions splits a slot into two 48-bit control flow instructions and joins them
 * again; the other lifts an ALU instruction's three operands out of its bit fields and puts them
 * back. Both sides of a pair must change together, or the round trip breaks.
 */
#include <rex/graphics/microcode.h>

#include <bit>

namespace rex::graphics::ucode {
namespace {

constexpr uint32_t kHalfBits = 16;
constexpr uint64_t kLowHalf = 0xFFFF;
constexpr uint64_t kControlFlowMask = 0xFFFF'FFFF'FFFF;

}  // namespace

ControlFlowPair UnpackControlFlow(const Slot& slot) {
  // The middle word is shared: with slot[1] = 0xABCD1234, the first instruction gets 0x1234 as its
  // bits 32 to 47 and the second starts with 0xABCD.
  const uint64_t first = slot[0] | (slot[1] & kLowHalf) << 32;
  const uint64_t second = slot[1] >> kHalfBits | uint64_t{slot[2]} << kHalfBits;
  return {std::bit_cast<ControlFlow>(first), std::bit_cast<ControlFlow>(second)};
}

Slot PackControlFlow(const ControlFlowPair& pair) {
  // Bits 48 to 63 have no place in a slot; left in, those of the first would run into the second's
  // low half.
  const uint64_t first = std::bit_cast<uint64_t>(pair[0]) & kControlFlowMask;
  const uint64_t second = std::bit_cast<uint64_t>(pair[1]) & kControlFlowMask;
  return {static_cast<uint32_t>(first), static_cast<uint32_t>(first >> 32 | second << kHalfBits),
          static_cast<uint32_t>(second >> kHalfBits)};
}

Sources GetSources(const AluInstruction& instruction) {
  bool constantSeen = false;
  const auto gather = [&](uint32_t number, uint32_t swizzle, bool isRegister, bool negated) {
    Source source{.number = number, .swizzle = swizzle, .constant = !isRegister, .negated = negated};
    if (isRegister) {
      source.number = number & kSourceRegisterMask;
      source.relative = number & kSourceRegisterRelative;
      source.absolute = number & kSourceRegisterAbsolute;
    } else {
      // The first constant in operand order has a relative flag of its own and later ones share
      // another, so the operands must be gathered from left to right.
      source.relative = constantSeen ? instruction.laterConstantRelative : instruction.firstConstantRelative;
      source.absolute = instruction.absoluteConstants;
      constantSeen = true;
    }
    return source;
  };
  return {gather(instruction.number1, instruction.swizzle1, instruction.isRegister1, instruction.negate1),
          gather(instruction.number2, instruction.swizzle2, instruction.isRegister2, instruction.negate2),
          gather(instruction.number3, instruction.swizzle3, instruction.isRegister3, instruction.negate3)};
}

void SetSources(AluInstruction& instruction, const Sources& sources) {
  bool constantSeen = false;
  const auto number = [&](const Source& source) {
    if (!source.constant) {
      return source.number | (source.relative ? kSourceRegisterRelative : 0) |
             (source.absolute ? kSourceRegisterAbsolute : 0);
    }
    if (constantSeen) {
      instruction.laterConstantRelative = source.relative;
    } else {
      instruction.firstConstantRelative = source.relative;
    }
    // Or-ing keeps what an earlier operand set, whereas the absolute flag is shared by the
    // constants and ends up with the last one's value.
    instruction.relativeToAddress |= source.relative;
    instruction.absoluteConstants = source.absolute;
    constantSeen = true;
    return source.number;
  };
  const auto& [first, second, third] = sources;
  instruction.number1 = number(first);
  instruction.number2 = number(second);
  instruction.number3 = number(third);
  instruction.swizzle1 = first.swizzle;
  instruction.swizzle2 = second.swizzle;
  instruction.swizzle3 = third.swizzle;
  instruction.isRegister1 = !first.constant;
  instruction.isRegister2 = !second.constant;
  instruction.isRegister3 = !third.constant;
  instruction.negate1 = first.negated;
  instruction.negate2 = second.negated;
  instruction.negate3 = third.negated;
}

}  // namespace rex::graphics::ucode
