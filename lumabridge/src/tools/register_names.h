#pragma once

#include <cstdint>
#include <string>

namespace lumabridge::observer {

// Such as "RB_COLOR_MASK(2104)"; the number alone for a register without a name.
[[nodiscard]] std::string RegisterName(uint32_t number);

}  // namespace lumabridge::observer
