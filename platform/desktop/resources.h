#pragma once

#include <cstdint>
#include <span>

namespace platform {

// A file embedded in the executable (an RCDATA resource on Windows); empty when there is none of that number.
[[nodiscard]] std::span<const std::uint8_t> EmbeddedResource(int id);

}  // namespace platform
