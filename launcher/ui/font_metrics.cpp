#include "launcher/ui/font_metrics.h"

#include <algorithm>
#include <array>
#include <climits>

#include "base/byte_reader.h"

// The loader's own open, from the source that ImGui builds its copy from.
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <imstb_truetype.h>

namespace launcher::ui {
namespace {

constexpr std::uint32_t Tag(const char (&name)[5]) {
  return std::uint32_t{std::uint8_t(name[0])} << 24 | std::uint32_t{std::uint8_t(name[1])} << 16 |
         std::uint32_t{std::uint8_t(name[2])} << 8 | std::uint8_t(name[3]);
}

constexpr std::uint32_t kCollectionTag = Tag("ttcf");
constexpr std::uint32_t kHeaderTag = Tag("head");
constexpr std::uint32_t kHorizontalHeaderTag = Tag("hhea");

// Within a font's directory, after its version.
constexpr std::size_t kTableCountOffset = 4;
constexpr std::size_t kFirstTableEntryOffset = 12;
constexpr std::size_t kTableEntrySize = 16;
// Within the tables, and how far the loader reads them: the header to the format of the glyphs' offsets, the
// horizontal header to the count of long metrics, the profile to the count of glyphs.
constexpr std::size_t kUnitsPerEmOffset = 18;
constexpr std::size_t kGlyphOffsetFormatOffset = 50;
constexpr std::size_t kHeaderSize = 54;
constexpr std::size_t kAscenderOffset = 4;  // the descender follows
constexpr std::size_t kLongMetricsCountOffset = 34;
constexpr std::size_t kHorizontalHeaderSize = 36;
constexpr std::size_t kGlyphCountOffset = 4;
constexpr std::size_t kProfileSize = 6;
// What the loader takes for the count of glyphs of a font without a profile.
constexpr std::uint32_t kGlyphsWithoutProfile = 0xffff;

// The letters' encodings that the loader looks up: any of Unicode's own, and Windows' Unicode BMP and full.
constexpr std::uint16_t kUnicodePlatform = 0, kWindowsPlatform = 3;
constexpr std::uint16_t kWindowsBmp = 1, kWindowsFull = 10;
// The lookup formats that it reads; it stops at any other. From format 8 on, the length takes 32 bits after 16
// reserved ones.
constexpr std::array<std::uint16_t, 5> kLookupFormats = {0, 4, 6, 12, 13};
constexpr std::uint16_t kFirstLongFormat = 8;

struct Table {
  std::uint32_t offset;
  std::uint32_t size;
};

// Where font `index` of the file starts; none when the file has no such font.
std::optional<std::uint32_t> FontStart(base::ByteSpan file, std::uint32_t index) {
  base::ByteReader reader(file);
  std::uint32_t font = 0;
  if (reader.Big<std::uint32_t>() == kCollectionTag) {
    const auto count = reader.Skip(4).Big<std::uint32_t>();
    if (index >= count) return std::nullopt;
    font = reader.Skip(std::uint64_t{index} * 4).Big<std::uint32_t>();
  } else if (index != 0) {
    return std::nullopt;
  }
  if (!reader.Ok()) return std::nullopt;
  return font;
}

// The first entry of the font's directory with this tag, which is the one the loader takes; none when it lists none.
std::optional<Table> FindTable(base::ByteSpan file, std::uint32_t font, std::uint32_t tag) {
  base::ByteReader reader(file);
  const auto count = reader.Seek(std::uint64_t{font} + kTableCountOffset).Big<std::uint16_t>();
  reader.Seek(std::uint64_t{font} + kFirstTableEntryOffset);
  for (std::uint16_t n = 0; n < count; ++n) {
    const auto entryTag = reader.Big<std::uint32_t>();
    const auto offset = reader.Skip(4).Big<std::uint32_t>();
    const auto size = reader.Big<std::uint32_t>();
    if (!reader.Ok()) break;
    if (entryTag == tag) return Table{offset, size};
  }
  return std::nullopt;
}

// Every table of the font's directory lies within the file.
bool TablesWithinFile(base::ByteSpan file, std::uint32_t font) {
  base::ByteReader reader(file);
  const auto count = reader.Seek(std::uint64_t{font} + kTableCountOffset).Big<std::uint16_t>();
  reader.Seek(std::uint64_t{font} + kFirstTableEntryOffset);
  if (!reader.Holds(count, kTableEntrySize)) return false;
  for (std::uint16_t n = 0; n < count; ++n) {
    const auto offset = reader.Skip(8).Big<std::uint32_t>();
    const auto size = reader.Big<std::uint32_t>();
    if (std::uint64_t{offset} + size > file.size()) return false;
  }
  return reader.Ok();
}

// The lookup of letters lies within the character map and is one that the loader reads. It takes the last of the
// encodings that it knows.
bool LookupReadable(base::ByteSpan characterMap) {
  base::ByteReader reader(characterMap);
  const auto encodings = reader.Skip(2).Big<std::uint16_t>();
  std::optional<std::uint32_t> lookup;
  for (std::uint16_t n = 0; n < encodings; ++n) {
    const auto platform = reader.Big<std::uint16_t>();
    const auto encoding = reader.Big<std::uint16_t>();
    const auto offset = reader.Big<std::uint32_t>();
    if (platform == kUnicodePlatform ||
        (platform == kWindowsPlatform && (encoding == kWindowsBmp || encoding == kWindowsFull))) {
      lookup = offset;
    }
  }
  if (!reader.Ok() || !lookup) return false;
  const auto format = reader.Seek(*lookup).Big<std::uint16_t>();
  const std::uint32_t length =
      format >= kFirstLongFormat ? reader.Skip(2).Big<std::uint32_t>() : reader.Big<std::uint16_t>();
  return std::ranges::find(kLookupFormats, format) != kLookupFormats.end() && reader.Seek(*lookup).Holds(length, 1);
}

// The tables that the loader opens hold what it reads there, and those it reads for each letter hold an advance and an
// outline offset for every glyph that the font counts.
bool TablesHoldWhatIsRead(base::ByteSpan file, std::uint32_t font) {
  const auto find = [&](const char(&name)[5]) { return FindTable(file, font, Tag(name)); };
  const auto characterMap = find("cmap"), header = find("head"), horizontalHeader = find("hhea"),
             metrics = find("hmtx"), profile = find("maxp"), outlineOffsets = find("loca"), outlines = find("glyf");
  // Without outlines the loader reads CFF ones, and those without the table's bounds.
  if (!characterMap || !header || !horizontalHeader || !metrics || !outlineOffsets || !outlines) return false;
  if (header->size < kHeaderSize || horizontalHeader->size < kHorizontalHeaderSize ||
      (profile && profile->size < kProfileSize)) {
    return false;
  }

  base::ByteReader reader(file);
  const auto offsetFormat = reader.Seek(std::uint64_t{header->offset} + kGlyphOffsetFormatOffset).Big<std::uint16_t>();
  const auto longMetrics =
      reader.Seek(std::uint64_t{horizontalHeader->offset} + kLongMetricsCountOffset).Big<std::uint16_t>();
  const std::uint32_t glyphs =
      profile ? reader.Seek(std::uint64_t{profile->offset} + kGlyphCountOffset).Big<std::uint16_t>()
              : kGlyphsWithoutProfile;
  // Long metrics of four bytes, then a side bearing of two for each glyph after them; short or long offsets, one more
  // than the glyphs.
  const std::uint64_t metricsSize =
      4 * std::uint64_t{longMetrics} + 2 * std::uint64_t{glyphs - std::min<std::uint32_t>(glyphs, longMetrics)};
  const std::uint64_t offsetsSize = (std::uint64_t{glyphs} + 1) * (offsetFormat == 0 ? 2 : 4);
  return reader.Ok() && longMetrics > 0 && offsetFormat <= 1 && metrics->size >= metricsSize &&
         outlineOffsets->size >= offsetsSize && LookupReadable(file.subspan(characterMap->offset, characterMap->size));
}

}  // namespace

std::optional<float> HeightInEms(base::ByteSpan file, std::uint32_t index) {
  const auto font = FontStart(file, index);
  if (!font) return std::nullopt;
  const auto header = FindTable(file, *font, kHeaderTag);
  const auto horizontalHeader = FindTable(file, *font, kHorizontalHeaderTag);
  if (!header || !horizontalHeader) return std::nullopt;
  base::ByteReader reader(file);
  const auto unitsPerEm = reader.Seek(std::uint64_t{header->offset} + kUnitsPerEmOffset).Big<std::uint16_t>();
  const auto ascender = reader.Seek(std::uint64_t{horizontalHeader->offset} + kAscenderOffset).Big<std::int16_t>();
  const auto descender = reader.Big<std::int16_t>();
  if (!reader.Ok() || unitsPerEm == 0 || ascender <= descender) return std::nullopt;
  return static_cast<float>(ascender - descender) / unitsPerEm;
}

bool FontLoaderOpens(base::ByteSpan file, std::uint32_t index) {
  // The loader's offsets are ints. It reads a collection's header as far as the font's entry, as FontStart does.
  if (file.size() > INT_MAX || index > INT_MAX) return false;
  const auto font = FontStart(file, index);
  if (!font || !TablesWithinFile(file, *font) || !TablesHoldWhatIsRead(file, *font)) return false;
  stbtt_fontinfo opened;
  return stbtt_GetFontOffsetForIndex(file.data(), static_cast<int>(index)) == static_cast<int>(*font) &&
         stbtt_InitFont(&opened, file.data(), static_cast<int>(*font));
}

}  // namespace launcher::ui
