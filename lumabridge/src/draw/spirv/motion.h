#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace lumabridge {

// Where a motion vertex shader hands its two clip-space positions to the motion pixel shader.
inline constexpr uint32_t kPreviousPositionLocation = 30;
inline constexpr uint32_t kCurrentPositionLocation = 31;

// A translated vertex shader that runs twice, first on the last frame's float constants ("XeFloatConstantsPrevious")
// and then on this frame's, and outputs both positions. Empty when the module is older than SPIR-V 1.4, reads no float
// constants or reads them other than through access chains, or uses one of the locations. Any thread.
[[nodiscard]] std::vector<uint32_t> MakeMotionSpirv(std::span<const uint32_t> words, uint32_t previousLocation,
                                                    uint32_t currentLocation);

}  // namespace lumabridge
