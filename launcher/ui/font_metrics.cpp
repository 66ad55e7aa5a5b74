#include "launcher/ui/font_metrics.h"

#include "base/byte_reader.h"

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
// Within the tables.
constexpr std::size_t kUnitsPerEmOffset = 18;
constexpr std::size_t kAscenderOffset = 4;  // the descender follows

// Where the table starts in the file; none when the font's directory lists no such table.
std::optional<std::uint32_t> FindTable(base::ByteSpan file, std::uint32_t font, std::uint32_t tag) {
  base::ByteReader reader(file);
  const auto count = reader.Seek(std::uint64_t{font} + kTableCountOffset).Big<std::uint16_t>();
  reader.Seek(std::uint64_t{font} + kFirstTableEntryOffset);
  for (std::uint16_t n = 0; n < count; ++n) {
    const auto entryTag = reader.Big<std::uint32_t>();
    const auto offset = reader.Skip(4).Big<std::uint32_t>();
    reader.Skip(4);
    if (!reader.Ok()) break;
    if (entryTag == tag) return offset;
  }
  return std::nullopt;
}

}  // namespace

std::optional<float> HeightInEms(base::ByteSpan file, std::uint32_t index) {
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

  const auto header = FindTable(file, font, kHeaderTag);
  const auto horizontalHeader = FindTable(file, font, kHorizontalHeaderTag);
  if (!header || !horizontalHeader) return std::nullopt;
  const auto unitsPerEm = reader.Seek(std::uint64_t{*header} + kUnitsPerEmOffset).Big<std::uint16_t>();
  const auto ascender = reader.Seek(std::uint64_t{*horizontalHeader} + kAscenderOffset).Big<std::int16_t>();
  const auto descender = reader.Big<std::int16_t>();
  if (!reader.Ok() || unitsPerEm == 0 || ascender <= descender) return std::nullopt;
  return static_cast<float>(ascender - descender) / unitsPerEm;
}

}  // namespace launcher::ui
