// Folds one draw's system constants into a pixel shader, so that the driver drops the branches on them. Any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace lumabridge {

// The variable of the system constants in a translated shader.
inline constexpr std::string_view kSystemConstantsVariable = "xe_uniform_system_constants";

struct ByteRange {
  uint32_t first = 0;
  uint32_t end = 0;
};

// The system constants that may be folded: the flags, the textures at the render scale, their signs and swizzles.
[[nodiscard]] std::span<const ByteRange> SpecializedConstantRanges();

// A load of 32-bit components from a place in the block that is known without running the shader.
struct BlockLoad {
  size_t position = 0;
  uint32_t resultType = 0;
  uint32_t resultId = 0;
  uint32_t dwordOffset = 0;
  uint32_t componentCount = 0;
  bool bitcast = false;  // The components are floats or signed integers.
};

struct BlockLoads {
  bool ok = false;
  std::vector<BlockLoad> loads;
  uint32_t uintType = 0;                                   // 0 when the module has none.
  std::unordered_map<uint32_t, uint32_t> uintVectorTypes;  // By component count.
  size_t firstFunction = 0;
};

[[nodiscard]] BlockLoads ScanBlockLoads(std::span<const uint32_t> words, std::string_view blockName);

// The specialization table: the block's dwords that loads within the ranges read, ascending.
[[nodiscard]] std::vector<uint32_t> FindSpecializableLoads(std::span<const uint32_t> words, std::string_view blockName,
                                                           std::span<const ByteRange> ranges);

// The module with those loads replaced by `values`, one for each entry of the table; empty when none could be.
[[nodiscard]] std::vector<uint32_t> SpecializeSpirv(std::span<const uint32_t> words, std::string_view blockName,
                                                    std::span<const ByteRange> ranges, std::span<const uint32_t> table,
                                                    std::span<const uint32_t> values);

}  // namespace lumabridge
