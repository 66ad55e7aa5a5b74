#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "base/bytes.h"

namespace launcher::ui {

// The height from the ascender to the descender that a TrueType or OpenType font's horizontal header gives, in ems:
// what a font of some pixel size spans in ImGui. `index` picks a font of a collection (.ttc). None for bytes that hold
// no such font.
[[nodiscard]] std::optional<float> HeightInEms(base::ByteSpan file, std::uint32_t index = 0);

// The first and the last letter of a range, as code points.
struct LetterRange {
  char32_t first;
  char32_t last;
};

// Whether ImGui's font loader opens font `index` of the file, as it will when the font is added to the atlas, and then
// reads only within the file when it looks up any letter and when it draws one of `drawn`. The loader follows a
// font's offsets unchecked, so it is asked only once every table lies within the file, the tables that it reads hold
// what it reads there, and each letter's glyph and outline lie within them; a font of CFF outlines, which it reads
// without bounds, is never asked.
[[nodiscard]] bool FontLoaderOpens(base::ByteSpan file, std::span<const LetterRange> drawn, std::uint32_t index = 0);

// The glyph that the loader finds for a letter of font `index`, read as it reads it (0 when the font has none); none
// when it would read outside the file there, or would not get as far.
[[nodiscard]] std::optional<std::uint32_t> LoaderGlyph(base::ByteSpan file, char32_t letter, std::uint32_t index = 0);

}  // namespace launcher::ui
