/*
 * Calls guest functions as game code would, with arguments in registers and the result taken from
 * r3 as a signed word.
 */
#include "standin/guest/game/cpu.h"

#include <array>

namespace guest::game {

int32_t Cpu::Call(uint32_t function, std::initializer_list<uint32_t> words,
                  std::initializer_list<double> numbers) const {
  const std::array wordRegisters = {&ctx.r3, &ctx.r4, &ctx.r5, &ctx.r6};
  const std::array numberRegisters = {&ctx.f1, &ctx.f2, &ctx.f3, &ctx.f4};
  // Words and numbers fill their registers separately. A fifth of either makes at() throw, and
  // registers without an argument keep their old values.
  for (size_t next = 0; const uint32_t word : words) wordRegisters.at(next++)->u64 = word;
  for (size_t next = 0; const double number : numbers) numberRegisters.at(next++)->f64 = number;
  rex::runtime::CallGuest(function, ctx, base);
  return ctx.r3.s32;
}

}  // namespace guest::game
