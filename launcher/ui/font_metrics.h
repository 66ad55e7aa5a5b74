#pragma once

#include <cstdint>
#include <optional>

#include "base/bytes.h"

namespace launcher::ui {

// The height from the ascender to the descender that a TrueType or OpenType font's horizontal header gives, in ems:
// what a font of some pixel size spans in ImGui. `index` picks a font of a collection (.ttc). None for bytes that hold
// no such font.
[[nodiscard]] std::optional<float> HeightInEms(base::ByteSpan file, std::uint32_t index = 0);

}  // namespace launcher::ui
