/*
 * A size in whole pixels; either side at zero makes it empty.
 */
#pragma once

#include <cstdint>

namespace lumabridge {

struct Extent {
  uint32_t width = 0;
  uint32_t height = 0;

  [[nodiscard]] bool Empty() const { return width == 0 || height == 0; }
  bool operator==(const Extent&) const = default;
};

}  // namespace lumabridge
