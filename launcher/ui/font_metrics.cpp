#include "launcher/ui/font_metrics.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <vector>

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
// The units to the em that the format allows. The atlas sizes a glyph's bitmap by its box in ems, so a font of fewer
// units makes every box of a few units a bitmap of many ems.
constexpr std::uint16_t kLeastUnitsPerEm = 16, kMostUnitsPerEm = 16384;
// What the loader takes for the count of glyphs of a font without a profile.
constexpr std::uint32_t kGlyphsWithoutProfile = 0xffff;

// The letters' encodings that the loader looks up: any of Unicode's own, and Windows' Unicode BMP and full.
constexpr std::uint16_t kUnicodePlatform = 0, kWindowsPlatform = 3;
constexpr std::uint16_t kWindowsBmp = 1, kWindowsFull = 10;
// The lookup formats that it reads; it stops at any other. From format 8 on, the length takes 32 bits after 16
// reserved ones.
constexpr std::uint16_t kByteLookup = 0;          // a byte of glyph for each of the first letters
constexpr std::uint16_t kSegmentLookup = 4;       // segments of letters, searched by halves
constexpr std::uint16_t kRangeLookup = 6;         // a glyph for each letter of one range
constexpr std::uint16_t kGroupLookup = 12;        // groups of letters, each of consecutive glyphs
constexpr std::uint16_t kSharedGlyphGroups = 13;  // groups of letters, each of one glyph
constexpr std::array<std::uint16_t, 5> kLookupFormats = {kByteLookup, kSegmentLookup, kRangeLookup, kGroupLookup,
                                                         kSharedGlyphGroups};
constexpr std::uint16_t kFirstLongFormat = 8;
// ImGui names letters in 16 bits.
constexpr std::uint32_t kLetters = 0x10000;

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

// The first entry of the font's directory with this tag, which is the one the loader takes; none when it lists none, or
// when that entry's offset is 0, which the loader takes for a table that is absent.
std::optional<Table> FindTable(base::ByteSpan file, std::uint32_t font, std::uint32_t tag) {
  base::ByteReader reader(file);
  const auto count = reader.Seek(std::uint64_t{font} + kTableCountOffset).Big<std::uint16_t>();
  reader.Seek(std::uint64_t{font} + kFirstTableEntryOffset);
  for (std::uint16_t n = 0; n < count; ++n) {
    const auto entryTag = reader.Big<std::uint32_t>();
    const auto offset = reader.Skip(4).Big<std::uint32_t>();
    const auto size = reader.Big<std::uint32_t>();
    if (!reader.Ok()) break;
    if (entryTag == tag) return offset == 0 ? std::nullopt : std::optional<Table>(Table{offset, size});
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

// Where the lookup of letters starts in the file, once it lies within the character map and is one that the loader
// reads. It takes the last of the encodings that it knows.
std::optional<std::uint32_t> ReadableLookup(base::ByteSpan file, Table characterMap) {
  base::ByteReader reader(file.subspan(characterMap.offset, characterMap.size));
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
  if (!reader.Ok() || !lookup) return std::nullopt;
  const auto format = reader.Seek(*lookup).Big<std::uint16_t>();
  const std::uint32_t length =
      format >= kFirstLongFormat ? reader.Skip(2).Big<std::uint32_t>() : reader.Big<std::uint16_t>();
  if (std::ranges::find(kLookupFormats, format) == kLookupFormats.end() || !reader.Seek(*lookup).Holds(length, 1)) {
    return std::nullopt;
  }
  return characterMap.offset + *lookup;
}

// What the loader reads of a font once it has opened it: positions in the file.
struct Layout {
  std::uint32_t lookup;  // of letters
  std::uint32_t glyphs;  // counted
  std::uint16_t unitsPerEm;
  bool longOffsets;  // to the outlines
  Table outlineOffsets;
  Table outlines;
};

// The tables that the loader opens hold what it reads there, and those it reads for each letter hold an advance and an
// outline offset for every glyph that the font counts.
std::optional<Layout> ReadLayout(base::ByteSpan file, std::uint32_t font) {
  const auto find = [&](const char(&name)[5]) { return FindTable(file, font, Tag(name)); };
  const auto characterMap = find("cmap"), header = find("head"), horizontalHeader = find("hhea"),
             metrics = find("hmtx"), profile = find("maxp"), outlineOffsets = find("loca"), outlines = find("glyf");
  // Without outlines the loader reads CFF ones, and those without the table's bounds.
  if (!characterMap || !header || !horizontalHeader || !metrics || !outlineOffsets || !outlines) return std::nullopt;
  if (header->size < kHeaderSize || horizontalHeader->size < kHorizontalHeaderSize ||
      (profile && profile->size < kProfileSize)) {
    return std::nullopt;
  }

  base::ByteReader reader(file);
  const auto unitsPerEm = reader.Seek(std::uint64_t{header->offset} + kUnitsPerEmOffset).Big<std::uint16_t>();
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
  if (!reader.Ok() || unitsPerEm < kLeastUnitsPerEm || unitsPerEm > kMostUnitsPerEm || longMetrics == 0 ||
      offsetFormat > 1 || metrics->size < metricsSize || outlineOffsets->size < offsetsSize) {
    return std::nullopt;
  }
  const auto lookup = ReadableLookup(file, *characterMap);
  if (!lookup) return std::nullopt;
  return Layout{*lookup, glyphs, unitsPerEm, offsetFormat == 1, *outlineOffsets, *outlines};
}

// The glyph that the loader finds for a letter, read as it reads it; the reader fails where the loader would read
// outside the file. 0 is no glyph.
std::uint32_t GlyphOf(base::ByteReader& reader, std::uint32_t lookup, std::uint32_t letter) {
  const auto u16 = [&](std::uint64_t at) -> std::uint32_t { return reader.Seek(at).Big<std::uint16_t>(); };
  const auto u32 = [&](std::uint64_t at) { return reader.Seek(at).Big<std::uint32_t>(); };
  const std::uint64_t at = lookup;
  switch (u16(at)) {
    case kByteLookup: {  // as many letters as the length leaves after the header
      constexpr std::uint64_t kLength = 2, kGlyphs = 6;
      const std::int64_t letters = std::int64_t{u16(at + kLength)} - std::int64_t{kGlyphs};
      return letter < letters ? reader.Seek(at + kGlyphs + letter).Big<std::uint8_t>() : 0;
    }
    case kRangeLookup: {
      constexpr std::uint64_t kFirst = 6, kCount = 8, kGlyphs = 10;
      const std::uint32_t first = u16(at + kFirst), count = u16(at + kCount);
      return letter >= first && letter < first + count ? u16(at + kGlyphs + std::uint64_t{letter - first} * 2) : 0;
    }
    case kSegmentLookup: {
      // Segments of letters, searched by the font's own hints. Its 16-bit fields wrap as the loader's do.
      // The header's fields; then the segments' last letters, two bytes of padding, their first letters, their
      // deltas and their offsets into the glyphs, two bytes a segment in each.
      constexpr std::uint32_t kSegmentsTwice = 6, kSearchRange = 8, kEntrySelector = 10, kRangeShift = 12, kEnds = 14,
                              kPadding = 2;
      const std::uint32_t segments = u16(at + kSegmentsTwice) >> 1, rangeShift = u16(at + kRangeShift) >> 1;
      std::uint32_t searchRange = u16(at + kSearchRange) >> 1, entrySelector = u16(at + kEntrySelector);
      const std::uint32_t ends = lookup + kEnds;
      const std::uint64_t starts = std::uint64_t{ends} + segments * 2 + kPadding, deltas = starts + segments * 2,
                          rangeOffsets = deltas + segments * 2;
      std::uint32_t search = ends;
      if (letter >= kLetters) return 0;
      if (letter >= u16(std::uint64_t{search} + rangeShift * 2)) search += rangeShift * 2;
      search -= 2;
      // Once the range has halved to nothing, a further step reads the same place and moves nowhere.
      for (; entrySelector > 0; --entrySelector) {
        searchRange >>= 1;
        if (letter > u16(std::uint64_t{search} + searchRange * 2)) search += searchRange * 2;
        if (searchRange == 0) break;
      }
      search += 2;
      const std::uint64_t item = static_cast<std::uint16_t>((search - ends) >> 1);
      const std::uint32_t start = u16(starts + 2 * item), last = u16(ends + 2 * item);
      if (letter < start || letter > last) return 0;
      const std::uint64_t rangeOffsetAt = rangeOffsets + 2 * item;
      const std::uint32_t rangeOffset = u16(rangeOffsetAt);
      if (rangeOffset == 0) return static_cast<std::uint16_t>(letter + u16(deltas + 2 * item));
      return u16(rangeOffset + std::uint64_t{letter - start} * 2 + rangeOffsetAt);
    }
    case kGroupLookup:
    case kSharedGlyphGroups: {
      // Groups of letters, each a first and last letter and a glyph, searched by halves; the loader counts them
      // in a signed int.
      constexpr std::uint64_t kCount = 12, kGroups = 16, kGroupSize = 12;
      const auto format = u16(at);
      const auto groups = static_cast<std::int32_t>(u32(at + kCount));
      std::int64_t low = 0, high = groups;
      while (low < high && reader.Ok()) {
        const std::int64_t middle = low + ((high - low) >> 1);
        const std::uint64_t group = at + kGroups + static_cast<std::uint64_t>(middle) * kGroupSize;
        const std::uint32_t first = u32(group), last = u32(group + 4);
        if (letter < first) {
          high = middle;
        } else if (letter > last) {
          low = middle + 1;
        } else {
          const std::uint32_t glyph = u32(group + 8);
          return format == kGroupLookup ? glyph + (letter - first) : glyph;
        }
      }
      return 0;
    }
    default:  // refused with the lookup
      reader.Fail();
      return 0;
  }
}

// Whether the loader draws a glyph reading within the outlines table: the glyph's outline, and those of the glyphs it
// is made of, which the loader follows however deep they nest; whether the atlas can size its bitmap; and whether
// drawing it into that bitmap is bounded. Each glyph is read once, whichever letters share it.
class OutlineCheck {
 public:
  OutlineCheck(base::ByteSpan file, const Layout& layout)
      : offsets_(file.subspan(layout.outlineOffsets.offset, layout.outlineOffsets.size)),
        outlines_(file.subspan(layout.outlines.offset, layout.outlines.size)),
        longOffsets_(layout.longOffsets),
        longestSide_(std::int32_t{kMostEms} * layout.unitsPerEm),
        margin_(layout.unitsPerEm),
        glyphs_(layout.glyphs) {}

  // The atlas makes the glyph's bitmap as large as its box, and packs it; a box whose sides lie the wrong way round
  // gives a negative size, which the packer follows out of its own memory, and one of many ems a bitmap that grows the
  // atlas past what it may hold. The loader then flattens the whole outline, wherever its points lie, and keeps every
  // flattened point and edge: points far outside the box cost time and memory for nothing drawn, and an edge that
  // reaches past the bitmap's left or right side is clipped pixel by pixel, across the whole row, on every row it
  // spans.
  [[nodiscard]] bool Drawable(std::uint32_t glyph) {
    const Shape shape = Read(glyph, 0);
    const Extent& box = shape.box;
    const Extent& placed = shape.placed;
    const std::int32_t width = box.right - box.left, height = box.top - box.bottom;
    if (shape.points > kMostPoints || width < 0 || width > longestSide_ || height < 0 || height > longestSide_) {
      return false;
    }
    if (placed.Empty()) return true;
    // Each point left or right of the box ends two edges, or lies on a curve that may be flattened into many, but
    // those edges together span the rows of the bitmap a few times at most: the work that they cost grows with the
    // points and the bitmap's area, each side taken as at least an em.
    const std::uint64_t em = margin_;
    if (shape.beside * std::max<std::uint64_t>(width, em) * std::max<std::uint64_t>(height, em) >
        kMostBesideInEms * em * em) {
      return false;
    }
    // The rasteriser starts at the bitmap's top row, and where that row is the baseline's (a box whose top lies at
    // or just below it) it asserts that no edge ends above it. That is the one assert of its sweep that an outline
    // can be kept from: the others check its arithmetic in floats, which an edge nearly upright that crosses a
    // pixel's side can put out by a hundredth at some sizes, and a build without asserts draws such an edge as well.
    return box.left - margin_ <= placed.left && placed.right <= box.right + margin_ &&
           box.bottom - margin_ <= placed.bottom && placed.top <= box.top + margin_ && (box.top > 0 || placed.top <= 0);
  }

 private:
  // A rectangle in a glyph's units, given as its sides; empty where left lies right of right.
  struct Extent {
    std::int32_t left = INT32_MAX, bottom = INT32_MAX, right = INT32_MIN, top = INT32_MIN;
    [[nodiscard]] bool Empty() const { return left > right; }
    void Merge(const Extent& other) {
      left = std::min(left, other.left), bottom = std::min(bottom, other.bottom);
      right = std::max(right, other.right), top = std::max(top, other.top);
    }
  };
  // What the loader makes of a glyph: the points it allocates for, its own and its parts', and how deep its parts
  // nest; the parts it reads, its parts' parts among them, and the points it copies as it joins them. An outline read
  // outside the table, one that the loader asserts on as it reads it or overruns its points with, and parts within
  // themselves (which it would follow until the stack ends) count as more points than the most.
  struct Shape {
    std::uint32_t points = kUnread;
    int nesting = 0;
    std::uint64_t parts = 0;
    std::uint64_t copied = 0;
    // Of its points, those that may lie left or right of its box.
    std::uint32_t beside = 0;
    // Where the loader puts its points (or beyond), its parts' among them once placed.
    Extent placed;
    // Its own box: the atlas sizes a letter's bitmap by its glyph's box, never its parts'.
    Extent box{0, 0, 0, 0};
  };
  // The loader flattens every curve of a letter and sorts and sweeps every edge, so the first draw of a letter grows
  // with its points, as it counts them: two more for each contour. The largest ordinary letters have some 900 (a Latin
  // font's ornaments), a CJK font's some 300. At 4,096, a letter whose every edge crosses a box of 4 ems takes some
  // 4 ms to draw at 16 pixels to the em and 20 to 30 ms at 143 (the launcher draws up to 201, a profile's name at its
  // largest scale, 4), and as long with its points an em above or below the box.
  static constexpr std::uint32_t kMostPoints = 1 << 12;
  // The loader reads a part again wherever it is used, and joins the parts one at a time, copying the points it holds
  // so far and the part's own each time: the work of one draw grows with the square of its parts. Ordinary fonts build
  // a letter of at most ten or so parts (an accented Greek capital), copying a few hundred points, and no letter of a
  // CJK font comes near that. A hundred times as many parts, and twice the points that a letter may have (enough to
  // join any such letter of two parts), keep the joining of any letter to well under a millisecond.
  static constexpr std::uint64_t kMostParts = 1 << 10, kMostCopied = 2 * kMostPoints;
  // A few ems a side: the widest ordinary letters, a dash of three ems among them, and nothing that the atlas's bitmap
  // of a letter can't hold at any size the launcher draws.
  static constexpr std::int32_t kMostEms = 4;
  // A part's scale and turn are numbers of 14 fractional bits: this is their 1.
  static constexpr double kFractionUnit = 1 << 14;
  // The points that may lie left or right of a letter's box, times its area in ems, each side taken as at least an
  // em. Ordinary letters come to 67 at most (accented Latin and Greek letters) and a CJK font's to 170, counting every
  // point of a part that crosses a side, however little. At 384, the worst such letter takes some 2 to 4 ms to draw
  // at 21 pixels to the em and 30 to 60 ms at 143; with no bound, 4,096 points an em beside a box of 4 ems took 1.5 s.
  static constexpr std::uint64_t kMostBesideInEms = 384;
  static constexpr std::uint32_t kRefused = kMostPoints + 1, kBeingRead = kMostPoints + 2, kUnread = kMostPoints + 3;
  // Deeper than any font nests its parts, and still shallow on the loader's stack.
  static constexpr int kDeepestParts = 16;
  // The flags of a point, and of a part.
  static constexpr std::uint8_t kOnCurve = 1, kShortX = 2, kShortY = 4, kRepeated = 8, kSameOrPositiveX = 16,
                                kSameOrPositiveY = 32;
  static constexpr std::uint16_t kWordArguments = 1, kArgumentsAreOffsets = 2, kScale = 8, kMoreParts = 32,
                                 kScalesXY = 64, kTwoByTwo = 128;

  // `depth` is how deep the glyph lies among the parts of the letter's glyph.
  Shape Read(std::uint32_t glyph, int depth) {
    // The loader draws nothing for a glyph that the font does not count.
    if (glyph >= glyphs_.size()) return {0, 0};
    Shape& shape = glyphs_[glyph];
    if (shape.points == kBeingRead || depth > kDeepestParts) return {kRefused, 0};
    if (shape.points == kUnread) {
      shape.points = kBeingRead;
      shape = ReadOutline(glyph, depth);
    }
    return shape;
  }

  Shape ReadOutline(std::uint32_t glyph, int depth) {
    base::ByteReader offsets(offsets_);
    offsets.Seek(std::uint64_t{glyph} * (longOffsets_ ? 4 : 2));
    const std::uint64_t start = longOffsets_ ? offsets.Big<std::uint32_t>() : offsets.Big<std::uint16_t>() * 2u;
    const std::uint64_t end = longOffsets_ ? offsets.Big<std::uint32_t>() : offsets.Big<std::uint16_t>() * 2u;
    if (!offsets.Ok()) return {kRefused, 0};
    if (start == end) return {0, 0};  // no outline

    // The count of contours and the box, then the contours' last points or the parts.
    base::ByteReader outline(outlines_);
    const auto contours = outline.Seek(start).Big<std::int16_t>();
    const auto left = outline.Big<std::int16_t>(), bottom = outline.Big<std::int16_t>();
    const auto right = outline.Big<std::int16_t>(), top = outline.Big<std::int16_t>();
    Shape shape{0, 0};
    if (contours > 0) {
      shape.points = Contours(outline, contours, left, right, shape);
    } else if (contours < 0) {
      shape = Parts(outline, depth, left, right);
    }
    shape.box = {left, bottom, right, top};
    return outline.Ok() ? shape : Shape{kRefused, 0};
  }

  // A glyph of its own contours: their last points, the instructions, then the points' flags and coordinates, which
  // give where the points lie.
  std::uint32_t Contours(base::ByteReader& outline, std::int16_t contours, std::int32_t left, std::int32_t right,
                         Shape& shape) {
    const base::ByteSpan lastPoints = outline.Take(2 * static_cast<std::uint64_t>(contours));
    outline.Skip(outline.Big<std::uint16_t>());  // the instructions
    if (!outline.Ok()) return kRefused;
    const auto lastPoint = [&](std::size_t contour) { return base::LoadBig<std::uint16_t>(&lastPoints[2 * contour]); };
    const std::size_t count = std::size_t{lastPoint(contours - 1)} + 1;
    const std::uint32_t points = static_cast<std::uint32_t>(count) + 2 * static_cast<std::uint32_t>(contours);
    if (points > kMostPoints) return kRefused;

    // The points' flags come in runs of the same flags; a coordinate takes 0, 1 or 2 bytes.
    const base::ByteSpan rest = outlines_.subspan(outline.Position());
    std::size_t at = 0;
    std::uint64_t coordinates = 0;
    flags_.resize(count);
    for (std::size_t flagged = 0; flagged < count;) {
      if (at >= rest.size()) return kRefused;
      const std::uint8_t flags = rest[at++];
      std::size_t times = 1;
      if (flags & kRepeated) {
        if (at >= rest.size()) return kRefused;
        times += rest[at++];
      }
      times = std::min(times, count - flagged);
      flags_[flagged] = flags;
      if (times > 1) std::fill_n(flags_.begin() + static_cast<std::ptrdiff_t>(flagged), times, flags);
      flagged += times;
      coordinates += times * kCoordinateBytes[flags];
    }
    if (coordinates > rest.size() - at) return kRefused;

    // The loader begins a contour that begins off the curve with the point after it, which the last point lacks. It
    // begins the next contour only where it has not gone past yet.
    const auto onCurve = [&](std::size_t point) { return (flags_[point] & kOnCurve) != 0; };
    for (std::size_t contour = 0, start = 0; start < count; ++contour) {
      std::size_t after = start + 1;
      if (!onCurve(start)) {
        if (after == count) return kRefused;
        if (onCurve(after)) ++after;
      }
      const std::size_t next = contour < lastPoints.size() / 2 ? lastPoint(contour) + std::size_t{1} : count;
      if (next < after) break;
      start = next;
    }

    // The x coordinates, then the y ones, each a change from the point before, which the loader sums and keeps in 16
    // bits. Every point it draws, a midpoint of two of them among them, lies within those it reads. Each change is
    // read both ways before its flags choose, from a copy with two bytes to spare: a point that takes none may come
    // after the last.
    const base::ByteSpan changes = rest.subspan(at, coordinates);
    changes_.assign(changes.begin(), changes.end());
    changes_.resize(changes_.size() + 2);
    std::size_t read = 0;
    const auto extent = [&](std::uint8_t shortBit, std::uint8_t sameBit, std::int32_t& least, std::int32_t& most,
                            std::int32_t low, std::int32_t high) {
      std::int32_t sum = 0;
      std::uint32_t outside = 0;
      for (const std::uint8_t flags : flags_) {
        const std::int32_t byte = changes_[read];
        const std::int32_t word = static_cast<std::int16_t>(byte << 8 | changes_[read + 1]);
        const bool isShort = flags & shortBit, isSame = flags & sameBit;
        sum += isShort ? (isSame ? byte : -byte) : (isSame ? 0 : word);
        read += isShort ? 1 : isSame ? 0 : 2;
        const std::int32_t point = static_cast<std::int16_t>(sum);
        least = std::min(least, point), most = std::max(most, point);
        outside += point < low || point > high;
      }
      return outside;
    };
    shape.beside = extent(kShortX, kSameOrPositiveX, shape.placed.left, shape.placed.right, left, right);
    extent(kShortY, kSameOrPositiveY, shape.placed.bottom, shape.placed.top, INT32_MIN, INT32_MAX);
    return points;
  }

  // The bytes of a point's two coordinates, by its flags.
  static constexpr std::array<std::uint8_t, 256> kCoordinateBytes = [] {
    std::array<std::uint8_t, 256> bytes{};
    const auto size = [](std::size_t flags, std::uint8_t shortBit, std::uint8_t sameBit) {
      return flags & shortBit ? 1 : flags & sameBit ? 0 : 2;
    };
    for (std::size_t flags = 0; flags < bytes.size(); ++flags) {
      bytes[flags] =
          static_cast<std::uint8_t>(size(flags, kShortX, kSameOrPositiveX) + size(flags, kShortY, kSameOrPositiveY));
    }
    return bytes;
  }();

  // A glyph made of other glyphs, each placed at an offset and maybe scaled, turned or slanted.
  Shape Parts(base::ByteReader& outline, int depth, std::int32_t left, std::int32_t right) {
    Shape shape{0, 0};
    for (std::uint16_t flags = kMoreParts; flags & kMoreParts && outline.Ok();) {
      flags = outline.Big<std::uint16_t>();
      const auto glyph = outline.Big<std::uint16_t>();
      // The loader places no part on matching points, and asserts on one.
      if (!(flags & kArgumentsAreOffsets)) return {kRefused, 0};
      // The loader's matrix: x' = m (a x + c y + e) and y' = n (b x + d y + f), where m and n are the lengths of (a, b)
      // and (c, d), and a to d are numbers of 14 fractional bits.
      Placement place;
      if (flags & kWordArguments) {
        place.e = outline.Big<std::int16_t>(), place.f = outline.Big<std::int16_t>();
      } else {
        place.e = outline.Big<std::int8_t>(), place.f = outline.Big<std::int8_t>();
      }
      const auto fraction = [&] { return outline.Big<std::int16_t>() / kFractionUnit; };
      if (flags & kScale) {
        place.a = place.d = fraction();
      } else if (flags & kScalesXY) {
        place.a = fraction(), place.d = fraction();
      } else if (flags & kTwoByTwo) {
        place.a = fraction(), place.b = fraction(), place.c = fraction(), place.d = fraction();
      }
      const Shape part = Read(glyph, depth + 1);
      shape.parts += 1 + part.parts;
      shape.copied += part.copied + (part.points > 0 ? shape.points + part.points : 0);
      shape.points += std::min(part.points, kRefused);
      shape.nesting = std::max(shape.nesting, part.nesting + 1);
      Extent placed;
      if (shape.points > kMostPoints || shape.parts > kMostParts || shape.copied > kMostCopied ||
          depth + shape.nesting > kDeepestParts || !place.Into(part.placed, placed)) {
        return {kRefused, 0};
      }
      // Where the part crosses a side of the box, any of its points may lie beyond it.
      if (!placed.Empty() && (placed.left < left || placed.right > right)) shape.beside += part.points;
      shape.placed.Merge(placed);
    }
    return shape;
  }

  struct Placement {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

    // Takes where the loader puts the points of a part that lie within `part` into `placed`; false where one may
    // fall outside the 16 bits that it keeps them in.
    [[nodiscard]] bool Into(const Extent& part, Extent& placed) const {
      if (part.Empty()) return true;
      if (a == 1 && b == 0 && c == 0 && d == 1) {  // moved only, which the loader does exactly
        return Moved(part.left, part.right, e, placed.left, placed.right) &&
               Moved(part.bottom, part.top, f, placed.bottom, placed.top);
      }
      const double m = std::hypot(a, b), n = std::hypot(c, d);
      const double x = std::max(std::abs(part.left), std::abs(part.right));
      const double y = std::max(std::abs(part.bottom), std::abs(part.top));
      // Each coordinate is linear in the point, so it is least and most at the extent's corners. The loader works it
      // out in floats, in a few steps that each round by at most 2^-24 of the most it can come to (2^-20 of that
      // covers them all), and then drops the fraction, which only moves it towards zero: so it lies within the
      // corners' bounds widened by that rounding, fractions dropped.
      const auto side = [&](double scale, double alongX, double alongY, double offset, std::int32_t& least,
                            std::int32_t& most) {
        const double rounding = scale * (std::abs(alongX) * x + std::abs(alongY) * y + std::abs(offset)) / (1 << 20);
        double low = INFINITY, high = -INFINITY;
        for (const double cornerX : {part.left, part.right}) {
          for (const double cornerY : {part.bottom, part.top}) {
            const double value = scale * (alongX * cornerX + alongY * cornerY + offset);
            low = std::min(low, value), high = std::max(high, value);
          }
        }
        low = std::trunc(low - rounding), high = std::trunc(high + rounding);
        if (low < INT16_MIN || high > INT16_MAX) return false;
        least = std::min(least, static_cast<std::int32_t>(low)), most = std::max(most, static_cast<std::int32_t>(high));
        return true;
      };
      return side(m, a, c, e, placed.left, placed.right) && side(n, b, d, f, placed.bottom, placed.top);
    }

    static bool Moved(std::int32_t low, std::int32_t high, double by, std::int32_t& least, std::int32_t& most) {
      const auto offset = static_cast<std::int32_t>(by);
      if (low + offset < INT16_MIN || high + offset > INT16_MAX) return false;
      least = std::min(least, low + offset), most = std::max(most, high + offset);
      return true;
    }
  };

  base::ByteSpan offsets_;
  base::ByteSpan outlines_;
  bool longOffsets_;
  std::int32_t longestSide_;  // of a box, in units
  // How far outside its box a letter's points may lie, in units: an em. Ordinary glyphs lie within a few units of
  // their box (some 30 of 2,048 at most, in a monospaced bold), but a glyph made of parts often keeps the box of its
  // design rather than of where it places them: a CJK font's composite letters overrun theirs by up to half an em
  // (1,077 of 2,048). Above and below the bitmap the loader sweeps no rows, so points there cost it only their
  // flattening and sorting; left and right, the points beside the box are bounded too.
  std::int32_t margin_;
  std::vector<Shape> glyphs_;  // one for each glyph counted
  // Of the glyph being read: the flags of each point, and the changes of their coordinates.
  std::vector<std::uint8_t> flags_;
  base::Bytes changes_;
};

// Every letter that ImGui can name is looked up within the file; every one that the atlas draws from the font gives a
// glyph that the font counts, since the loader reads the advances without that bound, an outline read within the
// table, and a box that the atlas can make a bitmap of.
bool LettersReadable(base::ByteSpan file, const Layout& layout, std::span<const LetterRange> drawn) {
  std::vector<bool> isDrawn(kLetters);
  for (const auto [first, last] : drawn) {
    for (std::uint32_t letter = first; letter <= std::min<std::uint32_t>(last, kLetters - 1); ++letter) {
      isDrawn[letter] = true;
    }
  }
  OutlineCheck outlines(file, layout);
  base::ByteReader reader(file);
  for (std::uint32_t letter = 0; letter < kLetters; ++letter) {
    const std::uint32_t glyph = GlyphOf(reader, layout.lookup, letter);
    if (!reader.Ok()) return false;
    if (glyph != 0 && isDrawn[letter] && (glyph >= layout.glyphs || !outlines.Drawable(glyph))) return false;
  }
  return true;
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

bool FontLoaderOpens(base::ByteSpan file, std::span<const LetterRange> drawn, std::uint32_t index) {
  // The loader's offsets are ints. It reads a collection's header as far as the font's entry, as FontStart does.
  if (file.size() > INT_MAX || index > INT_MAX) return false;
  const auto font = FontStart(file, index);
  if (!font || !TablesWithinFile(file, *font)) return false;
  const auto layout = ReadLayout(file, *font);
  if (!layout || !LettersReadable(file, *layout, drawn)) return false;
  stbtt_fontinfo opened;
  return stbtt_GetFontOffsetForIndex(file.data(), static_cast<int>(index)) == static_cast<int>(*font) &&
         stbtt_InitFont(&opened, file.data(), static_cast<int>(*font));
}

std::optional<std::uint32_t> LoaderGlyph(base::ByteSpan file, char32_t letter, std::uint32_t index) {
  const auto font = FontStart(file, index);
  if (!font || !TablesWithinFile(file, *font)) return std::nullopt;
  const auto layout = ReadLayout(file, *font);
  if (!layout) return std::nullopt;
  base::ByteReader reader(file);
  const std::uint32_t glyph = GlyphOf(reader, layout->lookup, letter);
  return reader.Ok() ? std::optional(glyph) : std::nullopt;
}

}  // namespace launcher::ui
