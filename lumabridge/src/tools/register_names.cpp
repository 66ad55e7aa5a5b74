/*
 * Turns the number of a Xenos register into readable text. Names from rex's register table are
 * tried first; the shader constants, which lie in long runs, get a name computed from their offset
 * in the run. A number that fits neither is written as hex digits alone.
 */
#include "lumabridge/src/tools/register_names.h"

#include <fmt/format.h>
#include <rex/graphics/registers.h>

#include <optional>

namespace lumabridge::observer {
namespace {

namespace reg = rex::graphics::reg;

// Empty for a register that has none.
std::string BareName(uint32_t number) {
  // The table's macro makes one case of each entry, so a register added to the table is named here
  // without a change.
  switch (number) {
#define LUMABRIDGE_REGISTER_CASE(value, name) \
  case value: return #name;
    REX_GPU_CONTEXT_REGISTERS(LUMABRIDGE_REGISTER_CASE)
#undef LUMABRIDGE_REGISTER_CASE
  }

  // Both ends belong to the range. An offset of 0 is a hit, so a miss needs the empty optional.
  const auto indexIn = [&](uint32_t first, uint32_t last) {
    return number >= first && number <= last ? std::optional(number - first) : std::nullopt;
  };
  // Four words make a constant: word 13 has 13 / 4 = 3 and 13 % 4 = 1, which gives
  // SHADER_CONSTANT_003_Y.
  if (const auto word = indexIn(reg::SHADER_CONSTANT_000_X, reg::SHADER_CONSTANT_511_W)) {
    return fmt::format("SHADER_CONSTANT_{:03}_{}", *word / 4, "XYZW"[*word % 4]);
  }
  if (const auto word = indexIn(reg::SHADER_CONSTANT_FETCH_00_0, reg::SHADER_CONSTANT_FETCH_31_5)) {
    using rex::graphics::xenos::kTextureFetchWords;
    return fmt::format("SHADER_CONSTANT_FETCH_{:02}_{}", *word / kTextureFetchWords, *word % kTextureFetchWords);
  }
  // One register holds 32 booleans, so word 2 is SHADER_CONSTANT_BOOL_064_095.
  if (const auto word = indexIn(reg::SHADER_CONSTANT_BOOL_000_031, reg::SHADER_CONSTANT_BOOL_224_255)) {
    return fmt::format("SHADER_CONSTANT_BOOL_{:03}_{:03}", *word * 32, *word * 32 + 31);
  }
  if (const auto loop = indexIn(reg::SHADER_CONSTANT_LOOP_00, reg::SHADER_CONSTANT_LOOP_31)) {
    return fmt::format("SHADER_CONSTANT_LOOP_{:02}", *loop);
  }
  if (const auto flush = indexIn(reg::SHADER_CONSTANT_FLUSH_FETCH_0, reg::SHADER_CONSTANT_FLUSH_FETCH_2)) {
    return fmt::format("SHADER_CONSTANT_FLUSH_FETCH_{}", *flush);
  }
  return {};
}

}  // namespace

std::string RegisterName(uint32_t number) {
  const std::string name = BareName(number);
  return name.empty() ? fmt::format("{:04X}", number) : fmt::format("{}({:04X})", name, number);
}

}  // namespace lumabridge::observer
