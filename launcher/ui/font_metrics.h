#pragma once

#include <cstdint>
#include <optional>

#include "base/bytes.h"

namespace launcher::ui {

// The height from the ascender to the descender that a TrueType or OpenType font's horizontal header gives, in ems:
// what a font of some pixel size spans in ImGui. `index` picks a font of a collection (.ttc). None for bytes that hold
// no such font.
[[nodiscard]] std::optional<float> HeightInEms(base::ByteSpan file, std::uint32_t index = 0);

// Whether ImGui's font loader opens font `index` of the file, as it will when the font is added to the atlas. The
// loader follows a font's offsets unchecked, so it is asked only once every table lies within the file and the tables
// that it reads hold what it reads there; a font of CFF outlines, which it reads without bounds, is never asked.
[[nodiscard]] bool FontLoaderOpens(base::ByteSpan file, std::uint32_t index = 0);

}  // namespace launcher::ui
