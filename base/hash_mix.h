#pragma once

#include <cstdint>

// 2^64 and 2^32 divided by the golden ratio: multiplying by one spreads neighbouring keys over the whole word.
namespace base {

inline constexpr uint64_t kGoldenRatio64 = 0x9E3779B97F4A7C15;
inline constexpr uint32_t kGoldenRatio32 = 0x9E3779B1;

}  // namespace base
